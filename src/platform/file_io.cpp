// Why a file could not be read or written, said the same way on every platform.
#include "platform/file_io.hpp"

#include "console/language.hpp"

namespace szkolne {

// Picks one phrase for the kind of trouble and passes it through tr(); read_whole() and
// replace_whole() hand the result on as their explanation. The switch has no default label, so a
// compiler that warns about unhandled enumerators can point out a newly added one.
std::string reason(const Failure& f) {
    switch (f.trouble) {
        case FileTrouble::none: break;
        // Worded for writing only: read_whole() turns a missing file into Loaded::nothing() before
        // it would ask for a reason.
        case FileTrouble::missing: return tr("a folder on the way is missing");
        case FileTrouble::link_refused: return tr("a link, not followed here");
        case FileTrouble::not_plain: return tr("not a plain file");
        case FileTrouble::is_folder: return tr("a folder in the file's place");
        case FileTrouble::not_a_folder: return tr("a file where a folder should be");
        case FileTrouble::link_loop: return tr("links that lead in a circle");
        case FileTrouble::name_too_long: return tr("the path is too long");
        case FileTrouble::no_space: return tr("no space left on the disk");
        case FileTrouble::too_large: return tr("the file is too large");
        case FileTrouble::no_permission: return tr("no permission");
        case FileTrouble::held: return tr("held by another program");
        case FileTrouble::held_or_no_permission: return tr("held by another program, or no permission");
        case FileTrouble::read_only: return tr("read-only disk");
        case FileTrouble::too_many_files: return tr("too many open files");
        case FileTrouble::io: return tr("disk read or write error");
        case FileTrouble::other: break;
    }
    // Both cases that break end here, so `other` with code 5 gives "error 5" in English.
    return tr("error %s", {std::to_string(f.code)});
}

}  // namespace szkolne
