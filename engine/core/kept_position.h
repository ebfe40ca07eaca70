// The world position of one object at a time, kept between reads. What a behaviour walking to a
// waypoint asks every frame of an object that seldom moves: reading it through the reference
// costs a chain of cache misses (the reference's slot, the object, its transform), while the kept
// answer costs a look at the transform's stamp in the stamps' table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class KeptPosition {
public:
    // object->transform().position(), to the bit, and failing as that does for a reference to
    // nothing. The kept position is the answer while `object` refers to the object last read, no
    // object was made or deleted since (GameObject::hierarchy_changes(), which also covers a new
    // parent) and its transform's stamp is no later than the read (a change to it, or to one
    // above it, stamps it).
    Vec3 of(const Ref<GameObject>& object) {
        // A deletion is ruled out before the stamp is read: the slot is the transform's only while
        // it lives.
        if (id_ != 0 && object.id() == id_ && GameObject::hierarchy_changes() == hierarchy_at_ &&
            Transform::changed_at(slot_) <= read_at_)
            return position_;
        const Transform& t = object->transform();
        position_ = t.position();
        id_ = object.id();
        slot_ = t.stamp_slot();
        read_at_ = Transform::changes();
        hierarchy_at_ = GameObject::hierarchy_changes();
        ++reads_;
        return position_;
    }

    // How many times of() read the object (tests).
    size_t reads() const { return reads_; }

private:
    ObjectId id_ = 0;  // none read yet
    uint64_t hierarchy_at_ = 0;
    uint64_t read_at_ = 0;
    uint32_t slot_ = 0;
    Vec3 position_;
    size_t reads_ = 0;
};

}  // namespace engine
