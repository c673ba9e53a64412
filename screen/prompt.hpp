// The two waits for the caller: the yes-or-no question before anything is
// read, and the animated "PRESS A KEY" under the statistics.
#pragma once

#include <string_view>

namespace moxpeek {

inline constexpr std::string_view PROMPT_TEXT =
    "\n\x1b[0;34m\xdc\xb1 \x1b[0;1;34mmoxPeek\x1b[0;1;33m:\x1b[0;34m\xb0 "
    "\x1b[0;1mWould you like to view your statistics? "
    "\x1b[0;34m\xb0\x1b[0;1;33m(\x1b[0;1mY\x1b[0;1;33m/\x1b[0;1mn\x1b[0;1;33m): ";

inline constexpr std::string_view KEY_WAIT_TEXT = "PRESS A KEY";
inline constexpr unsigned SWEEP_DELAY_MS = 18;

// Waits for Y (true), N or Enter (false); every other key is ignored.
// Nothing is echoed. The end of the caller's input, and of their time,
// answers as Enter does.
bool ask_yes_no();

// Animates KEY_WAIT_TEXT, which starts at the cursor, until a key is
// waiting (or the caller's time has run out, checked between passes), then
// reads that key and resets the colours.
void wait_for_key();

// One pass of the spinning bar over `text`, which is on the screen with the
// cursor on its first character.
void sweep_text(std::string_view text);

}  // namespace moxpeek
