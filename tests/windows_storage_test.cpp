// The kept game's file on Windows (run under Wine here): whole records, the lock, bad records set aside.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first.
#include <gtest/gtest.h>

#include <string>

#include "game/game.hpp"
#include "game/record.hpp"
#include "platform/windows_storage.hpp"

namespace szkolne::test {
namespace {

// A folder of the test's own under the temporary folder.
std::wstring temp_folder() {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    const std::wstring folder =
        std::wstring(base) + L"szkolne-keep-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount());
    return folder;
}

TEST(WindowsStorage, StoresLoadsAndHoldsTheGameForOneProcess) {
    const std::wstring folder = temp_folder();
    WindowsStorage a(folder);
    std::string why;
    ASSERT_EQ(a.claim(why), Storage::Claim::ours) << why;
    EXPECT_EQ(a.load().kind, Loaded::Kind::none);  // nothing kept yet
    State st;
    st.hp = 30;
    st.dmg = 6;
    const std::string first = to_record(st, Activity::gra);
    ASSERT_TRUE(a.store(first, why)) << why;
    st.y = 2;
    const std::string second = to_record(st, Activity::gra);
    ASSERT_TRUE(a.store(second, why)) << why;  // over the old one
    EXPECT_EQ(a.load().bytes, second);

    WindowsStorage b(folder);
    EXPECT_EQ(b.claim(why), Storage::Claim::elsewhere);
}

// Answers nothing and keeps the notices.
struct Silent final : Console {
    std::string said;
    void pause(int) override {}
    void wait_key() override {}
    std::optional<int> read_number() override { throw InputEnded(); }
    std::string read_word() override { throw InputEnded(); }
    std::uint32_t random() override { return 0; }
    void notice(std::string_view t) override { said += std::string(t) + "\n"; }

protected:
    void put(std::string_view) override {}
    void wipe() override {}
};

TEST(WindowsStorage, ABadRecordIsSetAsideNeverOverwritingOne) {
    const std::wstring folder = temp_folder();
    std::string why;
    {
        WindowsStorage s(folder);
        ASSERT_EQ(s.claim(why), Storage::Claim::ours) << why;
        ASSERT_TRUE(s.store("junk one", why));
        const std::string one = s.set_aside();
        ASSERT_TRUE(s.store("junk two", why));
        const std::string two = s.set_aside();
        ASSERT_FALSE(one.empty());
        ASSERT_FALSE(two.empty());
        EXPECT_NE(one, two);
        EXPECT_EQ(s.load().kind, Loaded::Kind::none);  // moved, not copied
        ASSERT_TRUE(s.store("szkolne-rpg=1\nactivity=gra\n", why));
    }  // the lock goes with it

    // A game on it: the bad record is said, set aside, and play starts fresh.
    WindowsStorage storage(folder);
    Silent con;
    Game g{{}, con, 0, &storage};
    EXPECT_EQ(begin(g, false), Activity::menu);
    EXPECT_NE(con.said.find("Zapis gry byl uszkodzony (niepelny zapis), odlozono go jako zapis.txt.bad-"), std::string::npos)
        << con.said;
    EXPECT_EQ(run(g, Activity::menu), 0);
    EXPECT_TRUE(from_record(storage.load().bytes).kept);  // a fresh record in its place
}

}  // namespace
}  // namespace szkolne::test
