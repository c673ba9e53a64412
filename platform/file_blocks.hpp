// Output to a regular file leaves in whole blocks of 512 bytes, as DOS
// buffered a standard output redirected to a file; what is left leaves
// when the run flushes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moxpeek {

class FileBlocks {
public:
    static constexpr std::size_t BLOCK = 512;

    // Holds `bytes`, handing `write` every whole block there is.
    template <typename Write>
    void add(std::string_view bytes, Write&& write) {
        held_.append(bytes);
        const std::size_t whole = held_.size() / BLOCK * BLOCK;
        if (whole > 0) {
            write(std::string_view(held_).substr(0, whole));
            held_.erase(0, whole);
        }
    }

    // Hands `write` the rest. It is let go of first: a write that ends the
    // run is not tried again by a later flush.
    template <typename Write>
    void flush(Write&& write) {
        if (!held_.empty()) {
            std::string rest;
            rest.swap(held_);
            write(std::string_view(rest));
        }
    }

private:
    std::string held_;
};

}  // namespace moxpeek
