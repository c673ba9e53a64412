// The host's drop file. The door's own is a DOS text file of numbered
// lines: line 1 is the user number, line 14 the gate, line 18 the data
// directory and line 22 the system's name. DOOR.SYS, DOOR32.SYS and
// DORINFOn.DEF of other hosts are recognised by name and content
// (other_drop_files.hpp), BBSDEV.DRP by its name or BBSDEV_DRP and its
// first line (bbsdev_drop_file.hpp); they carry the caller's values
// themselves.
#pragma once

#include <optional>
#include <string>

#include "hostdata/host_data.hpp"
#include "hostdata/other_drop_files.hpp"

namespace moxpeek {

enum class Gate {
    Open,
    Closed,      // line 14 begins with "0"; in another host's file, a caller without ANSI
    Unreadable,  // the file cannot be opened or read, or is no valid file of the format its name says
    Empty,       // the file holds no lines: nothing but line ends, blanks or NULs
};

// The drop file's first reading: another host's file is taken whole, the
// door's own has its gate read (check_drop_file). Writes nothing: the
// driver reports.
// `named_as`: the format the host named the file as, where its name does
// not say (BBSDEV_DRP names a BBSDEV.DRP whatever it is called).
// `failure`, when given, receives the system's reason for a read that failed;
// `lines_read` the file's lines as this reading read them (for the sysop).
Gate take_drop_file(const std::string& path, std::optional<DropFormat> named_as = std::nullopt,
                    std::string* failure = nullptr, DropLines* lines_read = nullptr);

// Why a run refuses an empty drop file, for the sysop.
inline constexpr const char* EMPTY_DROP_FILE = "the file holds no lines: the host wrote no drop file, or not this one";

// The gate of the door's own drop file: line 14 beginning with "0" closes it.
Gate check_drop_file(const std::string& path);

// Why the gate found `path` unreadable, in words for the sysop: the
// failed read's reason (`read_failure`, from take_drop_file), else the
// system's reason for the path, else that it is no valid file of its
// format.
std::string why_unreadable(const std::string& path, const std::string& read_failure = "");

// Where the bounded reads of the door's own drop file took a value from.
struct LineSource {
    int line = 0;               // counted from 1; 0: no read reached the value
    bool rest_of_line = false;  // the read began inside the line, after what an earlier read took
    bool cut = false;           // the read stopped before the line's end
};
struct OwnDropSources {
    LineSource data_directory, system_name;
};

// Reads the user number, data directory and system name into `host`, and
// where it found the last two into `sources`, when given. False when the
// file cannot be opened or read. Another host's file was read whole by
// take_drop_file: nothing to do.
bool read_drop_file(const std::string& path, OwnDropSources* sources = nullptr);

enum class CallerData { Read, NoDropFile, NoUserFile };

// The caller's values into `host.record`, once the caller has said yes:
// for the door's own drop file its lines and the caller's record of
// USER.LST; another host's file was taken whole at the gate.
CallerData read_caller_data(const std::string& path);

}  // namespace moxpeek
