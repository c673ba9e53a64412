// Which line the caller is on, from what the drop file names, what
// standard input is and what the environment says; and taking it.
#pragma once

#include <memory>
#include <string>

#include "hostdata/host_data.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

// How the caller's line is chosen: by the rules below, or as the sysop
// settles it on the command line (--line=stdio, --line=dropfile).
enum class LineChoice { ByRule, Standard, DropFile };

struct ChosenLine {
    LineCandidate line;   // the line a run takes: standard input and output, or a handed line
    std::string why;      // in words, for the sysop
    std::string refusal;  // not empty: no line a run can use, and why
    // Described for the sysop only: which starts of the door succeed, where
    // that depends on the start; empty where every start does.
    std::string verdict;
};

// Takes the first of host.lines whose condition holds, without opening or
// changing anything.
ChosenLine choose_caller_line(LineChoice choice = LineChoice::ByRule);

// For a sysop at a shell, whose descriptors are not the ones a host hands
// the door: what the drop file names and which start of the door takes
// which line. `refusal` is set only where no start can work.
ChosenLine describe_caller_line(LineChoice choice = LineChoice::ByRule);
// The same for the lines a reading of a drop file names.
ChosenLine describe_caller_line(LineChoice choice, const std::vector<LineCandidate>& lines);

// The chosen line, ready to be the caller's for the rest of the run and
// owned by it: standard input and output with telnet commands dropped from
// the input, or the handed line, raw or spoken as telnet. Null, with `why`,
// when it cannot be had.
std::unique_ptr<Console> open_caller_line(const ChosenLine& chosen, std::string& why);

}  // namespace moxpeek
