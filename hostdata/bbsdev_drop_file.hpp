// BBSDEV.DRP (version 1): the drop file of the newest hosts, named by the
// environment variable BBSDEV_DRP. UTF-8 (a byte-order mark, which the
// format leaves out and Windows editors put in, is read past), lines
// ended by CR LF or LF (no bare CR), 19 lines in version 1.0 (later minors
// only append lines):
//   1 version "1.m"           8 ANSI Y/N          15 the board's name
//   2 local, stdio, socket,   9 RIP Y/N           16 the sysop's alias
//     or a hardware type     10 CTerm version     17 access level: a number,
//   3 socket: its descriptor 11 logoff time,         sysop or cosysop
//   4 the caller's alias        YYYY-MM-DDTHH:MM:SSZ 18 node number
//   5 a stable user key         (UTC), or empty   19 local display Y/N
//   6, 7 screen width,       12 character set (IANA)
//        height (1-65535)    13 language (BCP 47) 14 BBS software
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "hostdata/page_places.hpp"

namespace moxpeek {

inline constexpr const char* BBSDEV_NAME = "BBSDEV.DRP";
inline constexpr const char* BBSDEV_VARIABLE = "BBSDEV_DRP";
// Larger than any real one: a larger file is no BBSDEV.DRP.
inline constexpr std::size_t BBSDEV_MAX_SIZE = 64 * 1024;

// True when the file's first line is a version, major.minor: it is meant
// as a BBSDEV.DRP (valid or not), not as the door's own drop file.
bool says_bbsdev_version(std::string_view text);

// Takes the caller's values, the gate, the time left (from `now_utc`,
// seconds since 1970, when the clock can tell), the character set and the
// caller's line from a whole BBSDEV.DRP into `host`. False when the text is
// not a valid BBSDEV.DRP of version 1.
bool take_bbsdev_drop_file(std::string_view text, std::optional<std::int64_t> now_utc);

// The line that fills a place of the page; 0 for a place the format has no
// value for.
int bbsdev_place_line(Place place);

}  // namespace moxpeek
