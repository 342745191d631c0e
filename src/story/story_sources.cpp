// The lines a story's parts stand on, kept beside the story for what points at them (the balance report).
#include "story/story_reader.hpp"

namespace szkolne {

void StoryReader::note_sources(int number) {
    const auto stamp = [number](ActionLines& lines, std::size_t size, const auto& actions) {
        lines.resize(size);
        if (size > 0) lines.last_holds(actions.size(), number);
    };
    stamp(sources_.scenes, s_.places.size(), s_.places.empty() ? no_actions_ : s_.places.back().scene);
    stamp(sources_.steps, s_.finale.size(), s_.finale.empty() ? no_actions_ : s_.finale.back().actions);
}

void StoryReader::note_entries() {
    for (const ClassNode& c : classes_) sources_.classes.push_back(c.line);
    for (const PlaceNode& p : places_) sources_.places.push_back(p.line);
}

}  // namespace szkolne
