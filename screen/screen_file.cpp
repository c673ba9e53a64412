#include "screen/screen_file.hpp"

#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "platform/dos_names.hpp"
#include "platform/platform.hpp"
#include "screen/terminal.hpp"

namespace moxpeek {

namespace {
// Room beyond the file's size, as the buffer always had.
constexpr std::uint64_t BUFFER_SLACK = 1024;
}  // namespace

bool show_screen_file(const std::string& name) {
    auto file = open_case_blind(name);
    if (!file) {
        return false;
    }
    std::uint64_t size = file->size();
    std::unique_ptr<char[]> buffer;
    if (size <= std::numeric_limits<std::size_t>::max() - BUFFER_SLACK) {
        buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(size + BUFFER_SLACK)]);
    }
    if (!buffer) {
        put_text("\ncannot allocate memory\n");
        return false;
    }
    // Only what the read delivers is shown: a file that shrank since its
    // size was taken shows what it still holds.
    std::size_t length = file->read(buffer.get(), static_cast<std::size_t>(size));
    put_text(std::string_view(buffer.get(), length));
    return true;
}

}  // namespace moxpeek
