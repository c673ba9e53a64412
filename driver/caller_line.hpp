// Which line the caller is on, from what the drop file names, what
// standard input is and what the environment says; and taking it.
#pragma once

#include <memory>
#include <string>

#include "hostdata/host_data.hpp"
#include "platform/telnet_line.hpp"

namespace moxpeek {

struct ChosenLine {
    CallerLine line;      // the line a run takes
    std::string why;      // in words, for the sysop
    std::string refusal;  // not empty: no line a run can use, and why
};

// Decides on host.line without opening or changing anything.
ChosenLine choose_caller_line();

// Makes the chosen line the caller's for the rest of the run: standard
// input and output with telnet commands dropped from the input, or the
// handed line, raw or spoken as telnet (its telnet held in `telnet`).
// Returns why it could not, or nothing.
std::string take_caller_line(const ChosenLine& chosen, std::unique_ptr<TelnetConsole>& telnet);

}  // namespace moxpeek
