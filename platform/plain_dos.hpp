// DOS services where there is no DOS: the answers plain DOS 5.0 gives, so
// that multitasker detection finds none (no OS/2, nothing on the multiplex
// interrupt, no DESQview). Multitaskers of that kind do not exist on the
// systems this serves.
#pragma once

#include "platform/platform.hpp"

namespace moxpeek {

class PlainDos final : public DosServices {
public:
    void interrupt(std::uint8_t number, Registers& regs) override;
};

}  // namespace moxpeek
