// A kept game in memory, for in-process tests: records, failures and claims on demand.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/record.hpp"
#include "game/storage.hpp"

namespace szkolne::test {

class MemoryStorage final : public Storage {
public:
    MemoryStorage() { story_id = std::string(own_kept_id); }
    // The kept game of another story than the game's own.
    explicit MemoryStorage(const Story& story) { story_id = kept_id(story); }
    std::optional<std::string> record;
    std::vector<std::string> stored;   // every record stored, in order
    std::vector<std::string> aside;    // records moved aside
    Claim claim_answer = Claim::ours;
    int fail_after = -1;               // stores that succeed before every later one fails (-1: never)
    std::set<int> failing_tries;       // these stores fail (counted from 0, failed ones too), as a held file does
    int tries = 0;

    Claim claim(std::string& why) override {
        why = "brak miejsca";
        return claim_answer;
    }
    std::optional<std::string> unreadable;  // load() cannot read the record, for this reason
    Loaded load() override {
        if (unreadable) return Loaded::cannot_read(*unreadable);
        return record ? Loaded::record(*record) : Loaded::nothing();
    }
    bool store(std::string_view r, std::string& why) override {
        if (failing_tries.contains(tries++)) {
            why = "plik zajety";
            return false;
        }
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

// What is wrong with a record the game stored, as read back at the next
// start: "" when it reads back as exactly the same record.
inline std::string read_back_fault(const std::string& stored, const Story& story = builtin_story()) {
    const Parsed p = from_record(stored, story);
    if (!p.kept) return "refused (" + p.why + ")";
    if (to_record(p.kept->st, p.kept->next, story) != stored) return "read back as another record";
    return {};
}

}  // namespace szkolne::test
