#include "driver/check.hpp"

#include <algorithm>
#include <cstdint>

#include "driver/caller_line.hpp"
#include "driver/version.hpp"
#include "hostdata/bbsdev_drop_file.hpp"
#include "hostdata/dos_text.hpp"
#include "hostdata/drop_file.hpp"
#include "hostdata/host_data.hpp"
#include "hostdata/numbers.hpp"
#include "hostdata/other_drop_files.hpp"
#include "hostdata/user_record.hpp"
#include "platform/cp437.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"
#include "screen/screen_file.hpp"
#include "screen/screen_model.hpp"
#include "screen/statistics.hpp"

namespace moxpeek {

namespace {

// Short enough, with the system's ending, for a 25-line screen (a DOS
// sysop's) to show it whole.
const char* const HELP =
    "Usage: moxpeek [OPTIONS] DROPFILE\n"
    "       moxpeek --check [OPTIONS] DROPFILE\n"
    "       moxpeek --help | --version\n"
    "\n"
    "A bulletin-board door that shows the caller their own statistics. The host\n"
    "starts it with its drop file's path (DOOR.SYS, DOOR32.SYS, DORINFOn.DEF,\n"
    "BBSDEV.DRP or the door's own) in the directory of MOXPEEK.ANS, the caller\n"
    "on standard input and output or on the line the drop file names. Without\n"
    "DROPFILE it reads the file BBSDEV_DRP names.\n"
    "\n"
    "  --charset=utf-8  the caller's terminal takes UTF-8 (else code page 437)\n"
    "  --line=stdio     the caller is on standard input and output\n"
    "  --line=dropfile  the caller is on the line the drop file names\n"
    "  --system=NAME    the board's name on the page, in place of the file's\n"
    "  --check          say what a run would take and show: exit 0 when nothing\n"
    "                   would fail (a closed gate included), 2 naming what would\n"
    "  --help           show this text; --version: the version\n"
    "\n";

// The end of the help: the exit statuses and the sysop's log on the system
// of this build, whole sentences in its platform layer's words.
std::string help_ending() {
    const SystemWords* words = platform().words;
    return words && *words->help_ending
               ? words->help_ending
               : "Exit statuses: 0 done, 1 no drop file or the gate closed, 2 a file or line\nthat cannot be used.\n";
}

// The report's lines cut at blanks to `columns`, for a screen that would
// wrap them where it likes. A line's rest stands under its text: past its
// label (the blanks after "Time left:", a place's number and label) or
// its "warning: ".
std::string wrapped(const std::string& text, int columns) {
    const auto width = static_cast<std::size_t>(columns);
    std::string out;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        std::size_t indent = line.rfind("warning: ", 0) == 0 ? 9 : 0;
        if (const std::size_t gap = line.find("  ", line.find_first_not_of(' ')); gap != std::string::npos) {
            const std::size_t value = line.find_first_not_of(' ', gap);
            if (value != std::string::npos && value < 24) {
                indent = value;
            }
        }
        while (line.size() > width) {
            std::size_t cut = line.rfind(' ', width);
            if (cut == std::string::npos || cut <= indent) {
                cut = width;  // one word longer than the line: cut inside it
            }
            out += line.substr(0, cut) + "\n";
            const std::size_t rest = line.find_first_not_of(' ', cut);
            line = std::string(indent, ' ') + (rest == std::string::npos ? "" : line.substr(rest));
        }
        out += line + (end < text.size() ? "\n" : "");
    }
    return out;
}

bool terminal_is_utf8();

// The report as it may reach the sysop's terminal: whatever a file put in
// it (a path, a line, a name) acts on nothing there. Control bytes are ^X;
// the C1 controls (CSI, OSC, ST among them) are written by their number:
// U+0080 to U+009F on a UTF-8 terminal, bytes 80h to 9Fh on another that
// does not draw them as code page 437's letters.
std::string harmless(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const bool utf8 = terminal_is_utf8();
    const SystemWords* words = platform().words;
    const bool c1_are_letters = words && words->draws_code_page_437;
    std::string safe;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f) {
            safe += '^';
            safe += static_cast<char>(byte == 0x7f ? '?' : byte + '@');
        } else if (utf8 && byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            safe += std::string("<U+00") + HEX[next >> 4] + HEX[next & 0xf] + ">";
            ++i;
        } else if (!utf8 && !c1_are_letters && byte >= 0x80 && byte <= 0x9f) {
            safe += std::string("<") + HEX[byte >> 4] + HEX[byte & 0xf] + ">";
        } else {
            safe += text[i];
        }
    }
    return safe;
}

// The report, a line at a time.
class Report {
public:
    void line(const std::string& text = "") { text_ += text + "\n"; }
    // A label and its text; each line of the text after the first stands
    // under the first.
    void item(const std::string& label, const std::string& text) {
        std::string shown = label;
        for (std::size_t at = 0, end; at <= text.size(); at = end + 1) {
            end = std::min(text.find('\n', at), text.size());
            line(shown + std::string(shown.size() < 16 ? 16 - shown.size() : 1, ' ') + text.substr(at, end - at));
            shown.clear();
        }
    }
    void warning(const std::string& text) { line("warning: " + text); }
    SysopAnswer ends(int status, const std::string& verdict) {
        line();
        line(verdict);
        const SystemWords* words = platform().words;
        const std::string safe = harmless(text_);
        return {words && words->report_columns > 0 ? wrapped(safe, words->report_columns) : safe, status};
    }

private:
    std::string text_;
};

// True when the sysop's terminal takes UTF-8, as its locale says.
bool terminal_is_utf8() {
    // Without an environment the answer is no, and shown() then writes code page 437.
    Environment* environment = platform().environment;
    if (!environment) {
        return false;
    }
    // The order is the locale's own precedence, and the first variable that is set and not empty
    // decides alone. With LC_ALL=C and LANG=en_US.UTF-8 the answer is false, since LANG is not
    // reached.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (auto value = environment->get(name); value && !value->empty()) {
            return contains_ignoring_case(*value, "UTF-8") || contains_ignoring_case(*value, "UTF8");
        }
    }
    return false;
}

// A value in the sysop's terminal's character set (the report's end makes
// its control bytes harmless, harmless() above).
std::string shown(const std::string& value, bool utf8_value) {
    if (!terminal_is_utf8()) {
        return utf8_value ? utf8_to_cp437(value) : value;
    }
    return utf8_value ? value : cp437_to_utf8(value);
}

// What a run says of a buffer it cannot have.
constexpr const char* NO_MEMORY_WORDS = "cannot allocate memory";

// The name the host of the door's own drop file writes it under.
constexpr const char* OWN_DROP_FILE_NAME = "CHAIN.TXT";

std::string why_format(const std::string& path, DropFormat taken) {
    const DropFormat by_name = format_by_name(path);
    switch (taken) {
    case DropFormat::DoorSys:
        return "named DOOR.SYS, and line 1 begins with COM";
    case DropFormat::Door32Sys:
        return "named DOOR32.SYS, line 1 a single digit and line 2 an integer";
    case DropFormat::DorInfo:
        return "named DORINFOn.DEF, and line 4 begins with COM";
    case DropFormat::BbsDev:
        return "named BBSDEV.DRP (or by BBSDEV_DRP), line 1 a version of major 1";
    case DropFormat::Own:
        break;
    }
    if (by_name != DropFormat::Own) {
        return std::string("named as ") + format_name(by_name) + " is, but its lines are not that format's";
    }
    if (same_ignoring_case(path.substr(name_start(path)), OWN_DROP_FILE_NAME)) {
        return std::string("named ") + OWN_DROP_FILE_NAME + ", as its host writes it";
    }
    return "not named as another host's file is";
}

// Gives the line of the drop file that closed the gate. It tests nothing itself, so it holds true
// only after take_drop_file() has answered Gate::Closed.
const char* gate_words(DropFormat format) {
    switch (format) {
    case DropFormat::Own:
        return "line 14 begins with 0";
    case DropFormat::DoorSys:
        return "line 20 is NG or 7E: the caller has no ANSI";
    case DropFormat::Door32Sys:
        return "line 10 is 0 or ASCII: the caller has no ANSI";
    case DropFormat::DorInfo:
        return "line 10 is 0: the caller has no ANSI";
    case DropFormat::BbsDev:
        return "line 8 is N: the caller has no ANSI";
    }
    return "";
}

// The character set a run would use, and why.
std::string charset_words(const CommandLine& command_line) {
    // The drop file's character set is tested before the option, so a BBSDEV.DRP that names one
    // wins over --charset. With neither, the words are those for code page 437.
    if (host.charset) {
        return *host.charset == Charset::Utf8 ? "UTF-8: line 12 of the BBSDEV.DRP names it"
                                              : "code page 437: line 12 of the BBSDEV.DRP names no UTF-8";
    }
    if (command_line.charset) {
        return *command_line.charset == Charset::Utf8 ? "UTF-8: --charset=utf-8" : "code page 437: --charset=cp437";
    }
    return "code page 437: the drop file names none, and no --charset is given";
}

// Valid multi-byte UTF-8 and nothing that only code page 437 art uses.
bool looks_like_utf8(const std::string& bytes) {
    // Plain ASCII is valid UTF-8 too and reads the same in code page 437, so at least one byte of
    // 0x80 or above is asked for. Without that, art drawn in ASCII alone would be reported as
    // UTF-8.
    bool multibyte = false;
    for (char c : bytes) {
        multibyte = multibyte || static_cast<unsigned char>(c) >= 0x80;
    }
    return multibyte && is_utf8(bytes);
}

// Where a place's value comes from, or why there is none, for the sysop.
std::string source_words(std::size_t place, bool written, const DropLines& lines) {
    const PlaceSource source = place_source(host.format, static_cast<Place>(place));
    if (source.words.empty()) {
        return std::string("(") + format_name(host.format) + " has none: nothing is written)";
    }
    if (written) {
        return "(" + source.words + ")";
    }
    if (source.line > 0 && static_cast<std::size_t>(source.line) > lines.count()) {
        return "(" + source.words + ", past the end of this " + std::to_string(lines.count()) +
               "-line file: nothing is written)";
    }
    if (source.line > 0 && lines.trimmed(source.line).empty()) {
        return "(line " + std::to_string(source.line) + " is empty: nothing is written)";
    }
    return "(" + source.words + " holds no number: nothing is written)";
}

void report_places(Report& report, const DropLines& lines) {
    const PageTexts values = page_values();
    const bool utf8 = host.texts_are_utf8;
    report.line("Places:");
    for (std::size_t p = 0; p < PLACE_COUNT; ++p) {
        // The numbers right-aligned, so that the labels stand in one column.
        std::string label = p + 1 < 10 ? " " : "";
        label += std::to_string(p + 1);
        label += ' ';
        label += PLACES[p].label;
        std::string value;
        if (p == DATE_TIME) {
            value = "the clock when the page is drawn";
        } else if (values[p]) {
            value = shown(*values[p], utf8) + "  " + source_words(p, true, lines);
        } else {
            value = source_words(p, false, lines);
        }
        report.line("  " + label + std::string(label.size() < 21 ? 21 - label.size() : 1, ' ') + value);
    }
}

// Other hosts' drop files that the door does not read: a run takes their
// lines as the door's own.
constexpr const char* FOREIGN_DROP_FILES[] = {"CALLINFO.BBS", "PCBOARD.SYS", "SFDOORS.DAT",
                                              "DOORFILE.SR",  "TRIBBS.SYS",  "EXITINFO.BBS"};

// True when the lines plainly are `format`'s by its defining lines (not
// merely by the few a file of that name is told by), and a run of the file
// under that name would take a line it can use.
bool would_read_as(DropFormat format, const DropLines& lines, const CommandLine& command_line) {
    if (format == DropFormat::Door32Sys) {
        // Line 1 the kind of line, 2 its handle, 3 a rate, 10 the
        // emulation: each a number, and the emulation one digit.
        const std::string_view emulation = lines.trimmed(10);
        if (lines.count() < 11 || !lines.integer(2) || !lines.whole_number(3) || emulation.size() != 1 ||
            !is_digit(emulation[0])) {
            return false;
        }
    }
    if (recognise_drop_file(format, lines) != format) {
        return false;
    }
    HostData reading;
    read_other_drop_file(format, lines, reading);
    return describe_caller_line(command_line.line, reading.lines).refusal.empty();
}

// A file taken as the door's own that is plainly something else: too short
// for any format, another host's file under another name, or a file of a
// host the door does not read.
void report_own_format_doubts(Report& report, const std::string& path, const DropLines& lines,
                              const CommandLine& command_line) {
    constexpr std::size_t FEWEST_LINES = 11;  // DOOR32.SYS's; the door's own has 22
    // The directory is cut off, since the foreign names are bare file names.
    const std::string name = path.substr(name_start(path));
    // The name is looked at before the lines: it settles the matter whatever the file holds, and
    // the advice differs from that for a short file. The returns below keep the doubts to one
    // warning for a file.
    for (const char* foreign : FOREIGN_DROP_FILES) {
        if (same_ignoring_case(name, foreign)) {
            report.warning(std::string(foreign) +
                           " is another host's drop file, which the door does not read: a run takes its lines "
                           "as the door's own. Have the host write DOOR.SYS, DOOR32.SYS or DORINFO1.DEF for the "
                           "door, and name that file.");
            return;
        }
    }
    // A file with 11 lines or more goes on to the comparison with the other formats; one with 10
    // stops here.
    if (lines.count() < FEWEST_LINES) {
        report.warning("the drop file has " + std::to_string(lines.count()) +
                       (lines.count() == 1 ? " line" : " lines") +
                       ", fewer than any format's: a run would read it as the door's own as far as it goes.");
        return;
    }
    // The first format that fits is the one named, so their order matters if lines could pass for
    // two of them.
    for (const DropFormat other : {DropFormat::DoorSys, DropFormat::Door32Sys, DropFormat::DorInfo}) {
        if (would_read_as(other, lines, command_line)) {
            // The format covers a family of names, DORINFOn.DEF, so the sysop is given one that
            // can be used as it stands.
            const char* new_name = other == DropFormat::DorInfo ? "DORINFO1.DEF" : format_name(other);
            report.warning(std::string("its lines look like ") + format_name(other) + ": name it " + new_name +
                           " (any case) for a run to read it so.");
            return;
        }
    }
}

// A value of the door's own drop file that a run's bounded reads took from
// elsewhere than its line whole: what the run takes, and from where.
void report_bounded_read(Report& report, const char* what, int meant, const LineSource& source,
                         const std::string& value, const DropLines& lines) {
    if (source.line == 0 || (source.line == meant && !source.rest_of_line && !source.cut)) {
        return;
    }
    const std::string line = "line " + std::to_string(source.line);
    const std::string* text = lines.text(source.line);
    const std::string length = text ? " (" + std::to_string(text->size()) + " characters)" : "";
    std::string said = std::string("a run takes the ") + what + " \"" + shown(value, false) + "\" from " +
                       (source.rest_of_line ? "the rest of " + line + length + ", after what an earlier read took"
                                            : "the start of " + line + length);
    if (source.line != meant) {
        said += ", not from line " + std::to_string(meant) +
                ": a line before it is longer than a run reads at once (79 characters), and takes two reads";
    }
    if (source.cut) {
        said += std::string(source.line != meant ? "; " : ": ") + "it is cut there, and the rest of " + line +
                " is read as the next line";
    }
    report.warning(said + ".");
}

// The user file of the door's own drop file: false (with the cause in
// `report`, and the system's words in `reason`) when a run could not read
// it.
bool report_user_file(Report& report, std::string& reason) {
    std::string searched;
    for (const std::string& name : user_file_names()) {
        searched += (searched.empty() ? "" : ", then ") + name;
    }
    FoundFile found = find_user_file();
    if (!found.file) {
        for (const std::string& name : user_file_names()) {
            if (platform().files->exists(name)) {
                reason = platform().files->failure_reason(name);
                report.item("User file:", name + " cannot be read: " + reason);
                return false;
            }
        }
        reason = platform().files->failure_reason(user_file_names().front());
        report.item("User file:", "not found: looked for " + searched + " (any case)");
        report.item("", reason);
        return false;
    }
    const std::uint64_t size = found.file->size();
    report.item("User file:", found.path + " (line 18 names the directory " + host.data_directory + "; looked for " +
                                  searched + ", any case)");
    const std::string directory = host.data_directory;
    if (!directory.empty() && !platform().files->ends_in_separator(directory)) {
        report.item("",
                    "Line 18 ends without its final separator, as its host writes it: the user file is "
                    "looked for inside that directory too.");
    }
    report.item("", std::to_string(size / USER_RECORD_SIZE) + " records; the caller's is record " +
                        std::to_string(host.user_number));
    if (size % USER_RECORD_SIZE != 0) {
        report.warning("its size, " + std::to_string(size) +
                       " bytes, is no whole number of 1,024-byte records (a file passed through a line-end "
                       "conversion?)");
    }
    if (host.user_number < 0 || std::uint64_t(host.user_number) * USER_RECORD_SIZE >= size) {
        report.warning("record " + std::to_string(host.user_number) + " is not in the file: the page shows it empty");
    }
    return read_user_record();
}

// The screens the art is judged on: each kind of terminal with 24 rows
// (SyncTERM's, and most VT terminals') and 25 (a DOS screen, SyncTERM
// without its status line), and with the caller's page length where the
// drop file gives a shorter one the page still fits.
std::vector<ScreenModel> caller_screens() {
    constexpr int PAGE_ROWS = 22;  // the page's lowest row, "PRESS A KEY"'s
    std::vector<int> rows = {24, 25};
    // value_or, not a test and a read: the compiler may read a disengaged
    // optional's payload before its flag, which memcheck reports.
    if (const std::uint32_t length = host.page_length.value_or(0); length >= PAGE_ROWS && length < 24) {
        rows.insert(rows.begin(), static_cast<int>(length));
    }
    std::vector<ScreenModel> screens;
    for (const TerminalKind kind : {TerminalKind::AnsiBbs, TerminalKind::Vt}) {
        for (const int n : rows) {
            screens.emplace_back(kind, n);
        }
    }
    return screens;
}

// Which of the screens a finding was met on, in words: "a terminal of 24
// rows", "an ANSI-BBS terminal of 24 or 25 rows".
std::string screens_words(const std::vector<const ScreenModel*>& met) {
    std::string words;
    for (const TerminalKind kind : {TerminalKind::AnsiBbs, TerminalKind::Vt}) {
        std::string rows;
        for (const ScreenModel* screen : met) {
            if (screen->kind() == kind) {
                rows += (rows.empty() ? "" : " or ") + std::to_string(screen->rows());
            }
        }
        if (rows.empty()) {
            continue;
        }
        words += (words.empty() ? "" : ", and ") + std::string(kind == TerminalKind::AnsiBbs ? "an " : "a ") +
                 terminal_kind_name(kind) + " terminal (" +
                 (kind == TerminalKind::AnsiBbs ? "SyncTERM, ANSI.SYS" : "xterm, PuTTY, tmux") + ") of " + rows +
                 " rows";
    }
    return words;
}

// What a finding does to the page, for the sysop.
std::string finding_words(const ScreenModel::Finding& f) {
    const std::string row = std::to_string(f.row);
    switch (f.kind) {
    case ScreenModel::Finding::Scroll:
        return "the line end after the art's row " + row +
               " scrolls the screen: every value would sit off its place. End the art on the screen's last row "
               "without a line end after it, or make it shorter.";
    case ScreenModel::Finding::BottomRightScroll:
        return "writing the bottom-right cell (the art's row " + row +
               ", column 80) scrolls the screen: every value would sit off its place. Leave column 80 of the "
               "screen's last row empty.";
    case ScreenModel::Finding::LineEndAfterWrap:
        return "the art's row " + row +
               " fills column 80 and then ends its line: the terminal is on the next row already, so the line end "
               "leaves a blank row and every row after it sits one lower. End such rows without a line end, or "
               "keep them to 79 columns.";
    case ScreenModel::Finding::ClearScreen:
        return "the art clears the screen (ESC[2J) at its row " + row +
               ": what it drew before is gone, and an ANSI-BBS terminal homes the cursor where a VT one leaves it.";
    case ScreenModel::Finding::CtrlZDrawn:
        return "the Ctrl-Z in the art's row " + row +
               " is drawn (as an arrow) and moves everything after it one column on. Take it out.";
    case ScreenModel::Finding::Blink:
        return "the art blinks (ESC[5m) from its row " + row +
               ": ANSI-BBS terminals show it blinking on a dark background, not on the bright one iCE colours "
               "give; bright backgrounds need CSI ?33h, which stays on after the door whatever it writes.";
    case ScreenModel::Finding::BrightBackgrounds:
        return "the art turns bright backgrounds on (CSI ?33h) at its row " + row +
               ": they stay on after the door, on the host's own screens too.";
    }
    return "";
}

bool report_screen_file(Report& report) {
    const std::string directory = platform().files->current_directory();
    FoundFile found = find_case_blind(SCREEN_FILE_NAME);
    if (!found.file) {
        report.item("Screen file:", std::string(SCREEN_FILE_NAME) + " not found in " + directory +
                                        " (any case): " + platform().files->failure_reason(SCREEN_FILE_NAME) + ".");
        const SystemWords* words = platform().words;
        report.item("",
                    std::string("The door looks for it in the directory it runs in.") +
                        (words ? std::string(" The default is ") + words->default_screen + ": copy it there." : ""));
        return false;
    }
    const std::uint64_t size = found.file->size();
    report.item("Screen file:",
                shown(platform().files->join(directory, found.path), false) + " (" + std::to_string(size) + " bytes)");
    // The art as the run reads and sends it, drawn as the caller's
    // terminals draw it; its first pieces tell UTF-8 from code page 437.
    std::vector<ScreenModel> screens = caller_screens();
    std::string start;
    ArtBounds bounds;
    std::string failure;
    const ScreenFile read = read_screen_file(
        SCREEN_FILE_NAME,
        [&](std::string_view sent) {
            for (ScreenModel& screen : screens) {
                screen.feed(sent);
            }
            if (start.size() < 4 * SCREEN_PIECE) {
                start.append(sent.substr(0, 4 * SCREEN_PIECE - start.size()));
            }
        },
        &failure, &bounds);
    if (read != ScreenFile::Shown) {
        report.item("", "It cannot be read to its end: " +
                            (read == ScreenFile::NoMemory ? std::string(NO_MEMORY_WORDS)
                             : failure.empty()            ? platform().files->failure_reason(found.path)
                                                          : failure) +
                            ".");
        return false;
    }
    if (bounds.ends_with_ctrl_z) {
        report.item("", "The Ctrl-Z that ends the file is the end of the art: it is not sent.");
    }
    if (const std::optional<SauceRecord>& sauce = bounds.sauce) {
        std::string said = "SAUCE record (not sent): \"" + sauce->title + "\" by " +
                           (sauce->author.empty() ? "no author" : sauce->author);
        if (!sauce->group.empty()) {
            said += " of " + sauce->group;
        }
        said += sauce->width ? ", " + std::to_string(sauce->width) + " columns" : "";
        report.item("", shown(said, false));
        if (sauce->ice_colours) {
            report.warning(
                "the SAUCE record asks for iCE colours (bright backgrounds where ESC[5m blinks): callers' "
                "terminals show that text blinking on a dark background; only CSI ?33h gives bright ones, and it "
                "stays on after the door, whatever it writes.");
        }
    }
    const ScreenModel& most_callers = screens[screens.size() / 2 - 1];  // ANSI-BBS, 25 rows
    report.item("", "The art reaches row " + std::to_string(most_callers.rows_reached()) + " and column " +
                        std::to_string(most_callers.columns_reached()) + " of an 80-column screen (ANSI-BBS, " +
                        std::to_string(most_callers.rows()) + " rows).");
    // The first finding of each kind on each screen, once, with the screens
    // it was met on and how many more of its kind there were.
    struct Met {
        ScreenModel::Finding finding;
        std::size_t more;
        std::vector<const ScreenModel*> screens;
    };
    std::vector<Met> findings;
    for (const ScreenModel& screen : screens) {
        for (const ScreenModel::Finding& f : screen.findings()) {
            const auto more = static_cast<std::size_t>(screen.rows_found(f.kind) - 1);
            auto same = std::find_if(findings.begin(), findings.end(), [&](const Met& known) {
                return known.finding.kind == f.kind && known.finding.row == f.row;
            });
            if (same == findings.end()) {
                findings.push_back({f, more, {&screen}});
            } else {
                same->screens.push_back(&screen);
                same->more = std::max(same->more, more);
            }
        }
    }
    for (const Met& met : findings) {
        report.warning("on " + screens_words(met.screens) + ", " + finding_words(met.finding) +
                       (met.more > 0 ? " (" + std::to_string(met.more) + " more rows like it)" : ""));
    }
    if (looks_like_utf8(start)) {
        // iconv stops at a byte-order mark, which code page 437 has no
        // character for, and leaves an empty file: the mark goes first.
        const bool marked = start.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0;
        report.warning(std::string("the screen file looks like UTF-8, not code page 437") +
                       (marked ? " (it begins with a UTF-8 byte-order mark)" : "") +
                       ": callers will see its frames and shades garbled. Convert it: " +
                       (marked ? "tail -c +4 MOXPEEK.ANS | iconv -f UTF-8 -t CP437 > MOXPEEK.CP437"
                               : "iconv -f UTF-8 -t CP437 MOXPEEK.ANS > MOXPEEK.CP437") +
                       " and put that in its place.");
    }
    return true;
}

// Checked with root's rights, which read any file: the host runs the door
// as an account of its own, the drop file's owner. The files a run reads,
// tried as that account; what it cannot read fails its runs (the verdict's
// words), where root's would succeed.
std::optional<std::string> report_as_the_hosts_account(Report& report, const std::string& drop_file) {
    FileSystem& files = *platform().files;
    const std::string account = files.owner_when_all_powerful(drop_file);
    if (account.empty() || account == "root") {
        return std::nullopt;
    }
    report.line();
    report.item("Checked as:", "root, who reads any file; the drop file belongs to " + shown(account, false) +
                                   ", the account the host runs the door as.");
    std::vector<std::pair<std::string, std::string>> read = {{"the drop file", drop_file}};
    if (host.format == DropFormat::Own) {
        if (const FoundFile users = find_user_file(); users.file) {
            read.push_back({"the user file", users.path});
        }
    }
    if (const FoundFile art = find_case_blind(SCREEN_FILE_NAME); art.file) {
        read.push_back({"the screen file", files.join(files.current_directory(), art.path)});
    }
    std::optional<std::string> refused;
    for (const auto& [what, file] : read) {
        if (const std::string why = files.unreadable_as(account, file); !why.empty()) {
            report.warning(shown(account, false) + " cannot read " + what + ", " + shown(file, false) + ": " + why +
                           ".");
            if (!refused) {
                refused = "A run as root would succeed; a run as " + shown(account, false) +
                          " would fail: unable to read " + shown(file, false) + ": " + why + ".";
            }
        }
    }
    if (!refused) {
        report.item("", "Every file a run reads opens as " + shown(account, false) + " too: the verdict holds for it.");
    }
    return refused;
}

}  // namespace

// The requests are tried in a fixed order, so --help wins over --version and both over --check.
// Unknown options are not looked at here: `--help` with a bad option still gives the help. Nothing
// returned means the door should go on with a caller's run.
std::optional<SysopAnswer> answer_sysop(const CommandLine& command_line) {
    if (command_line.help) {
        return SysopAnswer{HELP + help_ending(), EXIT_DONE};
    }
    if (command_line.version) {
        return SysopAnswer{std::string(DOOR_VERSION) + "\nCompiled under " + TOOLCHAIN + "\n", EXIT_DONE};
    }
    if (command_line.check) {
        return check_installation(command_line);
    }
    return std::nullopt;
}

SysopAnswer check_installation(const CommandLine& command_line) {
    Report report;
    if (const auto fault = option_fault(command_line)) {
        return report.ends(EXIT_NO_DATA, "A run would fail: " + *fault + ".");
    }
    if (command_line.bad_option) {
        return report.ends(EXIT_USAGE_OR_GATE, "Unknown option " + *command_line.bad_option + ": see moxpeek --help.");
    }
    if (!command_line.drop_file) {
        return report.ends(EXIT_USAGE_OR_GATE, "No drop file: name one (moxpeek --check DROPFILE), or set BBSDEV_DRP.");
    }
    const std::string& path = *command_line.drop_file;
    report.item("Drop file:", path);
    std::string read_failure;
    DropLines lines;
    const Gate gate = take_drop_file(path, named_format(command_line), &read_failure, &lines);
    if (gate == Gate::Unreadable) {
        // A name given in another case than the file's: the run opens the
        // drop file by the name the host gives.
        std::string there;
        if (!platform().files->exists(path)) {
            if (const FoundFile found = find_case_blind(path); found.file && found.path != path) {
                there = " (" + shown(found.path, false) +
                        " is there: a run opens the drop file by the name given, "
                        "and names differ by case here)";
            }
        }
        return report.ends(EXIT_NO_DATA, "A run would fail: unable to read data from " + path + ": " +
                                             why_unreadable(path, read_failure) + there + ".");
    }
    if (gate == Gate::Empty) {
        return report.ends(EXIT_NO_DATA,
                           "A run would fail: unable to read data from " + path + ": " + EMPTY_DROP_FILE + ".");
    }
    report.item("Format:", std::string(format_name(host.format)) + ": " + why_format(path, host.format));
    if (host.format == DropFormat::Own) {
        report_own_format_doubts(report, path, lines, command_line);
    }
    if (host.byte_order_mark) {
        report.item("", "The file begins with a UTF-8 byte-order mark (EF BB BF), which a run reads past.");
    }
    if (host.format == DropFormat::DoorSys) {
        const DoorSysRepair repair = repair_door_sys(lines);
        if (repair.kind == DoorSysRepair::LineTooMany) {
            report.warning("one line too many before line 18 (line " + std::to_string(repair.line) +
                           ", where the host wrote a line more than DOOR.SYS has): read without it.");
        } else if (repair.kind == DoorSysRepair::LineMissing) {
            report.item("", "Line 5 (the DTE rate) is left out, as icy_board writes it: read as if it were empty.");
        } else if (lines.is_date(18)) {
            report.warning(
                "line 18 holds a date, as line 17 should, and no one line before it can be left out to mend the "
                "file: the values from there on may be a line late, and no time limit is taken from them.");
        }
    }
    if (gate == Gate::Closed) {
        report.item("Gate:", std::string("closed: ") + gate_words(host.format));
        return report.ends(EXIT_DONE, "A run would turn the caller away silently (status 1).");
    }
    report.item("Gate:", "open");

    const ChosenLine line = describe_caller_line(command_line.line);
    if (!line.refusal.empty()) {
        return report.ends(EXIT_NO_DATA, "A run would fail: unable to use the caller's line: " + line.refusal + ".");
    }
    report.item("Caller's line:", line.why);
    report.item("Character set:", charset_words(command_line));
    if (host.time_limit_seconds) {
        // Rounded as the page rounds times.
        const std::uint64_t minutes = whole_minutes(*host.time_limit_seconds);
        report.item("Time left:", std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
                                      (*host.time_limit_seconds == 0 ? ": a run would end at once" : "") +
                                      (host.format == DropFormat::Own ? ", from line 16" : ""));
    } else {
        report.item("Time left:", "no time limit: the drop file gives none the door holds the caller to");
    }

    OwnDropSources sources;
    if (!read_drop_file(path, &sources)) {
        return report.ends(EXIT_NO_DATA, "A run would fail: unable to read data from " + path + ".");
    }
    take_sysop_values(command_line);
    if (host.format == DropFormat::Own) {
        report_bounded_read(report, "data directory", 18, sources.data_directory, host.data_directory, lines);
        report_bounded_read(report, "system name", 22, sources.system_name, host.system_name, lines);
    }
    if (std::string reason; host.format == DropFormat::Own && !report_user_file(report, reason)) {
        return report.ends(EXIT_NO_DATA, std::string("A run would fail: unable to read data from ") +
                                             host.data_directory + "USER.LST" + (reason.empty() ? "" : ": " + reason) +
                                             ".");
    }
    const bool screen = report_screen_file(report);
    report.line();
    report_places(report, lines);
    if (!screen) {
        return report.ends(EXIT_NO_DATA, std::string("A run would fail: unable to display ") + SCREEN_FILE_NAME + ".");
    }
    if (const auto refused = report_as_the_hosts_account(report, path)) {
        return report.ends(EXIT_NO_DATA, *refused);
    }
    if (host.time_limit_seconds == 0u) {
        return report.ends(EXIT_DONE,
                           "A caller's run would end at once: the question would time out before the caller "
                           "could answer, since the caller has no time left. The host's clock or the logoff time "
                           "it wrote is wrong.");
    }
    if (!line.verdict.empty()) {
        return report.ends(EXIT_DONE, line.verdict);
    }
    return report.ends(EXIT_DONE, "A caller's run would succeed.");
}

}  // namespace moxpeek
