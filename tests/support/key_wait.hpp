// What the key wait writes, for the unit and the end-to-end tests alike.
#pragma once

#include <string>

namespace moxpeek::testing {

// One pass of the animation over "PRESS A KEY", as it leaves the door.
inline std::string sweep_pass() {
    std::string pass =
        "\x1b[1;34;40mPRESS A KEY"  // the text in bold blue
        "\x1b[11D"                  // back to its first letter
        "\x1b[1;36;40m";            // the sweep's bold cyan
    for (char letter : std::string("PRESS A KEY")) {
        pass += "/\x1b[1D-\x1b[1D\\\x1b[1D|\x1b[1D";  // the spinning bar, stepping back each time
        pass += letter;                               // the letter, now cyan
    }
    return pass + "\x1b[11D";  // back to the start for the next pass
}

}  // namespace moxpeek::testing
