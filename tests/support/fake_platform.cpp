/*
 * Stands in for the platform so that a run can be scripted and then checked. Clock and console
 * share one fake time, which jumps ahead for sleeps and key waits, so no test spends real time on
 * them. Console, clock and DOS calls go into one event log that keeps their order across the
 * fakes, while the file and line fakes keep their own lists of what was opened.
 */
#include "support/fake_platform.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/telnet_line.hpp"

namespace moxpeek::testing {

void FakeClock::sleep_ms(unsigned ms) {
    sleeps.push_back(ms);
    now_ms += ms;
    log_.add("sleep " + std::to_string(ms));
}

void FakeConsole::send(std::string_view bytes) {
    // Only sends that got through are in writes, so a value of 2 lets writes 0 and 1 pass and ends
    // the run at the third.
    if (gone_at_write && writes.size() >= *gone_at_write) {
        log_.add("send to nobody");
        end_program(EXIT_HANGUP);
    }
    output.append(bytes);
    writes.emplace_back(bytes);
    log_.add("send " + std::string(bytes));
}

void FakeConsole::type(std::string_view keys, std::uint64_t at_ms) {
    // Unsigned, so that bytes from 0x80 up stay positive. Keys keep the order of the calls, not of
    // their times: an early key typed after a late one waits behind it.
    for (unsigned char c : keys) {
        keys_.push_back({c, at_ms});
    }
}

int FakeConsole::peek_within(unsigned ms) {
    log_.add(ms == 0 ? "peek" : "peek " + std::to_string(ms));  // "peek": a key test that does not wait
    if (!waits && ms == 0) {
        // Moved before the key test: with poll_ms 1, a key due at 5 is seen by the fifth poll from
        // 0, and a polling loop cannot stand still in time.
        clock_.now_ms += poll_ms;  // a poll takes its time
    }
    if (keys_.empty() && input_ends) {
        return END_OF_INPUT;
    }
    // The key stays queued for receive() to take. From 1000 with ms 500, a key due at 1400 is
    // returned with the clock at 1400; one due at 1600 is not, and the clock ends at 1500.
    if (!keys_.empty() && keys_.front().at_ms <= clock_.now_ms + ms) {
        // A key due in the past must not turn the clock back.
        clock_.now_ms = std::max(clock_.now_ms, keys_.front().at_ms);
        return keys_.front().byte;
    }
    clock_.now_ms += ms;  // the wait, in vain
    return NOTHING_WAITING;
}

int FakeConsole::receive() {
    log_.add("receive");
    if (keys_.empty()) {
        if (input_ends) {
            return END_OF_INPUT;
        }
        // Fails the test at once instead of hanging it.
        throw std::runtime_error("the door waits for a key the test never types");
    }
    Key k = keys_.front();
    keys_.pop_front();
    if (k.at_ms > clock_.now_ms) {
        clock_.now_ms = k.at_ms;  // the wait for the key
    }
    return k.byte;
}

namespace {

// A line the test keeps: the door's run holds it without owning it.
class BorrowedConsole final : public Console {
public:
    explicit BorrowedConsole(Console& line) : line_(line) {}
    void send(std::string_view bytes) override { line_.send(bytes); }
    void flush() override { line_.flush(); }
    int receive() override { return line_.receive(); }
    int peek_within(unsigned ms) override { return line_.peek_within(ms); }

private:
    Console& line_;
};

// Every type but Serial counts as one kind, Standard too, which is why refusal() rules that one
// out itself.
bool same_kind(LineType a, LineType b) {
    return (a == LineType::Serial) == (b == LineType::Serial);
}

}  // namespace

std::unique_ptr<Console> FakeLines::open_line(LineType type, int handle) {
    // Noted before the check, so refused descriptors are listed as well.
    opened.push_back(handle);
    if (!refusal(type, handle).empty()) {
        return nullptr;
    }
    // An empty refusal means the handle is in usable, so at() finds it. The type asked for is
    // passed on, not the listed one.
    return spoken_as(type, std::make_unique<BorrowedConsole>(*usable.at(handle).console));
}

std::string FakeLines::refusal(LineType type, int handle) {
    auto it = usable.find(handle);
    const bool fits = it != usable.end() && type != LineType::Standard && same_kind(it->second.type, type);
    return fits ? "" : "descriptor " + std::to_string(handle) + " is no line";
}

std::string FakeFileSystem::failure_reason(const std::string& path) {
    if (std::find(unopenable.begin(), unopenable.end(), path) != unopenable.end()) {
        return "a directory, not a file";
    }
    return files.count(path) ? "" : "No such file or directory";
}

namespace {

class MemoryFile final : public ReadFile {
public:
    MemoryFile(std::string data, std::uint64_t reported, std::uint64_t fails_at, std::uint64_t heals_at)
        : data_(std::move(data)), reported_(reported), fails_at_(fails_at), heals_at_(heals_at) {}
    std::size_t read(void* buffer, std::size_t n) override {
        // seek() takes any position, so one past the end must give 0 bytes here rather than wrap
        // around.
        std::size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
        std::size_t take = std::min(n, left);
        // With fails_at 10, a read of 16 from 0 gives 10 bytes and sets the error; the next gives
        // 0. After a seek to heals_at data comes again, but error_ stays set.
        if (position_ + take > fails_at_ && position_ < heals_at_) {
            take = position_ < fails_at_ ? static_cast<std::size_t>(fails_at_ - position_) : 0;
            error_ = "Input/output error";
        }
        std::memcpy(buffer, data_.data() + position_, take);
        position_ += take;
        return take;
    }
    bool seek(std::uint64_t position) override {
        position_ = position;
        return true;
    }
    std::uint64_t size() override { return reported_; }
    std::string error() const override { return error_; }

private:
    std::string data_;
    std::uint64_t reported_;
    std::uint64_t fails_at_, heals_at_;
    std::uint64_t position_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<ReadFile> FakeFileSystem::open(const std::string& path) {
    opened.push_back(path);
    auto it = files.find(path);
    if (it == files.end()) {
        it = std::find_if(anywhere.begin(), anywhere.end(), [&](const auto& entry) {
            // The length test comes first because the subtraction would wrap for a shorter path.
            // An exact entry in files wins over this match by ending.
            return path.size() >= entry.first.size() &&
                   path.compare(path.size() - entry.first.size(), entry.first.size(), entry.first) == 0;
        });
        if (it == anywhere.end()) {
            return nullptr;
        }
    }
    auto size = reported_size.count(path) ? reported_size[path] : it->second.size();
    const auto fails = fails_at.count(path) ? fails_at[path] : UINT64_MAX;
    const auto heals = heals_at.count(path) ? heals_at[path] : UINT64_MAX;
    return std::make_unique<MemoryFile>(it->second, size, fails, heals);
}

bool FakeFileSystem::exists(const std::string& path) {
    if (files.count(path) || std::find(unopenable.begin(), unopenable.end(), path) != unopenable.end()) {
        return true;
    }
    return std::any_of(anywhere.begin(), anywhere.end(), [&](const auto& entry) {
        return path.size() >= entry.first.size() &&
               path.compare(path.size() - entry.first.size(), entry.first.size(), entry.first) == 0;
    });
}

std::vector<std::string> FakeFileSystem::list(const std::string& directory) {
    std::vector<std::string> names;
    std::vector<std::string> paths = unopenable;
    for (const auto& [path, data] : files) {
        paths.push_back(path);
    }
    for (const auto& path : paths) {
        auto slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string wanted = directory;
        // "/bbs/data" and "/bbs/data/" list the same names; an empty directory lists the paths
        // without a slash.
        if (!wanted.empty() && wanted.back() != '/') {
            wanted += '/';
        }
        if (dir == wanted) {
            names.push_back(name);
        }
    }
    // Not in byte order, as a real directory lists its names: the door's
    // choice among spellings must not depend on the listing.
    std::reverse(names.begin(), names.end());
    return names;
}

void FakeDos::interrupt(std::uint8_t number, Registers& regs) {
    char call[16];
    std::snprintf(call, sizeof call, "%02x:%04x", number, regs.ax);
    calls.emplace_back(call);
    log_.add(std::string("int ") + call);
    // Looked up by AX on entry, before the answer replaces the whole register set.
    auto it = answers.find({number, regs.ax});
    if (it != answers.end()) {
        regs = it->second;
    }
}

}  // namespace moxpeek::testing
