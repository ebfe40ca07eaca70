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
    };

    // The objects of every tag of `tags`, in that order, each tag's in scene order. The scene is
    // searched on the first call of a frame; later calls of the same frame answer that list less
    // what was switched off, deleted or retagged since. An object found again keeps its answer.
    // While nothing a search finds has changed (GameObject::search_changes()), the last list is
    // the answer without a search.
    std::vector<Entry>& objects(const std::vector<std::string>& tags);

    // Brings the answers of the last list objects() gave up to date for `from`, `cone` being the
    // least cosine to from.forward, and hands each entry within to f, in the list's order. An
    // answer holds while neither the object nor the sight has moved since and range and cone are
    // those of the last pass, and agrees to the bit with one worked out anew. f must not ask this
    // query for its list.
    template <class F>
    void each_within(const Sight& from, float range, float cone, F&& f);

    // The same for the list's entry i alone (std::out_of_range past its end).
    const Entry& look(size_t i, const Sight& from, float range, float cone) {
        const Entry& e = entries_.at(i);
        use(range, cone);
        up_to_date(i, from);
        return e;
    }

private:
    // What a pass reads of each entry, kept beside the list: a pass over thousands of objects of
    // which few moved reads these and the transforms' stamps (Transform::changed_at(slot)), and
    // an entry itself only when it is within or must be looked at again.
    struct Seen {
        uint64_t at = 0;        // Transform::changes() when it was last worked out
        uint32_t slot = 0;      // of its transform's change stamp
        uint16_t looks = 0;     // looks_ when it was worked out; 0: never
        bool within = false;
    };
    void use(float range, float cone);
    // Whether s's answer, of the count of looks `looks`, still holds; `stamps` is the transforms'
    // table (Transform::stamp_table()).
    static bool holds(const Seen& s, uint16_t looks, const uint64_t* stamps, const Sight& from) {
        return s.looks == looks && stamps[s.slot] <= s.at && from.stamp <= s.at;
    }
    // Whether entry i is within, its answer brought up to date first.
    bool up_to_date(size_t i, const Sight& from) {
        const Seen& s = seen_[i];
        return holds(s, looks_, Transform::stamp_table(), from) ? s.within : look_again(i, from);
    }
    bool look_again(size_t i, const Sight& from);
    static constexpr size_t kLookAhead = 8;  // entries of last frame's list looked at for each object found
    std::vector<Entry> entries_;
    std::vector<Seen> seen_;
    // Each entry's object's transform, read without going through the object or the entry: an
    // entry looked at again is reached from this list of pointers alone, and its transform asked
    // for before the entry itself is read.
    std::vector<const Transform*> transforms_;
    std::vector<const Transform*> previous_transforms_;
    std::vector<Entry> previous_;  // last frame's list, while the new one is made
    std::vector<Seen> previous_seen_;
    std::vector<GameObject*> found_;
    uint64_t frame_ = ~uint64_t{0};
    std::vector<std::string> tags_;  // of the last search
    uint64_t searched_at_ = 0;       // GameObject::search_changes() at the last search
    bool searched_ = false;
    // The range and cone of the last pass; answers worked out for others are not kept.
    float range_ = 0, cone_ = 0;
    uint16_t looks_ = 0;
};

// The loop keeps its own copies of what it reads every turn, which f could otherwise change for
// all the compiler knows; f may make transforms, so the stamps' table is read again after it.
template <class F>
void TagSightQuery::each_within(const Sight& from, float range, float cone, F&& f) {
    use(range, cone);
    const size_t n = seen_.size();
    const uint16_t looks = looks_;
    const uint64_t* stamps = Transform::stamp_table();
    for (size_t i = 0; i < n; ++i) {
        const Seen& s = seen_[i];
        if (holds(s, looks, stamps, from) ? s.within : look_again(i, from)) {
            f(entries_[i]);
            stamps = Transform::stamp_table();
        }
    }
}

}  // namespace engine
