// The settings file and the kept game's file on a POSIX file system: two runs at once, links, and the reasons said.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "console/language.hpp"
#include "game/record.hpp"
#include "story/file.hpp"
#include "old_names.hpp"
#include "param_names.hpp"
#include "platform/posix_storage.hpp"

namespace szkolne::test {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "szkolne-files-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path settings_folder() const { return path / "szkolne-rpg"; }
    fs::path settings() const { return settings_folder() / "ustawienia.txt"; }
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string fast = "szkolne-rpg-ustawienia=1\nspeed=fast\nwhole_lines=0\n";
const std::string instant = "szkolne-rpg-ustawienia=1\nspeed=instant\nwhole_lines=1\n";

// Two runs that store their settings at the same moments: neither fails,
// and the file, read at any moment, is one of the two whole.
TEST(SettingsFile, TwoRunsStoringAtOnceNeverFailAndLeaveOneWhole) {
    TempFolder t;
    pid_t runs[2];
    for (int i = 0; i < 2; ++i) {
        runs[i] = ::fork();
        ASSERT_GE(runs[i], 0);
        if (runs[i] == 0) {
            PosixSettings mine(t.settings_folder().string());
            int failed = 0;
            std::string why;
            for (int n = 0; n < 300; ++n) failed += mine.store(i == 0 ? fast : instant, why) ? 0 : 1;
            ::_exit(failed > 100 ? 100 : failed);
        }
    }
    PosixSettings reader(t.settings_folder().string());
    int reads = 0, ended = 0, status[2] = {0, 0};
    while (ended < 2) {
        const Loaded seen = reader.load();
        if (seen.kind == Loaded::Kind::found) {
            ++reads;
            ASSERT_TRUE(seen.bytes == fast || seen.bytes == instant) << seen.bytes;
        }
        EXPECT_NE(seen.kind, Loaded::Kind::unreadable) << seen.why;
        for (int i = 0; i < 2; ++i)
            if (runs[i] > 0 && ::waitpid(runs[i], &status[i], WNOHANG) == runs[i]) {
                runs[i] = 0;
                ++ended;
            }
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WIFEXITED(status[i]));
        EXPECT_EQ(WEXITSTATUS(status[i]), 0) << "stores that failed in run " << i;
    }
    EXPECT_GT(reads, 0);
    const std::string last = read_file(t.settings());
    EXPECT_TRUE(last == fast || last == instant) << last;
    for (const auto& e : fs::directory_iterator(t.settings_folder()))
        EXPECT_EQ(e.path().filename(), "ustawienia.txt") << "left behind";
}

struct LinkCase {
    const char* name;
    // Makes the link (in the file's place or the folder's) and returns the
    // file it finally leads to.
    std::function<fs::path(const TempFolder&)> make;
    bool already_there;  // the file the link leads to exists (and holds settings)
};

class SettingsLink : public ::testing::TestWithParam<LinkCase> {};

// A link where the settings file or its folder should be may lead to any
// file of the player's: the settings are neither read nor stored through it,
// the link stays as it is, and the file it leads to is never written.
TEST_P(SettingsLink, IsNeitherFollowedNorReplaced) {
    const LinkCase& c = GetParam();
    TempFolder t;
    fs::create_directories(t.path / "dotfiles");
    const fs::path target = c.make(t);
    if (c.already_there) std::ofstream(target, std::ios::binary) << fast;
    const fs::path link = fs::is_symlink(t.settings_folder()) ? t.settings_folder() : t.settings();
    PosixSettings settings(t.settings_folder().string());
    const Loaded found = settings.load();
    EXPECT_EQ(found.kind, Loaded::Kind::unreadable);
    EXPECT_EQ(found.why, "dowiazanie, za ktorym gra tu nie idzie");
    std::string why;
    EXPECT_FALSE(settings.store(instant, why));
    EXPECT_EQ(why, "dowiazanie, za ktorym gra tu nie idzie");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
    if (c.already_there) {
        EXPECT_EQ(read_file(target), fast);
    } else {
        EXPECT_FALSE(fs::exists(target)) << "a file made through the link";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLink,
    ::testing::Values(
        LinkCase{"absolute",
                 [](const TempFolder& t) {
                     fs::create_directories(t.settings_folder());
                     fs::create_symlink(t.path / "dotfiles" / "ustawienia.txt", t.settings());
                     return t.path / "dotfiles" / "ustawienia.txt";
                 },
                 true},
        LinkCase{"relative",
                 [](const TempFolder& t) {
                     fs::create_directories(t.settings_folder());
                     fs::create_symlink("../dotfiles/u.txt", t.settings());
                     return t.path / "dotfiles" / "u.txt";
                 },
                 true},
        LinkCase{"to_a_link",
                 [](const TempFolder& t) {
                     fs::create_directories(t.settings_folder());
                     fs::create_symlink("u.txt", t.path / "dotfiles" / "link.txt");
                     fs::create_symlink(t.path / "dotfiles" / "link.txt", t.settings());
                     return t.path / "dotfiles" / "u.txt";
                 },
                 true},
        LinkCase{"to_a_file_not_made_yet",
                 [](const TempFolder& t) {
                     fs::create_directories(t.settings_folder());
                     fs::create_symlink(t.path / "dotfiles" / "u.txt", t.settings());
                     return t.path / "dotfiles" / "u.txt";
                 },
                 false},
        LinkCase{"in_the_folders_place",
                 [](const TempFolder& t) {
                     fs::create_directory_symlink(t.path / "dotfiles", t.settings_folder());
                     return t.path / "dotfiles" / "ustawienia.txt";
                 },
                 true}),
    NAMED_BY(p.name));

// The kept game keeps its own rule: a link in the record's place is none of
// the game's, read as a bad record (to be set aside), never followed.
TEST(KeptGameFile, ALinkInTheRecordsPlaceIsNotFollowed) {
    TempFolder t;
    std::ofstream(t.path / "elsewhere.txt") << "szkolne-rpg=1\n";
    PosixStorage storage((t.path / "stan").string());
    std::string why;
    ASSERT_EQ(storage.claim(why), Storage::Claim::ours) << why;
    fs::create_symlink(t.path / "elsewhere.txt", t.path / "stan" / "zapis.txt");
    const Loaded found = storage.load();
    EXPECT_EQ(found.kind, Loaded::Kind::found);
    EXPECT_EQ(found.bytes, "");
}

// A story of one teacher on a map of two rooms, named as given.
Story two_rooms(const std::string& hall, const std::string& room) {
    const std::string text = "*title Nasza szkola\n*welcome Witaj\n*about\nO grze\n*class Uczen\n*health 20\n*damage 4\n"
                             "*map 3 1\n*start 1 1\n*place 1 1 " + hall + "\n*place 2 1 " + room +
                             "\n*teacher\n*health 5\n*damage 2\nPani!\n*place 3 1 Gabinet\n*locked\nKoniec.\n*end\n";
    return *read_story(text).story;
}

// The storage of a story's kept game, as the game makes it for `story`.
PosixStorage storage_of(const std::string& folder, const Story& story) {
    return PosixStorage(folder, keep_name(story), earlier_keep_names(story),
                        [&story](std::string_view record) { return from_record(record, story).kept.has_value(); });
}

struct EarlierCase {
    const char* name;
    const char* own;      // the record under the story's own name, or none
    const char* earlier;  // under the title alone, as an earlier version kept it: "ours", "theirs",
                          // "theirs_now" (a record of today's) or bytes
    bool taken;
};

class EarlierRecord : public ::testing::TestWithParam<EarlierCase> {};

// Two stories of one title and two maps keep two games side by side. The
// record an earlier version kept under their title is taken over by the
// story it fits, moved to that story's name, and never over a record there;
// a record the story could not have left, or one that says it is the other
// story's, stays where it is.
TEST_P(EarlierRecord, IsTakenOverByTheStoryItFitsAndNeverOverARecord) {
    const EarlierCase& c = GetParam();
    TempFolder t;
    const std::string folder = (t.path / "stan").string();
    const Story ours = two_rooms("Hol", "Sala"), theirs = two_rooms("Szatnia", "Sala");
    ASSERT_EQ(earlier_keep_names(ours)[1], earlier_keep_names(theirs)[1]);
    ASSERT_NE(keep_name(ours), keep_name(theirs));
    State met = fresh_state(ours);
    met.walka1 = false;
    const std::string our_game = to_record(met, Activity::menu, ours);
    const std::map<std::string, std::string> records = {{"ours", test::first_version(our_game)},
                                                        {"theirs", test::first_version(to_record(met, Activity::gra, theirs))},
                                                        {"theirs_now", to_record(met, Activity::menu, theirs)}};
    const fs::path before = t.path / "stan" / (earlier_keep_names(ours)[1] + ".txt");
    const fs::path own = t.path / "stan" / (keep_name(ours) + ".txt");

    PosixStorage a = storage_of(folder, ours), b = storage_of(folder, theirs);
    std::string why;
    ASSERT_EQ(a.claim(why), Storage::Claim::ours) << why;
    ASSERT_EQ(b.claim(why), Storage::Claim::ours) << why;  // each its own lock too
    ASSERT_TRUE(b.store("their game", why)) << why;
    const std::string earlier = records.contains(c.earlier) ? records.at(c.earlier) : c.earlier;
    std::ofstream(before, std::ios::binary) << earlier;
    if (c.own != nullptr) std::ofstream(own, std::ios::binary) << c.own;

    const Loaded found = a.load();
    EXPECT_EQ(found.bytes, c.taken ? earlier : c.own != nullptr ? c.own : "") << c.name;
    EXPECT_EQ(fs::exists(before), !c.taken) << c.name;
    if (!c.taken) {
        EXPECT_EQ(read_file(before), earlier);
    }
    EXPECT_EQ(b.load().bytes, "their game");
    ASSERT_TRUE(a.store("our next game", why)) << why;
    EXPECT_EQ(b.load().bytes, "their game");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EarlierRecord,
    ::testing::Values(EarlierCase{"fits", nullptr, "ours", true},
                      EarlierCase{"one_this_story_cannot_go_on_from", nullptr, "theirs", false},
                      EarlierCase{"the_other_storys_by_its_record", nullptr, "theirs_now", false},
                      EarlierCase{"damaged", nullptr, "szkolne-rpg=1\nhp=", false},
                      EarlierCase{"beside_a_record_of_its_own", "its own game", "ours", false}),
    NAMED_BY(p.name));

struct ReasonCase {
    const char* name;
    std::function<void(const TempFolder&)> make;
    const char* load_says;   // nullptr: the load finds nothing
    const char* store_says;
};

class SettingsReason : public ::testing::TestWithParam<ReasonCase> {};

// What stands in the way is said in words that fit the settings file, on
// reading and on storing (the game's own speech: Polish without diacritics).
TEST_P(SettingsReason, SaysWhatHappened) {
    const ReasonCase& c = GetParam();
    TempFolder t;
    c.make(t);
    PosixSettings settings(t.settings_folder().string());
    const Loaded found = settings.load();
    if (c.load_says == nullptr) {
        EXPECT_EQ(found.kind, Loaded::Kind::none);
    } else {
        EXPECT_EQ(found.kind, Loaded::Kind::unreadable);
        EXPECT_EQ(found.why, c.load_says);
    }
    std::string why;
    EXPECT_FALSE(settings.store(fast, why));
    EXPECT_EQ(why, c.store_says);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsReason,
    ::testing::Values(
        ReasonCase{"a_folder_in_the_files_place",
                   [](const TempFolder& t) { fs::create_directories(t.settings()); }, "katalog w miejscu pliku",
                   "katalog w miejscu pliku"},
        ReasonCase{"a_file_in_the_folders_place",
                   [](const TempFolder& t) { std::ofstream(t.settings_folder()) << "x"; }, nullptr,
                   "plik w miejscu katalogu"},
        ReasonCase{"a_link_in_a_circle",
                   [](const TempFolder& t) {
                       fs::create_directories(t.settings_folder());
                       fs::create_symlink("ustawienia.txt", t.settings());
                   },
                   "dowiazanie, za ktorym gra tu nie idzie", "dowiazanie, za ktorym gra tu nie idzie"}),
    NAMED_BY(p.name));

// A folder in the record's place is no damaged record: it cannot be read,
// and is neither set aside nor written over.
TEST(KeptGameFile, AFolderInTheRecordsPlaceIsSaidAsSuch) {
    TempFolder t;
    fs::create_directories(t.path / "stan" / "zapis.txt");
    PosixStorage storage((t.path / "stan").string());
    std::string why;
    ASSERT_EQ(storage.claim(why), Storage::Claim::ours) << why;
    const Loaded found = storage.load();
    EXPECT_EQ(found.kind, Loaded::Kind::unreadable);
    EXPECT_EQ(found.why, "katalog w miejscu pliku");
    EXPECT_FALSE(storage.store("szkolne-rpg=1\n", why));
    EXPECT_EQ(why, "katalog w miejscu pliku");
}

}  // namespace
}  // namespace szkolne::test
