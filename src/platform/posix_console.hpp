// The real terminal on Linux and macOS.
#pragma once

#include <random>

#include "../console.hpp"
#include "../pacer.hpp"
#include "../reader.hpp"

namespace szkolne {

class PosixConsole final : public Console {
public:
    PosixConsole();  // seeds the random sequence from the clock

    void write(std::string_view text) override;
    void clear() override;
    void pause(int ms) override;
    void wait_key() override;
    std::optional<int> read_number() override;
    std::string read_word() override;
    std::uint32_t random() override;

private:
    class StdinReader final : public Reader {
        std::size_t refill(char* buf, std::size_t cap) override;
    };

    StdinReader in_;
    Pacer pacer_;
    std::mt19937 rng_;
};

}  // namespace szkolne
