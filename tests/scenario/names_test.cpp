// The names scenarios reach engine components and platform stand-ins by are reflected as written.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"

namespace {

// One row of the table: a class name and the field and operation names looked up on it. Empty
// lists check only that the class itself is found.
struct Names {
    const char* cls;
    std::vector<const char*> fields;
    std::vector<const char*> ops;
    bool in_this_build;  // false: its module may not be part of every build yet
};

// Looks up each row by its exact spelling, so renaming a reflected class, field or operation fails
// here with the name that no longer resolves.
TEST(ScenarioNames, FixedNamesAreReflected) {
    const Names table[] = {
        {"AudioSource", {"clip", "loop", "volume", "is_playing"}, {}, true},
        {"Animator", {}, {}, true},
        {"ParticleSystem", {}, {}, true},
        {"Camera", {"enabled"}, {}, true},
        {"Canvas", {"sorting_order"}, {}, true},
        {"Text", {"text"}, {}, true},
        {"Image", {"enabled", "sprite", "fill_amount", "color"}, {}, true},
        {"Button", {"enabled", "interactable"}, {}, true},
        {"PointerTrigger", {}, {}, true},
        {"VirtualJoystick", {"vertical_mode", "vertical_speed", "bound"}, {}, true},
        {"SpriteRenderer", {"color", "sprite"}, {}, true},
        {"Rigidbody", {"mass", "use_gravity", "is_kinematic", "velocity"}, {}, false},
        {"BoxCollider", {"enabled", "is_trigger"}, {}, false},
        {"SphereCollider", {"enabled", "is_trigger"}, {}, false},
        {"CapsuleCollider", {"enabled", "is_trigger"}, {}, false},
        {"CharacterController", {"enabled"}, {}, false},
        {"Collider2D", {"enabled"}, {}, false},
        {"CarPhysicsController", {"enabled", "canControl"}, {}, false},
        {"MotorbikeCamera", {}, {}, false},
        {"MotorbikePhysicsController", {"currentSpeed"}, {}, false},
        {"Minimap", {"target"}, {"setmapplayer_obj"}, false},
        {"MinimapCompass", {"target"}, {"setmapplayer_obj"}, false},
    };
    engine::Registry::get().seal();
    for (const Names& n : table) {
        const engine::ClassInfo* c = engine::Registry::get().find(n.cls);
        // An absent Rigidbody passes because its flag is false, while an absent Text fails. The
        // flag excuses only absence: once Rigidbody is found, its four fields must be there too.
        if (!c) {
            EXPECT_FALSE(n.in_this_build) << n.cls << " is not reflected";
            continue;
        }
        for (const char* f : n.fields) EXPECT_NE(c->field(f), nullptr) << n.cls << "." << f;
        for (const char* o : n.ops) EXPECT_NE(c->op(o), nullptr) << n.cls << "." << o;
    }
    // Enum values are reached by name as well, so their spelling is pinned along with the field's.
    const engine::FieldInfo* mode = engine::Registry::get().find("VirtualJoystick")->field("vertical_mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->type.enum_names, nullptr);
    // Vector equality also fixes count and order: {"lift", "forward"} or a third name would fail.
    EXPECT_EQ(*mode->type.enum_names, (std::vector<std::string>{"forward", "lift"}));
}

}  // namespace
