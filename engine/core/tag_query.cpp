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
        previous_seen_.swap(seen_);
        previous_transforms_.swap(transforms_);
        entries_.clear();
        seen_.clear();
        transforms_.clear();
        size_t next = 0;
        for (GameObject* object : found_) {
            const ObjectId id = object->id();
            const size_t end = std::min(previous_.size(), next + kLookAhead);
            size_t i = next;
            while (i < end && previous_[i].ref.id() != id) ++i;
            if (i < end) {
                entries_.push_back(previous_[i]);
                entries_.back().object = object;
                seen_.push_back(previous_seen_[i]);
                transforms_.push_back(previous_transforms_[i]);
                next = i + 1;
            } else {
                Entry& e = entries_.emplace_back();
                e.object = object;
                e.ref = object;
                const Transform* t = &object->transform();
                seen_.push_back({.slot = t->stamp_slot()});
                transforms_.push_back(t);
            }
        }
        frame_ = frame;
        tags_ = tags;
        searched_at_ = changes;
        searched_ = true;
        return entries_;
    }
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        GameObject* object = entries_[i].ref.get();
        if (!object || !object->active_in_hierarchy()) continue;
        if (std::find(tags.begin(), tags.end(), object->tag) == tags.end()) continue;
        // A copy onto itself would read back the stores just made (a store-forwarding stall).
        if (kept != i) {
            entries_[kept] = entries_[i];
            seen_[kept] = seen_[i];
            transforms_[kept] = transforms_[i];
        }
        ++kept;
    }
    entries_.resize(kept);
    seen_.resize(kept);
    transforms_.resize(kept);
    return entries_;
}

// A pass with another range or cone than the last starts a new count of looks, so that no answer
// of the old one is kept. Once the count has gone round, every entry is marked as never looked at.
void TagSightQuery::use(float range, float cone) {
    if (looks_ != 0 && range == range_ && cone == cone_) return;
    range_ = range;
    cone_ = cone;
    if (++looks_ == 0) {
        for (Seen& s : seen_) s.looks = 0;
        for (Seen& s : previous_seen_) s.looks = 0;
        looks_ = 1;
    }
}

// The cosine is worked out only within range.
bool TagSightQuery::look_again(size_t i, const Sight& from) {
    const Vec3 at = transforms_[i]->position();
    Seen& s = seen_[i];
    Entry& e = entries_[i];
    e.at = at;
    const Vec3 to = at - from.position;
    e.distance = to.magnitude();
    e.within = e.distance < range_ && dot(to.normalized(), from.forward) >= cone_;
    s.at = Transform::changes();
    s.looks = looks_;
    s.within = e.within;
    return e.within;
}

}  // namespace engine
