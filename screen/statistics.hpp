// The caller's values, drawn over the operator's screen file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "hostdata/page_places.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

// The text of each place as the page writes it (before line feeds become
// CR LF); nothing for a place the drop file does not carry. The date is
// the clock's now.
using PageTexts = std::array<std::optional<std::string>, PLACE_COUNT>;
PageTexts page_values();

// Writes the twenty values at their places in COLOR_VALUES and leaves the
// cursor at column 35 of row 22 for the key wait.
void show_statistics();

// Row 15's text for a time in seconds: whole minutes, a half to the even
// neighbour, then " minutes".
std::string minutes_text(float seconds);

// A whole number of seconds as whole minutes, rounded the same way.
std::uint64_t whole_minutes(std::uint64_t seconds);
// The same as row 15 writes it: "90 minutes".
std::string whole_minutes_text(std::uint64_t seconds);

// "Sat Jul 08 14:03:09 1995\n"
std::string date_time_text(const LocalTime& t);

}  // namespace moxpeek
