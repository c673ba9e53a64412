// The sysop's system log: one line for each thing of note in a run, with
// where the door ran (its directory, its account, the drop file and the
// node), so that a sysop of many nodes can tell the runs apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace moxpeek {

enum class LogLevel { Error, Notice };

// The run under way, for every line logged from here on.
void set_logged_run(std::optional<std::string> drop_file, std::optional<std::uint32_t> node);

// Writes `what` and the run's whereabouts to the platform's log, if it has
// one, as plain ASCII.
void log_for_sysop(LogLevel level, const std::string& what);

// A log line as plain ASCII: a path or a caller's name in code page 437
// (or UTF-8) has bytes of 0x80 and up, which rsyslog passes on raw, and
// control bytes would start escape sequences in a sysop's terminal: they
// are written \xHH.
std::string loggable(const std::string& line);

}  // namespace moxpeek
