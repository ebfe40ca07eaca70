#include "engine/core/tag_query.h"

#include <algorithm>

#include "engine/core/runtime.h"

namespace engine {

// An object found again is looked for a few places on from where the last one found was, as the
// scene order seldom changes.
std::vector<TagSightQuery::Entry>& TagSightQuery::objects(const std::vector<std::string>& tags) {
    const uint64_t frame = time::frame_count();
    const uint64_t changes = GameObject::search_changes();
    if (searched_ && changes == searched_at_ && tags == tags_) {
        frame_ = frame;
        return entries_;
    }
    if (frame != frame_ || entries_.empty() || tags != tags_) {
        found_.clear();
        for (const std::string& tag : tags) find_objects_with_tag(tag, found_);
        previous_.swap(entries_);
        entries_.clear();
        size_t next = 0;
        for (GameObject* object : found_) {
            const ObjectId id = object->id();
            const size_t end = std::min(previous_.size(), next + kLookAhead);
            size_t i = next;
            while (i < end && previous_[i].ref.id() != id) ++i;
            if (i < end) {
                entries_.push_back(previous_[i]);
                entries_.back().object = object;
                next = i + 1;
            } else {
                Entry& e = entries_.emplace_back();
                e.object = object;
                e.ref = object;
                e.transform = &object->transform();
                e.stamp_slot = e.transform->stamp_slot();
            }
        }
        frame_ = frame;
        tags_ = tags;
        searched_at_ = changes;
        searched_ = true;
        return entries_;
    }
    size_t kept = 0;
    for (Entry& e : entries_) {
        GameObject* object = e.ref.get();
        if (!object || !object->active_in_hierarchy()) continue;
        if (std::find(tags.begin(), tags.end(), object->tag) == tags.end()) continue;
        // A copy onto itself would read back the stores just made (a store-forwarding stall).
        if (&entries_[kept] != &e) entries_[kept] = e;
        ++kept;
    }
    entries_.resize(kept);
    return entries_;
}

// The cosine is worked out only within range.
const TagSightQuery::Entry& TagSightQuery::look_again(Entry& e, const Sight& from, float range, float cone) {
    e.at = e.transform->position();
    const Vec3 to = e.at - from.position;
    e.distance = to.magnitude();
    e.within = e.distance < range && dot(to.normalized(), from.forward) >= cone;
    e.seen = true;
    e.seen_at = Transform::changes();
    e.range = range;
    e.cone = cone;
    return e;
}

}  // namespace engine
