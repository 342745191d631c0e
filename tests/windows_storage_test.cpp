// The kept game's file on Windows (run under Wine here): whole records, the lock, bad records set aside.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "game/game.hpp"
#include "game/record.hpp"
#include "story/file.hpp"
#include "platform/file_io.hpp"
#include "platform/wide_text.hpp"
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
    std::string read_line(std::size_t) override { throw InputEnded(); }
    std::uint32_t random() override { return 0; }
    void notice(std::string_view t) override { said += std::string(t) + "\n"; }

protected:
    void put(std::string_view) override {}
    void wipe() override {}
};

// Another process holding a file open (tests/hold_file.cpp, beside this
// test), from the moment it holds it until `ms` later.
class Holder {
public:
    Holder(const std::wstring& file, DWORD ms, const wchar_t* share) {
        const std::wstring event = L"szkolne-held-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++made_);
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        wchar_t self[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring exe(self, n);
        exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"hold_file.exe";
        std::wstring line = L"\"" + exe + L"\" \"" + file + L"\" " + std::to_wstring(ms) + L" " + share + L" " + event;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = ::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
        // Held once the event is set; a holder that could not open the file ends instead.
        const HANDLE either[] = {ready_, pi_.hProcess};
        held_ = started_ && ::WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
    }
    ~Holder() {
        if (started_) {
            ::WaitForSingleObject(pi_.hProcess, 20000);
            ::CloseHandle(pi_.hProcess);
            ::CloseHandle(pi_.hThread);
        }
        ::CloseHandle(ready_);
    }
    bool held() const { return held_; }

private:
    static inline int made_ = 0;
    HANDLE ready_ = nullptr;
    PROCESS_INFORMATION pi_{};
    bool started_ = false, held_ = false;
};

// A record held by another program for a moment (a scanner, say) is waited
// for; one held for longer is neither replaced nor taken for damage.
TEST(WindowsStorage, ARecordHeldByAnotherProgramIsWaitedForThenLeftAlone) {
    const std::wstring folder = temp_folder();
    const std::wstring record = folder + L"\\zapis.txt";
    State st;
    st.hp = 30;
    st.dmg = 6;
    const std::string first = to_record(st, Activity::gra);
    st.y = 2;
    const std::string second = to_record(st, Activity::gra);
    std::string why;
    {
        WindowsStorage s(folder);
        ASSERT_EQ(s.claim(why), Storage::Claim::ours) << why;
        ASSERT_TRUE(s.store(first, why)) << why;
        {
            Holder moment(record, 10, L"read");  // no FILE_SHARE_DELETE: the record cannot be replaced
            ASSERT_TRUE(moment.held());
            EXPECT_TRUE(s.store(second, why)) << why;
        }
        EXPECT_EQ(s.load().bytes, second);
        {
            Holder moment(record, 10, L"none");  // not even reading
            ASSERT_TRUE(moment.held());
            EXPECT_EQ(s.load().bytes, second);
        }
        {
            Holder longer(record, 1500, L"read");
            ASSERT_TRUE(longer.held());
            EXPECT_FALSE(s.store(first, why));
            // Windows says a sharing violation or access denied, Wine the latter.
            EXPECT_TRUE(why == "plik zajety przez inny program" ||
                        why == "plik zajety przez inny program lub brak uprawnien")
                << why;
        }
        EXPECT_EQ(s.load().bytes, second);  // not replaced
    }

    // A game that starts while the record is held says it cannot be read now,
    // plays without keeping, and leaves it as it was.
    Holder longer(record, 1500, L"none");
    ASSERT_TRUE(longer.held());
    WindowsStorage storage(folder);
    Silent con;
    Game g{{}, con, 0, &storage};
    EXPECT_EQ(begin(g, false), Activity::menu);
    EXPECT_TRUE(con.said.starts_with("Nie mozna teraz odczytac zapisu gry (plik zajety przez inny program"));
    EXPECT_TRUE(con.said.ends_with("); grasz bez zapisu, a zapis zostaje nietkniety.\n")) << con.said;
    EXPECT_EQ(g.storage, nullptr);
    EXPECT_EQ(run(g, Activity::menu), 0);
    ::Sleep(1600);
    EXPECT_EQ(storage.load().bytes, second);
    WIN32_FIND_DATAW found;
    const HANDLE any = ::FindFirstFileW((folder + L"\\zapis.txt.bad-*").c_str(), &found);
    EXPECT_EQ(any, INVALID_HANDLE_VALUE);  // nothing set aside
    if (any != INVALID_HANDLE_VALUE) ::FindClose(any);
}

// A record held longer than one store's retries (a slow scan) costs that
// hand-over only: said once, and the next hand-over stores again.
TEST(WindowsStorage, ARecordHeldLongerThanTheRetriesIsStoredAtTheNextHandOver) {
    const std::wstring folder = temp_folder();
    WindowsStorage storage(folder);
    Silent con;
    Game g{{}, con, 0, &storage};
    EXPECT_EQ(begin(g, false), Activity::menu);
    g.st.hp = 30;
    g.st.dmg = 6;
    keep(g, Activity::gra);
    ASSERT_EQ(storage.load().bytes, to_record(g.st, Activity::gra));
    {
        Holder scan(folder + L"\\zapis.txt", 400, L"read");
        ASSERT_TRUE(scan.held());
        g.st.y = 2;
        keep(g, Activity::gra);
        EXPECT_TRUE(con.said.starts_with("Nie mozna teraz zapisac gry (plik zajety przez inny program")) << con.said;
        EXPECT_TRUE(con.said.ends_with("); gra sprobuje znowu przy nastepnym kroku.\n")) << con.said;
        EXPECT_EQ(g.storage, &storage) << "keeping stopped";
    }  // the scan is over
    g.st.y = 1;
    keep(g, Activity::gra);
    EXPECT_EQ(storage.load().bytes, to_record(g.st, Activity::gra));
    EXPECT_EQ(std::count(con.said.begin(), con.said.end(), '\n'), 1) << con.said;
}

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

// A record an earlier version kept under another name of the story's is
// taken over when the story could have left it (the first name with one, of
// those earlier versions used), moved to the story's name, and never over a
// record there.
TEST(WindowsStorage, TheTitlesRecordMovesToTheStorysNameOnlyWhenItFitsAndNothingIsThere) {
    const std::wstring folder = temp_folder();
    const std::string good = to_record(State{}, Activity::klasa);
    const auto fits = [&good](std::string_view record) { return record == good; };
    std::string why;
    for (const bool own_there : {true, false}) {
        {
            WindowsStorage before(folder, "zapis-stara");
            ASSERT_EQ(before.claim(why), Storage::Claim::ours) << why;
            ASSERT_TRUE(before.store(good, why)) << why;
        }
        WindowsStorage s(folder, "zapis-nowa", {"zapis-pusta", "zapis-stara"}, fits);
        ASSERT_EQ(s.claim(why), Storage::Claim::ours) << why;
        if (own_there) {
            ASSERT_TRUE(s.store("its own game", why)) << why;
            EXPECT_EQ(s.load().bytes, "its own game");
            WindowsStorage other(folder, "zapis-inna", {"zapis-stara"}, [](std::string_view) { return false; });
            ASSERT_EQ(other.claim(why), Storage::Claim::ours) << why;
            EXPECT_EQ(other.load().kind, Loaded::Kind::none);  // not its game: left where it is
            EXPECT_FALSE(s.set_aside().empty());  // out of the way for the next round
        } else {
            EXPECT_EQ(s.load().bytes, good);
        }
        WindowsStorage before(folder, "zapis-stara");
        ASSERT_EQ(before.claim(why), Storage::Claim::ours) << why;
        EXPECT_EQ(before.load().kind, own_there ? Loaded::Kind::found : Loaded::Kind::none);
    }
}

// A program of the tests beside this one (tests/store_settings.cpp), started with `args`.
PROCESS_INFORMATION start_beside(const wchar_t* program, const std::wstring& args) {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe(self, n);
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + program;
    std::wstring line = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) pi = {};
    return pi;
}

// Two runs that store their settings at the same moments, 300 times each:
// neither fails, and the file is one of the two whole, nothing left beside it.
TEST(WindowsSettingsFile, TwoRunsStoringAtOnceNeverFailAndLeaveOneWhole) {
    const std::wstring folder = temp_folder();
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    PROCESS_INFORMATION runs[] = {start_beside(L"store_settings.exe", L"\"" + folder + L"\" fast 300"),
                                  start_beside(L"store_settings.exe", L"\"" + folder + L"\" instant 300")};
    for (const PROCESS_INFORMATION& run : runs) {
        ASSERT_NE(run.hProcess, nullptr);
        EXPECT_EQ(::WaitForSingleObject(run.hProcess, 120000), WAIT_OBJECT_0);
        DWORD failed = 1000;
        ::GetExitCodeProcess(run.hProcess, &failed);
        EXPECT_EQ(failed, 0u) << "stores that failed";
        ::CloseHandle(run.hProcess);
        ::CloseHandle(run.hThread);
    }
    const Loaded last = WindowsSettings(folder).load();
    EXPECT_TRUE(last.bytes == to_settings({TextSpeed::fast, false}) || last.bytes == to_settings({TextSpeed::at_once, false}))
        << last.bytes;
    WIN32_FIND_DATAW found;
    const HANDLE any = ::FindFirstFileW((folder + L"\\ustawienia.txt.new*").c_str(), &found);
    EXPECT_EQ(any, INVALID_HANDLE_VALUE) << "a temporary file left behind";
    if (any != INVALID_HANDLE_VALUE) ::FindClose(any);
}

// A symbolic link `name` in `folder` to `target` (relative to the folder),
// or false where none can be made. Windows makes one without privileges in
// developer mode; Wine 8 says it made one and did not, but runs the
// system's own ln, whose links it follows as Windows follows its own.
bool make_link(const std::wstring& folder, const std::wstring& name, std::wstring target) {
    const std::wstring link = folder + L"\\" + name;
    const auto made = [&] { return ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (::CreateSymbolicLinkW(link.c_str(), (folder + L"\\" + target).c_str(), 0x2 /* unprivileged */) && made())
        return true;
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) return false;
    std::replace(target.begin(), target.end(), L'\\', L'/');
    std::wstring line = L"ln -s " + target + L" " + name;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return false;
    // Wine gives no handle to wait on for a program of the system's: the link
    // is looked for until it is there.
    for (int tries = 0; tries < 500 && !made(); ++tries) ::Sleep(10);
    return made();
}

// A settings file that is a link (to another folder, or to a link) is
// neither read nor stored through: the link stays, the file it leads to
// keeps what it held, and no temporary file is left anywhere. Wine shows a
// link of its system's own as the file it leads to, to every call: there
// the link cannot be told, and what still holds is that the file it leads
// to is never written over (the move replaces the link itself).
TEST(WindowsSettingsFile, ALinkInTheFilesPlaceIsNeitherFollowedNorReplaced) {
    struct Case {
        const char* what;
        bool through_a_second_link;
    };
    for (const Case& c : {Case{"a link into another folder", false}, Case{"a link to a link", true}}) {
        SCOPED_TRACE(c.what);
        const std::wstring base = temp_folder() + (c.through_a_second_link ? L"-chain" : L"-one");
        const std::wstring game = base + L"\\gra", dotfiles = base + L"\\dotfiles", middle = base + L"\\posrednik";
        for (const std::wstring& f : {base, game, dotfiles, middle}) ASSERT_TRUE(::CreateDirectoryW(f.c_str(), nullptr));
        std::string why;
        ASSERT_TRUE(WindowsSettings(dotfiles).store(to_settings({TextSpeed::fast, false}), why)) << why;
        const bool linked = c.through_a_second_link
                                ? make_link(middle, L"ustawienia.txt", L"..\\dotfiles\\ustawienia.txt") &&
                                      make_link(game, L"ustawienia.txt", L"..\\posrednik\\ustawienia.txt")
                                : make_link(game, L"ustawienia.txt", L"..\\dotfiles\\ustawienia.txt");
        if (!linked) {
            GTEST_SKIP() << "this system makes no symbolic links for a user";
        }

        const auto shown_as_link = [&] {
            const DWORD attributes = ::GetFileAttributesW((game + L"\\ustawienia.txt").c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        };
        const bool told = shown_as_link();
        WindowsSettings settings(game);
        const Loaded found = settings.load();
        const bool stored = settings.store(to_settings({TextSpeed::at_once, false}), why);
        EXPECT_EQ(WindowsSettings(dotfiles).load().bytes, to_settings({TextSpeed::fast, false}))
            << "written through the link";
        if (told) {
            EXPECT_EQ(found.kind, Loaded::Kind::unreadable);
            EXPECT_EQ(found.why, "dowiazanie, za ktorym gra tu nie idzie");
            EXPECT_FALSE(stored);
            EXPECT_EQ(why, "dowiazanie, za ktorym gra tu nie idzie");
            EXPECT_TRUE(shown_as_link()) << "the link was replaced";
        } else {
            EXPECT_TRUE(stored) << why;
        }
        for (const std::wstring& f : {game, dotfiles, middle}) {
            WIN32_FIND_DATAW found_temp;
            const HANDLE any = ::FindFirstFileW((f + L"\\ustawienia.txt.new*").c_str(), &found_temp);
            EXPECT_EQ(any, INVALID_HANDLE_VALUE) << "a temporary file left behind";
            if (any != INVALID_HANDLE_VALUE) ::FindClose(any);
        }
    }
}

// %APPDATA% and %LOCALAPPDATA% count only as full paths: a relative one
// would lead into whatever folder the game was started in.
TEST(WindowsFolders, ARelativeAppDataIsIgnored) {
    struct Case {
        const wchar_t* set;
        std::wstring folder;
    };
    wchar_t saved[2][MAX_PATH];
    const wchar_t* names[] = {L"APPDATA", L"LOCALAPPDATA"};
    for (int i = 0; i < 2; ++i) ::GetEnvironmentVariableW(names[i], saved[i], MAX_PATH);
    for (const Case& c : {Case{L"C:\\Users\\u\\AppData", L"C:\\Users\\u\\AppData\\szkolne-rpg"},
                          Case{L"\\\\server\\home", L"\\\\server\\home\\szkolne-rpg"},
                          Case{L"AppData", L""}, Case{L".\\AppData", L""}, Case{L"C:AppData", L""},
                          Case{L"\\AppData", L""}}) {
        for (const wchar_t* name : names) ::SetEnvironmentVariableW(name, c.set);
        EXPECT_EQ(WindowsSettings::default_folder(), c.folder) << std::string(c.set, c.set + wcslen(c.set));
        EXPECT_EQ(WindowsStorage::default_folder(), c.folder);
    }
    for (int i = 0; i < 2; ++i) ::SetEnvironmentVariableW(names[i], saved[i]);
}

// A folder in the settings file's place is said as such, on reading and on
// storing, never as damage or an error number.
TEST(WindowsSettingsFile, AFolderInTheFilesPlaceIsSaidAsSuch) {
    const std::wstring folder = temp_folder();
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((folder + L"\\ustawienia.txt").c_str(), nullptr));
    WindowsSettings settings(folder);
    const Loaded found = settings.load();
    EXPECT_EQ(found.kind, Loaded::Kind::unreadable);
    EXPECT_EQ(found.why, "katalog w miejscu pliku");
    std::string why;
    EXPECT_FALSE(settings.store("szkolne-rpg-ustawienia=1\n", why));
    EXPECT_EQ(why, "katalog w miejscu pliku");
}

// A story is opened by the name the player typed, in UTF-8, whatever letters
// it has: none of these fits a Western code page, and the last is beyond
// the first 65536 characters. A name that is not there is said whole.
TEST(WindowsStoryFiles, AreOpenedByTheirWideNames) {
    const std::wstring folder = temp_folder() + L" klasa \u0119";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    for (const std::wstring name : {L"Szko\u0142a.story", L"\u017b\u00f3\u0142w \u0107ma.story", L"\U0001F600.story"}) {
        const std::wstring file = folder + L"\\" + name;
        const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        const std::string bytes = "*title " + to_utf8(name) + "\n";
        DWORD done = 0;
        ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
        ::CloseHandle(h);

        const std::string path = to_utf8(file);
        const StoryFile read = read_story_file(open_to_read(path), path);
        EXPECT_EQ(read.bytes, bytes) << read.why;
        ::DeleteFileW(file.c_str());
        const StoryFile gone = read_story_file(open_to_read(path), path);
        EXPECT_FALSE(gone.bytes);
        EXPECT_NE(gone.why.find(path + ": "), std::string::npos) << gone.why;
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace szkolne::test
