// libFuzzer target: the settings file's reader on hostile bytes.
//
// Whatever it takes reads back the same once written again; whatever it
// refuses is said in one notice, and nothing of that notice (nor of
// anything else the start writes) acts on the terminal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls.hpp"
#include "game/settings.hpp"
#include "scripted_console.hpp"

namespace {

// The settings file, in memory.
class Kept final : public szkolne::SettingsStore {
public:
    explicit Kept(std::string bytes) : bytes_(std::move(bytes)) {}
    szkolne::Loaded load() override { return szkolne::Loaded::record(bytes_); }
    bool store(std::string_view, std::string&) override { return true; }

private:
    std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const szkolne::ParsedSettings parsed = szkolne::from_settings(text);
    if (parsed.typing) {
        const szkolne::ParsedSettings again = szkolne::from_settings(szkolne::to_settings(*parsed.typing));
        if (!again.typing || !(*again.typing == *parsed.typing)) std::abort();
    } else if (parsed.why.empty()) {
        std::abort();  // a refusal always says why
    }
    Kept kept(text);
    szkolne::test::ScriptedConsole con("");
    const szkolne::Typing typing = szkolne::settle_typing(kept, con, {});
    if (parsed.typing ? !(typing == *parsed.typing) : con.notices().find(parsed.why) == std::string::npos) std::abort();
    if (!szkolne::test::acting_character(con.output() + con.notices()).empty()) std::abort();
    return 0;
}
