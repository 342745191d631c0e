// What the POSIX and Windows storages share: a file read whole, a file replaced whole, and why either failed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/storage.hpp"

namespace szkolne {

// A file the player named (a story), opened to read by its name in UTF-8;
// on Windows by its wide name, so that a letter beyond the code page is
// no obstacle. Null when it cannot be, and errno says why.
std::FILE* open_to_read(const std::string& path);

// What went wrong with a file, in terms every platform's errors fit into and
// that suit any of the game's files (the kept game, the settings).
enum class FileTrouble {
    none,
    missing,                // the file (on reading) or a folder on the way (on writing)
    link_refused,           // a link where the file should be, and links are not followed there
    not_plain,              // a device, a pipe...
    is_folder,              // a folder in the file's place
    not_a_folder,           // a file where a folder on the way should be
    link_loop,              // links that lead round in a circle, or too far
    name_too_long,
    no_space,
    too_large,
    no_permission,
    held,                   // another program has it open
    held_or_no_permission,  // what Windows says for either
    read_only,
    too_many_files,
    io,
    other,
};

struct Failure {
    FileTrouble trouble = FileTrouble::none;
    unsigned long code = 0;  // the system's own number, said only when no words fit
    explicit operator bool() const { return trouble != FileTrouble::none; }
};

// The reason in the player's words, for the one line they read.
std::string reason(const Failure& f);

// The system calls each platform gives the two below (see posix_storage.cpp
// and windows_storage.cpp): a `Name` for a file, a `Handle` for an open one,
//   Failure open_read(const Name&, Handle&);   a plain file, opened to read
//   Failure read(Handle, char*, std::size_t cap, std::size_t& got);
//   void close_read(Handle);
//   void remove(const Name&);
//   Failure create_new(const Name&, Handle&);  made afresh, never through a link
//   Failure write_to_disk(Handle, std::string_view);  written and on the disk itself
//   Failure close(Handle);
//   Failure rename_over(const Name& from, const Name& to);  and the new name on the disk

// A file read whole, up to one byte past `limit` (enough to know it is too large).
template <class Files>
Loaded read_whole(Files& files, const typename Files::Name& name, std::size_t limit) {
    typename Files::Handle h{};
    if (const Failure f = files.open_read(name, h)) {
        if (f.trouble == FileTrouble::missing) return Loaded::nothing();
        if (f.trouble == FileTrouble::link_refused) return Loaded::record({});  // none of ours: read as a bad one
        // There, but not readable now (permissions, held, no file handles left):
        // neither empty nor damaged, and never to be replaced.
        return Loaded::cannot_read(reason(f));
    }
    std::string text;
    char buf[1024];
    Failure f;
    while (text.size() <= limit) {
        std::size_t got = 0;
        f = files.read(h, buf, sizeof buf, got);
        if (f || got == 0) break;
        text.append(buf, got);
    }
    files.close_read(h);
    if (f) return Loaded::cannot_read(reason(f));
    return Loaded::record(std::move(text));
}

// Puts `bytes` in place of the file `name`, whole or not at all: written to
// the disk under `temp`, then moved over the file in one step. A crash at
// any instant leaves the old file or the new one. `temp` is this writer's
// alone (a lock, or a name no other writer uses): a file of that name can
// only be left by a crash, and goes first.
template <class Files>
bool replace_whole(Files& files, const typename Files::Name& name, const typename Files::Name& temp,
                   std::string_view bytes, std::string& why) {
    files.remove(temp);
    typename Files::Handle h{};
    Failure f = files.create_new(temp, h);
    if (!f) {
        f = files.write_to_disk(h, bytes);
        if (const Failure closed = files.close(h); !f) f = closed;
        if (!f) f = files.rename_over(temp, name);
        if (f) files.remove(temp);
    }
    if (f) why = reason(f);
    return !f;
}

}  // namespace szkolne
