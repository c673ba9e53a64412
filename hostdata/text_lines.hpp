// A host's text file as lines: one splitter, with the line-end and NUL
// rules of each format as its settings. (The door's own drop file keeps
// its DOS text reader: dos_text.hpp.)
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxpeek {

struct LineRules {
    bool ctrl_z_ends = false;         // a Ctrl-Z ends the text, as in DOS files
    bool every_cr_before_lf = false;  // CR CR LF (DOS text mode) ends a line as CR LF does; else one CR
    bool bare_cr_refused = false;     // a CR anywhere else: no text of lines at all
    bool nul_ends_line = false;       // a NUL ends a line's text, as in C strings
    std::size_t most_lines = std::numeric_limits<std::size_t>::max();  // the rest is not kept
    std::size_t longest = std::numeric_limits<std::size_t>::max();     // a line is cut there, CRs and all
};

// The lines of `text`, LF or CR LF ended, the last one with or without its
// line end; nothing when `rules` refuse the text.
std::optional<std::vector<std::string>> split_lines(std::string_view text, const LineRules& rules);

}  // namespace moxpeek
