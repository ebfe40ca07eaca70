// Copies of objects and templates.
#include <functional>
#include <unordered_map>

#include "engine/core/engine.h"

namespace engine {

namespace {
// Rewrites references in place and descends into lists, however deeply nested. An id that is not
// in the map stays as it is, so a copy goes on pointing at the same outside object as its source.
void remap(Value& v, const std::unordered_map<ObjectId, ObjectId>& map) {
    if (v.is<ObjRef>()) {
        auto it = map.find(v.as<ObjRef>().id);
        if (it != map.end()) v = Value(ObjRef{it->second});
    } else if (v.is<ValueList>()) {
        for (auto& e : std::get<ValueList>(v.v)) remap(e, map);
    }
}
}  // namespace

// Works in passes: build the whole tree, copy the fields, set the scene, link the parent, place
// the root, then activate.
GameObject& Engine::instantiate(GameObject& original, Transform* parent, const Vec3* position,
                                const Quat* rotation) {
    std::unordered_map<ObjectId, ObjectId> map;
    std::vector<std::pair<GameObject*, GameObject*>> pairs;
    // What the copies count as copies of: a copy's own origin, a template's whole tree, or any
    // other object itself.
    ObjectId origin = original.template_origin_ ? original.template_origin_
                      : original.is_template_   ? original.transform().root().game_object().id()
                                                : original.id();
    std::vector<ComponentSpec> comps;
    // Depth first: an object is built and recorded before its children, which take the new copy as
    // their parent. The shared comps list is refilled on each call and used up before the
    // recursion starts.
    std::function<GameObject*(GameObject&, GameObject*)> copy = [&](GameObject& src, GameObject* dst_parent) {
        ObjectSpec spec;
        spec.name = src.name;
        spec.tag = src.tag;
        spec.layer = src.layer;
        spec.active = src.active_self_;
        spec.template_origin = origin;
        spec.position = src.transform_->local_position_;
        spec.rotation = src.transform_->local_rotation_;
        spec.scale = src.transform_->local_scale_;
        comps.clear();
        // Component 0 is left out of the specs, yet the loop below expects the copy to have one,
        // so build_object has to supply it. The transform's local values travel in spec instead.
        for (size_t i = 1; i < src.components_.size(); ++i)
            comps.push_back({&src.components_[i]->class_info(), src.components_[i]->enabled_});
        GameObject* go = &build_object(spec, dst_parent ? dst_parent->transform_ : nullptr, comps);
        // Source and copy are matched by index, so this relies on build_object creating components
        // in the order of comps.
        for (size_t i = 0; i < src.components_.size(); ++i) map[src.components_[i]->id()] = go->components_[i]->id();
        map[src.id()] = go->id();
        pairs.emplace_back(&src, go);
        for (Transform* ch : src.transform_->children_) copy(ch->game_object(), go);
        return go;
    };
    GameObject* root = copy(original, nullptr);
    // Fields wait until the whole tree exists, because only then does the map hold every id. A
    // parent's field that refers to its child is remapped although the child was built later.
    for (auto& [src, dst] : pairs) {
        for (size_t i = 1; i < src->components_.size(); ++i) {
            Component* sc = src->components_[i].get();
            Component* dc = dst->components_[i].get();
            for (auto& f : sc->class_info().fields) {
                if (f.read_only) continue;
                guarded(dc, f.name, [&] {
                    Value v = f.get(*sc);
                    remap(v, map);
                    f.init(*dc, v);
                });
            }
            apply_presets(*dc);
        }
    }
    Scene* scene = parent ? parent->game_object().scene_ : scene_.get();
    if (!scene) {
        scene_ = std::make_unique<Scene>();
        scene = scene_.get();
    }
    std::function<void(GameObject&)> attach = [&](GameObject& g) {
        g.scene_ = scene;
        for (Transform* t : g.transform_->children_) attach(t->game_object());
    };
    attach(*root);
    if (parent) {
        root->transform_->parent_ = parent;
        parent->children_.push_back(root->transform_);
    } else {
        scene->roots.push_back(root);
    }
    // Placed after the parent link, so the setters work against the final parent. A null pointer
    // keeps the local value copied from the source.
    if (position) root->transform_->set_position(*position);
    if (rotation) root->transform_->set_rotation(*rotation);
    if (origin) journal().add(JournalKind::Spawn, original.transform().root().game_object().name, origin);
    // Comes last, when fields, scene and parent are all set.
    refresh_activation(*root);
    return *root;
}

}  // namespace engine
