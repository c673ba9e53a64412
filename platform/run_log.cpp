/*
 * Keeps the drop file and node of the current run in two variables and adds them, with directory
 * and account, to each message bound for the platform's log. Lines logged before the run is set
 * lack both.
 */
#include "platform/run_log.hpp"

#include "platform/platform.hpp"

namespace moxpeek {

namespace {

// The run under way: one at a time.
std::optional<std::string> logged_drop_file;
std::optional<std::uint32_t> logged_node;

}  // namespace

void set_logged_run(std::optional<std::string> drop_file, std::optional<std::uint32_t> node) {
    logged_drop_file = std::move(drop_file);
    logged_node = node;
}

std::string loggable(const std::string& line) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : line) {
        // Where char is signed, a byte of 0x80 and up would be negative, and its shift no valid
        // index into HEX.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            text += "\\x";
            // High half first: 0x1B gives '1', then 'B'.
            text += HEX[byte >> 4];
            text += HEX[byte & 0xf];
        } else {
            text += c;
        }
    }
    return text;
}

void log_for_sysop(LogLevel level, const std::string& what) {
    const Platform& p = platform();
    if (!p.log) {
        return;
    }
    std::string where = " (the door ran in " + (p.files ? p.files->current_directory() : "an unknown directory");
    if (const std::string account = p.log->account(); !account.empty()) {
        where += " as " + account;
    }
    if (logged_drop_file) {
        where += "; drop file " + *logged_drop_file;
    }
    if (logged_node) {
        where += ", node " + std::to_string(*logged_node);
    }
    // Escaped last, so that paths and account are covered too: a line feed in one becomes \x0A.
    const std::string line = loggable(what + where + ")");
    if (level == LogLevel::Notice) {
        p.log->notice(line);
    } else {
        p.log->error(line);
    }
}

}  // namespace moxpeek
