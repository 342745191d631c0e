// The players' page's story: the pack the page carries (web/build/bundle.mjs made it from a checked story file), read back.
#include "story/pack.hpp"
#include "platform/browser_story.hpp"

// Reads the page's story and keeps it for play. Returns its title (freed by
// the page), or null when the page carries no pack this game can read: the
// page then says so instead of showing a game. `polish` is for the studio's
// reader, which has messages to give; a pack has none. The page calls it
// before its first game.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_story(int /*polish*/) {
    return szkolne::keep_page_story([](std::string_view bytes) { return szkolne::unpack(bytes, szkolne::Unpack::for_play); });
}
