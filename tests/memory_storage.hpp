// A kept game in memory, for in-process tests: records, failures and claims on demand.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/storage.hpp"

namespace szkolne::test {

class MemoryStorage final : public Storage {
public:
    std::optional<std::string> record;
    std::vector<std::string> stored;   // every record stored, in order
    std::vector<std::string> aside;    // records moved aside
    Claim claim_answer = Claim::ours;
    int fail_after = -1;               // stores that succeed before every later one fails (-1: never)

    Claim claim(std::string& why) override {
        why = "brak miejsca";
        return claim_answer;
    }
    std::optional<std::string> load() override { return record; }
    bool store(std::string_view r, std::string& why) override {
        if (fail_after >= 0 && static_cast<int>(stored.size()) >= fail_after) {
            why = "dysk pelny";
            return false;
        }
        record = std::string(r);
        stored.push_back(*record);
        return true;
    }
    std::string set_aside() override {
        aside.push_back(record.value_or(""));
        record.reset();
        return "zapis.txt.bad-1";
    }
};

}  // namespace szkolne::test
