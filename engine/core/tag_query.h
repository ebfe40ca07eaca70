// The active objects of a few tags, searched at most once a frame, each with where it stands from a
// sight: its position, its distance and whether it is within a range and a cone around the
// sight's forward axis. What a seeking weapon asks of the scene every frame, in its update and
// again in its markers pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class TagSightQuery {
public:
    // A position with a unit forward axis, and the stamp of the transform it was read from
    // (Transform::changed_at()).
    struct Sight {
        Vec3 position, forward;
        uint64_t stamp = 0;
    };
    struct Entry {
        GameObject* object = nullptr;
        Vec3 at;  // its position
        float distance = 0;
        bool within = false;  // closer than the range and inside the cone

    private:
        friend class TagSightQuery;
        Ref<GameObject> ref;
        const Transform* transform = nullptr;  // the object's, read without going through it
        uint32_t stamp_slot = 0;               // its transform's
        bool seen = false;
        uint64_t seen_at = 0;  // Transform::changes() when it was last worked out
        float range = 0, cone = 0;
    };

    // The objects of every tag of `tags`, in that order, each tag's in scene order. The scene is
    // searched on the first call of a frame; later calls of the same frame answer that list less
    // what was switched off, deleted or retagged since. An object found again keeps its answer.
    // While nothing a search finds has changed (GameObject::search_changes()), the last list is
    // the answer without a search.
    std::vector<Entry>& objects(const std::vector<std::string>& tags);

    // Brings e's answer up to date for `from`; `cone` is the least cosine to from.forward. An answer
    // holds while neither the object nor the sight has moved since and range and cone are the same,
    // and agrees to the bit with one worked out anew.
    static const Entry& look(Entry& e, const Sight& from, float range, float cone) {
        if (e.seen && Transform::changed_at(e.stamp_slot) <= e.seen_at && from.stamp <= e.seen_at && e.range == range &&
            e.cone == cone)
            return e;
        return look_again(e, from, range, cone);
    }

private:
    static const Entry& look_again(Entry& e, const Sight& from, float range, float cone);
    static constexpr size_t kLookAhead = 8;  // entries of last frame's list looked at for each object found
    std::vector<Entry> entries_;
    std::vector<Entry> previous_;  // last frame's list, while the new one is made
    std::vector<GameObject*> found_;
    uint64_t frame_ = ~uint64_t{0};
    std::vector<std::string> tags_;  // of the last search
    uint64_t searched_at_ = 0;       // GameObject::search_changes() at the last search
    bool searched_ = false;
};

}  // namespace engine
