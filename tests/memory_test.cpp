// Input of any length is read in fixed memory: counted allocation by allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/console.hpp"
#include "console/input_reader.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocated{0};
}  // namespace

void* operator new(std::size_t n) {
    if (counting) allocated += n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace szkolne {
namespace {

// An endless-looking source: `size` bytes of `fill`, then `tail`.
class Flood final : public InputReader {
public:
    Flood(std::size_t size, char fill, std::string tail) : left_(size), fill_(fill), tail_(std::move(tail)) {}

private:
    std::size_t refill(char* buf, std::size_t cap) override {
        if (left_ > 0) {
            const std::size_t n = std::min(cap, left_);
            std::memset(buf, fill_, n);
            left_ -= n;
            return n;
        }
        const std::size_t n = std::min(cap, tail_.size());
        std::memcpy(buf, tail_.data(), n);
        tail_.erase(0, n);
        return n;
    }
    std::size_t left_;
    char fill_;
    std::string tail_;
};

constexpr std::size_t flood = std::size_t{64} << 20;

TEST(Memory, A64MiBWordIsReadInFixedMemory) {
    Flood in(flood, 'N', " EAST\n");
    std::string word, next;
    counting = true;
    allocated = 0;
    word = in.read_word();
    const std::size_t during = allocated;
    counting = false;
    next = in.read_word();
    EXPECT_EQ(word.size(), InputReader::max_word);
    EXPECT_EQ(next, "EAST");
    EXPECT_LE(during, 256u);  // the cut word itself, nothing that grows with the input
}

TEST(Memory, A64MiBLineThatIsNoNumberIsDroppedInFixedMemory) {
    // Letters, and digits far past 32 bits: both refused, both streamed past.
    for (const char fill : {'x', '9'}) {
        Flood in(flood, fill, "\n7\n");
        counting = true;
        allocated = 0;
        const auto first = in.read_number();
        counting = false;
        EXPECT_EQ(first, std::nullopt) << fill;
        EXPECT_EQ(allocated.load(), 0u) << fill;
        EXPECT_EQ(in.read_number(), 7) << fill;
    }
}

}  // namespace
}  // namespace szkolne
