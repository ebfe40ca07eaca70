#include "game/combat/Women.h"

#include "engine/physics/physics.h"

namespace game {

// Spawned copies keep their template's exact name, so a template named "Bullet" matches.
void Women::on_collision_enter(const engine::Collision& collision) {
    engine::log::debug("Collision!");
    if (!collision.other || collision.other->name != "Bullet") return;
    engine::GameObject* body_object = collision.other_body ? collision.other_body : collision.other;
    auto* body = body_object->get_component<engine::Rigidbody>();
    if (!body) throw engine::MissingReferenceError("the striking \"Bullet\" has no Rigidbody");
    body->add_force({0, forceApplied, 0});
}

RS_REFLECT(Women) { r.field("forceApplied", &Women::forceApplied); }

}  // namespace game
