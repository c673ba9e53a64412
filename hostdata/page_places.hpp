// The twenty places of the statistics page: where each value goes, in what
// form it is written, and what it means. A place means what the host of the
// door's own drop file keeps at its offset of USER.LST; another host's file
// fills a place only with a value of that meaning.
//
// This is the one table of them. The drawing code walks it, the host-data
// readers fill values by its names, and the screen maker, the preview's
// marks and the manual page are checked against it.
#pragma once

#include <array>
#include <cstddef>

namespace moxpeek {

// In the order the values are written.
enum Place : std::size_t {
    SYSTEM_NAME,
    DATE_TIME,
    CALLER,  // the caller's name and " #" their number
    CALLING_FROM,
    MESSAGES_POSTED,
    SPEED,  // the rate of the caller's last call
    KILOBYTES_UPLOADED,
    KILOBYTES_DOWNLOADED,
    TIME_ONLINE,  // all the caller's calls together
    MAIL_FORWARD,
    TOTAL_CALLS,
    MAIL_SENT,  // e-mail, network mail and feedback
    SEX,
    AGE,
    SECURITY_LEVEL,
    TRANSFER_LEVEL,  // the security level for downloads
    FILES_UPLOADED,
    FILES_DOWNLOADED,
    LAST_CALL,  // the date of the caller's last call
    MAIL_WAITING,
    PLACE_COUNT
};

// How a place's value is written. Numbers are decimal, with no leading
// zeros or blanks.
enum class ValueKind {
    Text,           // every byte as it stands
    DateTime,       // "Sat Jul 08 14:03:09 1995" and a line feed
    NameAndNumber,  // the name, " #" and the number: "Ada Lovelace #1"
    Number,         // "212"
    Rate,           // the number and "bps": "33600bps"
    Kilobytes,      // the number and "K": "2048K"
    Minutes,        // seconds as whole minutes, a half to the even one: "90 minutes"
    Forwarding,     // user "@" system: "12@3", or "<not forwarded>"
    Character,      // one byte, a zero byte too
};

struct PlaceInfo {
    int column;
    int row;
    ValueKind kind;
    const char* label;  // what the default screen calls it
};

inline constexpr std::array<PlaceInfo, PLACE_COUNT> PLACES = {{
    {23, 5, ValueKind::Text, "System"},
    {16, 6, ValueKind::DateTime, "Today"},
    {20, 9, ValueKind::NameAndNumber, "Caller"},
    {23, 10, ValueKind::Text, "Calling from"},
    {26, 11, ValueKind::Number, "Messages posted"},
    {24, 12, ValueKind::Rate, "Speed"},
    {25, 13, ValueKind::Kilobytes, "Uploaded"},
    {25, 14, ValueKind::Kilobytes, "Downloaded"},
    {28, 15, ValueKind::Minutes, "Time online"},
    {25, 16, ValueKind::Forwarding, "Mail forward"},
    {22, 17, ValueKind::Number, "Total calls"},
    {22, 18, ValueKind::Number, "Mail sent"},
    {52, 11, ValueKind::Character, "Sex"},
    {52, 12, ValueKind::Number, "Age"},
    {63, 13, ValueKind::Number, "Security level"},
    {70, 14, ValueKind::Number, "Transfer level"},
    {63, 15, ValueKind::Number, "Files uploaded"},
    {63, 16, ValueKind::Number, "Files downloaded"},
    {59, 17, ValueKind::Text, "Last call"},
    {61, 18, ValueKind::Number, "Mail waiting"},
}};

// The characters of another host's text that fit in `place` before the
// page's last column (79), where the text is cut.
inline constexpr std::size_t room_at(Place place) {
    constexpr int LAST_COLUMN = 79;
    return static_cast<std::size_t>(LAST_COLUMN + 1 - PLACES[place].column);
}

// Where the key wait's "PRESS A KEY" starts, after the last value.
inline constexpr int KEY_WAIT_COLUMN = 35;
inline constexpr int KEY_WAIT_ROW = 22;

}  // namespace moxpeek
