// Keeping the game in a file: a lock, whole-or-nothing writes, bad records moved aside.
#include "platform/posix_storage.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/language.hpp"
#include "game/record.hpp"
#include "platform/file_io.hpp"

namespace szkolne {

namespace {

const std::string settings_name(settings_file);

Failure failure(int err) {
    const auto is = [err](FileTrouble t) { return Failure{t, static_cast<unsigned long>(err)}; };
    switch (err) {
        case ENOENT: return is(FileTrouble::missing);
        case ENOSPC:
        case EDQUOT: return is(FileTrouble::no_space);
        case EFBIG: return is(FileTrouble::too_large);
        case EACCES:
        case EPERM: return is(FileTrouble::no_permission);
        case EROFS: return is(FileTrouble::read_only);
        case ENOTDIR: return is(FileTrouble::not_a_folder);
        case EISDIR: return is(FileTrouble::is_folder);
        case ELOOP: return is(FileTrouble::link_loop);
        case ENAMETOOLONG: return is(FileTrouble::name_too_long);
        case EMFILE:
        case ENFILE: return is(FileTrouble::too_many_files);
        case EIO: return is(FileTrouble::io);
        default: return is(FileTrouble::other);
    }
}

// Makes each missing folder on the way, the new ones readable by the player alone.
bool make_folders(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Why a folder could not be opened without following a link: with
// O_DIRECTORY a link in its place fails as ELOOP or as ENOTDIR, as if a file.
Failure folder_failure(const std::string& folder, int err) {
    struct stat st {};
    if ((err == ELOOP || err == ENOTDIR) && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return {FileTrouble::link_refused};
    return failure(err);
}

// The folder made, with any missing on the way, and opened, never through a
// link; -1 and the reason if it cannot be.
int make_and_open(const std::string& folder, std::string& why) {
    if (folder.empty()) {
        why = tr("the home folder is unknown");
        return -1;
    }
    if (!make_folders(folder)) {
        why = reason(failure(errno));
        return -1;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0) why = reason(folder_failure(folder, errno));
    return dir;
}

// Puts what was written on the disk itself. On macOS fsync only hands it to
// the drive, whose cache may still lose it: F_FULLFSYNC asks the drive to
// write it out (where a file system refuses, fsync is the most there is).
int sync_to_disk(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return ::fsync(fd);
}

// The files of one folder, reached through it (see file_io.hpp), none ever
// through a link: a link in a file's place may lead to any file of the
// player's, which the game must neither quote nor write over.
struct FolderFiles {
    using Name = std::string;
    using Handle = int;
    int dir;

    Failure open_read(const Name& name, Handle& fd) const {
        fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) return errno == ELOOP ? Failure{FileTrouble::link_refused} : failure(errno);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return {};
        ::close(fd);
        return {S_ISDIR(st.st_mode) ? FileTrouble::is_folder : FileTrouble::not_plain};
    }
    static Failure read(Handle fd, char* buf, std::size_t cap, std::size_t& got) {
        ssize_t n;
        while ((n = ::read(fd, buf, cap)) < 0 && errno == EINTR) {
        }
        if (n < 0) return failure(errno);
        got = static_cast<std::size_t>(n);
        return {};
    }
    static void close_read(Handle fd) { ::close(fd); }
    void remove(const Name& name) const { ::unlinkat(dir, name.c_str(), 0); }
    Failure create_new(const Name& name, Handle& fd) const {
        fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd < 0 ? failure(errno) : Failure{};
    }
    static Failure write_to_disk(Handle fd, std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = ::write(fd, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return failure(n < 0 ? errno : EIO);
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        return sync_to_disk(fd) == 0 ? Failure{} : failure(errno);
    }
    static Failure close(Handle fd) { return ::close(fd) == 0 ? Failure{} : failure(errno); }
    Failure rename_over(const Name& from, const Name& to) const {
        if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) return failure(errno);
        sync_to_disk(dir);  // the new name on the disk too
        return {};
    }
};

// Whether `name` in the folder is a link (not what it leads to).
bool is_link(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// $VARIABLE/szkolne-rpg when it is an absolute path (the XDG rules ignore a
// relative one), else $HOME (or the user's home)/fallback/szkolne-rpg.
std::string xdg_folder(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    if (set != nullptr && set[0] == '/') return std::string(set) + "/szkolne-rpg";
    const char* home = std::getenv("HOME");
    std::string base = home != nullptr && home[0] == '/' ? home : "";
    if (base.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) base = pw->pw_dir;
    }
    if (base.empty()) return {};
    return base + "/" + fallback + "/szkolne-rpg";
}

}  // namespace

std::FILE* open_to_read(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string PosixStorage::default_folder() { return xdg_folder("XDG_STATE_HOME", ".local/state"); }

PosixStorage::~PosixStorage() {
    if (lock_ >= 0) ::close(lock_);  // the lock goes with it
    if (dir_ >= 0) ::close(dir_);
}

Storage::Claim PosixStorage::claim(std::string& why) {
    // A write past a file-size limit must fail as an error, not kill the game.
    ::signal(SIGXFSZ, SIG_IGN);
    dir_ = make_and_open(folder_, why);
    if (dir_ < 0) return Claim::unavailable;
    lock_ = ::openat(dir_, (name_ + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0) {
        why = reason(failure(errno));
        return Claim::unavailable;
    }
    while (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Claim::elsewhere;
        why = reason(failure(errno));
        return Claim::unavailable;
    }
    // Only the game's own folder is narrowed; folders above it are left as they were.
    ::fchmod(dir_, 0700);
    return Claim::ours;
}

namespace {

// Moves `from` to `to` in the folder, never over a file there: true when it
// moved, and otherwise `taken` says whether `to` was in the way.
bool move_to_free_name(int dir, const std::string& from, const std::string& to, bool& taken) {
    taken = false;
    // A hard link never replaces an existing name: nothing is overwritten.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
        ::unlinkat(dir, from.c_str(), 0);
        sync_to_disk(dir);
        return true;
    }
    taken = errno == EEXIST;
    if (taken) return false;
    // No hard links here: a rename, after making sure the name is free.
    struct stat st {};
    taken = ::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken || ::renameat(dir, from.c_str(), dir, to.c_str()) != 0) return false;
    sync_to_disk(dir);
    return true;
}

}  // namespace

Loaded PosixStorage::load() {
    FolderFiles files{dir_};
    const Loaded found = read_whole(files, name_ + ".txt", max_record);
    if (found.kind != Loaded::Kind::none || !fits_) return found;
    // An earlier version's record of this story, if it is one (another story
    // may own it): moved here, never over a record.
    for (const std::string& earlier_name : earlier_) {
        Loaded earlier = read_whole(files, earlier_name + ".txt", max_record);
        bool taken = false;
        if (earlier.kind == Loaded::Kind::found && fits_(earlier.bytes) &&
            move_to_free_name(dir_, earlier_name + ".txt", name_ + ".txt", taken))
            return earlier;
    }
    return found;
}

bool PosixStorage::store(std::string_view record, std::string& why) {
    FolderFiles files{dir_};
    return replace_whole(files, name_ + ".txt", name_ + ".txt.new", record, why);  // the lock is ours: so is the temporary file
}

std::string PosixStorage::set_aside() {
    const std::time_t now = std::time(nullptr);
    const std::string record_name = name_ + ".txt";
    for (int n = 1; n < 1000; ++n) {
        const std::string name = aside_name(now, n, record_name);
        bool taken = false;
        if (move_to_free_name(dir_, record_name, name, taken)) return name;
        if (!taken) break;
    }
    return {};  // it could not be moved: it stays where it is
}



}  // namespace szkolne

namespace szkolne {

std::string PosixSettings::default_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

// The settings are kept as the game is: no link is followed, in the file's
// place or the folder's. A link is said and left as it is, neither read nor
// replaced, nor the file it leads to written over.
Loaded PosixSettings::load() {
    if (folder_.empty()) return Loaded::nothing();
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    // No folder (or a file where one would be): no settings kept.
    if (dir < 0) {
        const Failure f = folder_failure(folder_, errno);
        if (f.trouble == FileTrouble::missing || f.trouble == FileTrouble::not_a_folder) return Loaded::nothing();
        return Loaded::cannot_read(reason(f));
    }
    FolderFiles files{dir};
    Loaded found = is_link(dir, settings_name) ? Loaded::cannot_read(reason({FileTrouble::link_refused}))
                                               : read_whole(files, settings_name, 1024);
    ::close(dir);
    return found;
}

bool PosixSettings::store(std::string_view record, std::string& why) {
    const int dir = make_and_open(folder_, why);
    if (dir < 0) return false;
    bool done = false;
    if (is_link(dir, settings_name)) {
        why = reason({FileTrouble::link_refused});
    } else {
        // Two runs may store at once: each writes under a name of its own. A
        // link made meanwhile is replaced by the rename, never written through.
        FolderFiles files{dir};
        done = replace_whole(files, settings_name, settings_name + ".new-" + std::to_string(::getpid()), record, why);
    }
    ::close(dir);
    return done;
}

}  // namespace szkolne
