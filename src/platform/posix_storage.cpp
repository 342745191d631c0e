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

namespace szkolne {

namespace {

// The reason in the game's own words (no diacritics), for the one line the player reads.
std::string reason(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return tr("no space left on the disk");
        case EFBIG: return tr("the file is too large");
        case EACCES:
        case EPERM: return tr("no permission");
        case EROFS: return tr("read-only disk");
        case ENOTDIR:
        case ELOOP: return tr("bad path to the save");
        case EMFILE:
        case ENFILE: return tr("too many open files");
        case EIO: return tr("disk read or write error");
        default: return tr("error %s", {std::to_string(err)});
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

// The folder made, with any missing on the way, and opened (`flags` added);
// -1 and the reason if it cannot be.
int make_and_open(const std::string& folder, int flags, std::string& why) {
    if (folder.empty()) {
        why = tr("the home folder is unknown");
        return -1;
    }
    if (!make_folders(folder)) {
        why = reason(errno);
        return -1;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (dir < 0) why = reason(errno);
    return dir;
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

// A file of the folder `dir`, read whole (up to one byte past `limit`).
Loaded read_whole(int dir, const std::string& name, std::size_t limit) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return Loaded::nothing();
        // A link in the file's place is none of ours: read as a bad one.
        if (errno == ELOOP) return Loaded::record({});
        // There, but not readable now (permissions, no file handles left):
        // neither empty nor damaged, and never to be replaced.
        return Loaded::cannot_read(reason(errno));
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[1024];
        // One byte past the limit is enough to know a file is too large.
        while (text.size() <= limit) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                return Loaded::cannot_read(reason(err));
            }
            if (n == 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return Loaded::record(std::move(text));
}

// Puts `bytes` in place of the file `name` of the folder `dir`, whole or not
// at all: a temporary file beside it, made afresh (never through a link), on
// the disk before it takes the name; then the folder, so the new name is on
// the disk too. A crash at any instant leaves the old file or the new one.
bool replace_whole(int dir, const std::string& name, std::string_view bytes, std::string& why) {
    const std::string temp = name + ".new";
    ::unlinkat(dir, temp.c_str(), 0);  // left by a crash
    const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = reason(errno);
        return false;
    }
    const bool written = write_all(fd, bytes) && sync_to_disk(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 || !written) {
        why = reason(written ? errno : err);
        ::unlinkat(dir, temp.c_str(), 0);
        return false;
    }
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        why = reason(errno);
        ::unlinkat(dir, temp.c_str(), 0);
        return false;
    }
    sync_to_disk(dir);
    return true;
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

std::string PosixStorage::default_folder() { return xdg_folder("XDG_STATE_HOME", ".local/state"); }

PosixStorage::~PosixStorage() {
    if (lock_ >= 0) ::close(lock_);  // the lock goes with it
    if (dir_ >= 0) ::close(dir_);
}

Storage::Claim PosixStorage::claim(std::string& why) {
    // A write past a file-size limit must fail as an error, not kill the game.
    ::signal(SIGXFSZ, SIG_IGN);
    dir_ = make_and_open(folder_, O_NOFOLLOW, why);
    if (dir_ < 0) return Claim::unavailable;
    lock_ = ::openat(dir_, (name_ + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0) {
        why = reason(errno);
        return Claim::unavailable;
    }
    while (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Claim::elsewhere;
        why = reason(errno);
        return Claim::unavailable;
    }
    // Only the game's own folder is narrowed; folders above it are left as they were.
    ::fchmod(dir_, 0700);
    return Claim::ours;
}

Loaded PosixStorage::load() { return read_whole(dir_, name_ + ".txt", max_record); }

bool PosixStorage::store(std::string_view record, std::string& why) {
    return replace_whole(dir_, name_ + ".txt", record, why);  // the lock is ours: so is any temporary file
}

std::string PosixStorage::set_aside() {
    const std::time_t now = std::time(nullptr);
    const std::string record_name = name_ + ".txt";
    for (int n = 1; n < 1000; ++n) {
        const std::string name = aside_name(now, n, record_name);
        // A hard link never replaces an existing name: nothing is overwritten.
        if (::linkat(dir_, record_name.c_str(), dir_, name.c_str(), 0) == 0) {
            ::unlinkat(dir_, record_name.c_str(), 0);
            sync_to_disk(dir_);
            return name;
        }
        if (errno == EEXIST) continue;
        // No hard links here: a rename, after making sure the name is free.
        struct stat st {};
        if (::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (::renameat(dir_, record_name.c_str(), dir_, name.c_str()) == 0) {
            sync_to_disk(dir_);
            return name;
        }
        break;
    }
    return {};  // it could not be moved: it stays where it is
}

}  // namespace szkolne

namespace szkolne {

std::string PosixSettings::default_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

Loaded PosixSettings::load() {
    if (folder_.empty()) return Loaded::nothing();
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // No folder (or a file where one would be): no settings kept.
    if (dir < 0) return errno == ENOENT || errno == ENOTDIR ? Loaded::nothing() : Loaded::cannot_read(reason(errno));
    Loaded found = read_whole(dir, std::string(settings_file), 1024);
    ::close(dir);
    return found;
}

bool PosixSettings::store(std::string_view record, std::string& why) {
    const int dir = make_and_open(folder_, 0, why);
    if (dir < 0) return false;
    const bool done = replace_whole(dir, std::string(settings_file), record, why);
    ::close(dir);
    return done;
}

}  // namespace szkolne
