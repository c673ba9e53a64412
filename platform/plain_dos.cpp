#include "platform/plain_dos.hpp"

namespace moxpeek {

void PlainDos::interrupt(std::uint8_t number, Registers& regs) {
    if (number != 0x21) {
        return;  // nothing answers the multiplex or system-services calls
    }
    switch (regs.ax) {
    case 0x3000:
        regs.ax = 0x0005;  // DOS 5.0
        break;
    case 0x352f:
        regs.es = 0;  // a null multiplex vector
        regs.bx = 0;
        break;
    case 0x2b01:
        regs.ax = static_cast<std::uint16_t>((regs.ax & 0xff00) | 0xff);  // an invalid date: not DESQview
        break;
    default:
        break;
    }
}

}  // namespace moxpeek
