#include "screen/prompt.hpp"

#include "multitask/multitask.hpp"
#include "platform/dos_names.hpp"
#include "platform/platform.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

namespace {

constexpr int ENTER = 13;
constexpr std::string_view SPINNER = "/-\\|";

// A key folded to upper case as DOS folds names ("a" to "z" alone); the
// waits' own values (END_OF_INPUT, TIME_UP) pass as they are.
int upper_case(int key) {
    return key >= 0 ? static_cast<unsigned char>(fold_case(static_cast<char>(key))) : key;
}

}  // namespace

bool ask_yes_no() {
    for (;;) {
        release_time_slice();
        int key = upper_case(read_key());
        if (key == 'Y') {
            return true;
        }
        if (key == 'N' || key == ENTER || key == END_OF_INPUT || key == TIME_UP) {
            return false;
        }
    }
}

void sweep_text(std::string_view text) {
    put_text(COLOR_SWEEP);
    // The caller's time ends the sweep in the frame it runs out in; a key
    // is looked for between passes.
    for (char letter : text) {
        release_time_slice();
        delay(SWEEP_DELAY_MS);
        for (char bar : SPINNER) {
            if (time_is_up()) {
                return;
            }
            {
                // The bar and the step back leave together: one write, one packet.
                Frame frame;
                put_char(bar);
                cursor_left(1);
            }
            delay(SWEEP_DELAY_MS);
        }
        put_char(letter);
        delay(SWEEP_DELAY_MS);
        if (time_is_up()) {
            return;
        }
    }
}

void wait_for_key() {
    const int length = static_cast<int>(KEY_WAIT_TEXT.size());
    while (!key_waiting()) {
        // Everything up to the first pause of the pass leaves in one write.
        Frame pass;
        put_text(COLOR_VALUES);
        put_text(KEY_WAIT_TEXT);
        cursor_left(length);
        sweep_text(KEY_WAIT_TEXT);
        if (time_is_up()) {
            break;
        }
        cursor_left(length);
    }
    read_key();
    put_text(COLOR_RESET);
}

}  // namespace moxpeek
