// What every real console shares: reads through an InputReader, pauses on the pacer, blows from the dice.
#pragma once

#include "console/console.hpp"
#include "console/dice.hpp"
#include "console/pacer.hpp"
#include "console/input_reader.hpp"

namespace szkolne {

// Waiting for the player resets the pacer, so the pause after a read counts
// from the moment the answer came, not from before the question.
class PacedConsole : public Console {
public:
    void pause(int ms) final { pacer_.pause(std::chrono::milliseconds(ms)); }
    void wait_key() final {
        wait_for_key();
        pacer_.restart();
    }
    std::optional<int> read_number() final {
        reading(Read::number);
        auto n = input().read_number();
        pacer_.restart();
        return n;
    }
    std::string read_word() final {
        reading(Read::word);
        auto w = input().read_word();
        pacer_.restart();
        return w;
    }
    std::string read_line(std::size_t most) final {
        reading(Read::line);
        auto l = input().read_line(most);
        pacer_.restart();
        return l;
    }
    std::uint32_t random() final { return dice_.next(); }

protected:
    enum class Read { number, word, line };

    PacedConsole(Pacer pacer, Dice dice) : pacer_(pacer), dice_(dice) {}
    // Told what is about to be read, before the reader asks for input (a
    // page shows a phone the number pad for a number).
    virtual void reading(Read) {}
    // Where numbers and words come from.
    virtual InputReader& input() = 0;
    // Waits for one key, without echo.
    virtual void wait_for_key() = 0;

private:
    Pacer pacer_;
    Dice dice_;
};

}  // namespace szkolne
