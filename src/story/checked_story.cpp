// What a reading for the problems alone (`--check`) gives of a clean story: what its duels' warnings weigh.
#include "story/story_reader.hpp"

namespace szkolne {

// A clean story read for its problems: what its duels' warnings weigh, the
// classes and the teachers' names and numbers, and nothing else.
Reading StoryReader::duels() {
    Story d;
    Sources sources;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        d.classes.push_back({std::move(s_.classes[i].name), classes_[i].hp, classes_[i].dmg});
        sources.classes.push_back(classes_[i].line);
    }
    for (std::size_t i = 0; i < places_.size(); ++i) {
        PlaceNode& p = places_[i];
        if (p.kind != Place::Kind::teacher) continue;
        Place t;
        t.x = p.x, t.y = p.y, t.kind = p.kind, t.teacher = static_cast<int>(d.places.size()) + 1, t.hp = p.hp, t.dmg = p.dmg;
        if (i < s_.places.size()) {
            t.name = std::move(s_.places[i].name);
            t.teacher_name = std::move(s_.places[i].teacher_name);
        }
        d.places.push_back(std::move(t));
        sources.places.push_back(p.line);
    }
    return {std::move(d), problems_.take(), std::move(sources)};
}

}  // namespace szkolne
