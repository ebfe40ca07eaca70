#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/random.h"
#include "engine/core/scene_files.h"

namespace engine {

namespace {
// The engine running on this thread: one engine per thread, any number of threads.
thread_local Engine* g_engine = nullptr;
// The engine a worker thread was bound to (WorkerBinding).
thread_local Engine* t_post_target = nullptr;

// Every engine of the process. A thread that runs none and is bound to none (a callback thread of
// a library) reaches the process's engine when there is exactly one, as it always could.
struct LiveEngines {
    std::mutex mutex;
    std::vector<Engine*> all;
};
LiveEngines& live_engines() {
    static LiveEngines l;
    return l;
}
void forget_engine(Engine* e) {
    LiveEngines& l = live_engines();
    std::lock_guard lock(l.mutex);
    std::erase(l.all, e);
}
Engine* thread_engine() {
    if (g_engine) return g_engine;
    if (t_post_target) return t_post_target;
    LiveEngines& l = live_engines();
    std::lock_guard lock(l.mutex);
    return l.all.size() == 1 ? l.all.front() : nullptr;
}

struct SubsystemEntry {
    std::string name;
    int order;
    SubsystemFactory factory;
};
std::vector<SubsystemEntry>& subsystem_factories() {
    static std::vector<SubsystemEntry> f;
    return f;
}

}  // namespace

SubsystemRegistrar::SubsystemRegistrar(const char* name, int order, SubsystemFactory factory) {
    subsystem_factories().push_back({name, order, std::move(factory)});
}

void post_to_main(std::function<void()> fn, double real_delay) {
    Engine* e = thread_engine();
    if (!e) throw std::logic_error("post_to_main: no engine runs on this thread or is bound to it");
    e->post(std::move(fn), real_delay);
}

WorkerBinding::WorkerBinding() : engine_(thread_engine()), journal_(&journal()) {}
WorkerBinding::Entered::Entered(const WorkerBinding& b) : previous_(t_post_target), journal_(*b.journal_) {
    t_post_target = b.engine_;
}
WorkerBinding::Entered::~Entered() { t_post_target = previous_; }

Engine* current_engine() { return thread_engine(); }
Engine& engine() {
    Engine* e = thread_engine();
    if (!e) throw std::logic_error("no engine is running");
    return *e;
}

GameObject* Scene::find_template(std::string_view n) const {
    for (size_t i = gone_templates; i < templates.size(); ++i)
        if (templates[i]->name == n) return templates[i];
    return nullptr;
}

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    if (g_engine) throw std::logic_error("an engine is already running on this thread");
    g_engine = this;
    static std::atomic<uint32_t> serials{0};
    engine_serial_ = ++serials;
    {
        std::lock_guard lock(live_engines().mutex);
        live_engines().all.push_back(this);
    }
    Registry::get().seal();
    Registry::get().reset_statics();
    size_t n = Registry::get().classes().size();
    for (auto& l : lists_) l.resize(n);
    random::seed(config_.seed);
    persistent_ = std::make_unique<Scene>();
    persistent_->name = "DontDestroyOnLoad";
    auto factories = subsystem_factories();
    std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
    try {
        for (auto& f : factories) {
            subsystems_.push_back(f.factory(*this));
            subsystem_names_.push_back(f.name);
        }
    } catch (...) {
        // A subsystem that cannot start (an unwritable data folder, say) leaves no engine behind.
        while (!subsystems_.empty()) subsystems_.pop_back();
        g_engine = nullptr;
        forget_engine(this);
        throw;
    }
}

Engine::~Engine() {
    unload_scene();
    if (persistent_) {
        auto roots = persistent_->roots;
        for (GameObject* go : roots) destroy_now(*go);
    }
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    while (!subsystems_.empty()) subsystems_.pop_back();
    g_engine = nullptr;
    forget_engine(this);
}

Subsystem* Engine::find_subsystem(std::string_view name) const {
    for (size_t i = 0; i < subsystems_.size(); ++i)
        if (subsystem_names_[i] == name) return subsystems_[i].get();
    return nullptr;
}

// The frame ---------------------------------------------------------------------------------------

void Engine::frame(double real_dt) {
    time_.frame++;
    journal().set_frame(time_.frame);
    time_.real_delta = static_cast<float>(real_dt);
    time_.real_time += real_dt;
    {
        std::lock_guard lock(posted_->mutex);
        posted_->clock = time_.real_time;
    }
    time_.delta = static_cast<float>(real_dt * time_.time_scale);
    time_.time += time_.delta;

    for (auto& s : subsystems_) s->on_frame_begin();
    apply_input();
    run_pending_starts();
    run_fixed_steps();
    dispatch(kUpdateList, &Component::update, "update");
    run_delayed_calls();
    resume_routines();
    dispatch(kLateList, &Component::late_update, "late_update");
    for (auto& s : subsystems_) s->on_gui_begin();
    dispatch(kGuiList, &Component::on_gui, "on_gui");
    resume_end_of_frame();
    run_destroys();
    run_scene_load();
}

void Engine::run_for(double seconds) {
    int frames = static_cast<int>(std::llround(seconds * config_.fps));
    for (int i = 0; i < frames; ++i) frame(1.0 / config_.fps);
}

void Engine::apply_input() {
    // Posted work first: it is what other threads reported before this frame.
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(posted_->mutex);
        auto& items = posted_->items;
        if (!items.empty()) {
            auto due = [&](auto& it) { return it.first <= time_.real_time + 1e-9; };
            for (auto& it : items)
                if (due(it)) ready.push_back(std::move(it.second));
            items.erase(std::remove_if(items.begin(), items.end(), [&](auto& it) { return !it.second; }),
                        items.end());
        }
    }
    for (auto& fn : ready) guarded(nullptr, "main-thread event", fn);
    if (!input_queue_.empty()) {
        input_now_.swap(input_queue_);
        for (auto& fn : input_now_) guarded(nullptr, "input", fn);
        input_now_.clear();
    }
    for (auto& s : subsystems_) s->on_input_applied();
}

void Engine::run_pending_starts() {
    // Starts can enable more behaviours, which start in this same frame.
    while (!pending_start_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pending_start_);
        for (Component* c : batch) {
            if (!c || c->dying_ || !c->live_ || c->started_) continue;
            c->started_ = true;
            set_dispatch(*c, true);
            if (c->class_->hooks & kStart) guarded(c, "start", [c] { c->start(); });
        }
        // The list keeps the batch's room: a scene's load fills it again with every behaviour.
        if (pending_start_.empty()) {
            batch.clear();
            pending_start_.swap(batch);
        }
    }
}

void Engine::run_fixed_steps() {
    if (time_.time_scale <= 0) return;
    time_.fixed_accumulator += time_.delta;
    float frame_delta = time_.delta;
    while (time_.fixed_accumulator >= Time::kFixedDelta - 1e-7) {
        time_.fixed_accumulator -= Time::kFixedDelta;
        time_.delta = Time::kFixedDelta;
        dispatch(kFixedList, &Component::fixed_update, "fixed_update");
        for (auto& s : subsystems_) s->on_fixed_step(Time::kFixedDelta);
    }
    time_.delta = frame_delta;
}

namespace {
constexpr size_t kDispatchAhead = 8;
}  // namespace

void Engine::dispatch(int list, void (Component::*hook)(), const char* member) {
    for (Bucket& b : lists_[list]) {
        // Index loop: the list may grow while it runs; new entries have not started yet.
        for (size_t i = 0; i < b.items.size(); ++i) {
            // Behaviours lie wherever they were made: ask for the one a few calls ahead now, so
            // that its first cache line is in when its turn comes.
            if (i + kDispatchAhead < b.items.size()) __builtin_prefetch(b.items[i + kDispatchAhead]);
            if (b.on[i]) {
                Component* c = b.items[i];
                try {
                    (c->*hook)();
                } catch (const std::exception& e) {
                    report_error(c, member, e.what());
                } catch (...) {
                    report_error(c, member, "unknown error");
                }
            }
        }
    }
}

void Engine::run_delayed_calls() {
    // A call that schedules another with delay 0 sees it run in this same phase.
    while (true) {
        due_calls_.clear();
        delayed_.take_due(time_.time, due_calls_);
        if (due_calls_.empty()) break;
        firing_calls_.clear();
        firing_calls_.swap(due_calls_);
        for (const DelayedCall& d : firing_calls_) {
            auto* c = static_cast<Component*>(Object::find(d.owner));
            if (!c) continue;
            guarded(c, d.op->name, [&] { d.op->invoke(c, {}); });
        }
        firing_calls_.clear();
    }
}

void Engine::resume_routines() {
    uint64_t frame = time_.frame;
    due_waits_.clear();
    game_waits_.take_due(time_.time, due_waits_);
    real_waits_.take_due(time_.real_time, due_waits_);
    for (const FrameWait& w : due_waits_) {
        if (w.frame == frame)
            next_frame_.push_back(w);  // a wait always lasts into the next frame
        else
            resume(w.id);
    }
    if (!next_frame_.empty()) {
        // Scratch lists are members so that a steady frame allocates nothing.
        scratch_waits_.clear();
        size_t keep = 0;
        for (auto& w : next_frame_) {
            if (w.frame < frame)
                scratch_waits_.push_back(w);
            else
                next_frame_[keep++] = w;
        }
        next_frame_.resize(keep);
        for (auto& w : scratch_waits_) resume(w.id);
    }
    if (!until_.empty()) {
        scratch_until_.clear();
        scratch_until_.swap(until_);
        for (auto& w : scratch_until_) {
            bool ready = false;
            if (w.frame < frame && routine(w.id)) {
                auto* rec = routine(w.id);
                auto* owner = static_cast<Component*>(Object::find(rec->owner));
                guarded(owner, rec->name, [&] { ready = w.cond(); });
            }
            if (ready)
                resume(w.id);
            else if (routine(w.id))
                until_.push_back(std::move(w));
        }
        scratch_until_.clear();
    }
}

void Engine::resume_end_of_frame() {
    if (end_of_frame_.empty()) return;
    scratch_waits_.clear();
    scratch_waits_.swap(end_of_frame_);
    for (auto& w : scratch_waits_) resume(w.id);
    scratch_waits_.clear();
}

void Engine::run_destroys() {
    due_destroys_.clear();
    delayed_destroys_.take_due(time_.time, due_destroys_);
    for (ObjectId id : due_destroys_)
        if (auto* go = find_game_object(id)) destroy(*go);
    // Destroys requested by on_destroy calls are carried out in this same phase.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        std::vector<ObjectId> comps;
        comps.swap(component_destroy_queue_);
        for (ObjectId id : comps)
            if (auto* c = dynamic_cast<Component*>(Object::find(id))) destroy_component_now(*c);
        std::vector<ObjectId> objs;
        objs.swap(destroy_queue_);
        for (ObjectId id : objs)
            if (auto* go = find_game_object(id)) destroy_now(*go);
    }
    for (int l = 0; l < 4; ++l)
        for (Bucket& b : lists_[l])
            if (b.has_holes) compact(b, l);
}

void Engine::run_scene_load() {
    if (pending_load_.empty()) return;
    std::string target;
    target.swap(pending_load_);
    guarded(nullptr, "scene load", [&] { load_now(target); });
}

// Lifecycle ---------------------------------------------------------------------------------------

void Engine::on_component_added(Component& c) {
    c.seq_ = next_seq_++;
    uint32_t hooks = c.class_->hooks;
    const uint32_t masks[4] = {kUpdate, kFixedUpdate, kLateUpdate, kOnGui};
    for (int l = 0; l < 4; ++l) {
        if (!(hooks & masks[l])) continue;
        auto& bucket = lists_[l][static_cast<size_t>(c.class_->order)];
        c.slots_[l] = static_cast<uint32_t>(bucket.items.size());
        bucket.items.push_back(&c);
        bucket.on.push_back(c.dispatch_);
    }
    apply_presets(c);
    GameObject& go = c.game_object();
    if (go.active_in_hierarchy_) {
        c.awoken_ = true;
        if (c.class_->hooks & kAwake) guarded(&c, "awake", [&] { c.awake(); });
        if (c.enabled_ && !c.dying_ && go.active_in_hierarchy_) become_live(c);
    }
}

void Engine::apply_presets(Component& c) {
    for (auto& p : presets_) {
        if (!c.class_->is_a(p.cls)) continue;
        if (const FieldInfo* f = c.class_->field(p.field)) guarded(&c, p.field, [&] { f->set(c, p.value); });
    }
}

void Engine::preset(std::string cls, std::string field, Value v) {
    presets_.push_back({std::move(cls), std::move(field), std::move(v)});
}

void Engine::refresh_activation(GameObject& go) {
    Transform* parent = go.transform().parent();
    bool parent_active = parent ? parent->game_object().active_in_hierarchy_ : go.scene_ != nullptr;
    activate_tree(go, parent_active);
}

void Engine::activate_tree(GameObject& go, bool parent_active) {
    bool now = parent_active && go.active_self_ && !go.is_template_ && go.scene_ && !go.destroy_queued_;
    if (now == go.active_in_hierarchy_) return;
    go.active_in_hierarchy_ = now;
    ++GameObject::activity_changes_;
    ObjectId id = go.id();
    // Callbacks may change the hierarchy: work on copies and re-check the object after each. The
    // copies go on stacks the engine keeps, each level above the one that called it (a callback
    // may come back here and grow them), and leave with their level.
    struct Level {
        std::vector<Component*>& comps;
        std::vector<ObjectId>& children;
        size_t comps_at, children_at;
        ~Level() {
            comps.resize(comps_at);
            children.resize(children_at);
        }
    } level{activation_comps_, activation_children_, activation_comps_.size(), activation_children_.size()};
    for (auto& c : go.components_) activation_comps_.push_back(c.get());
    const size_t comps_end = activation_comps_.size();
    if (now) {
        for (size_t i = level.comps_at; i < comps_end; ++i) {
            Component* c = activation_comps_[i];
            if (!Object::find(id) || !go.active_in_hierarchy_) return;
            if (c->dying_) continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                if (c->class_->hooks & kAwake) guarded(c, "awake", [c] { c->awake(); });
            }
            if (c->enabled_ && !c->live_ && go.active_in_hierarchy_) become_live(*c);
        }
    } else {
        for (size_t i = level.comps_at; i < comps_end; ++i)
            if (Component* c = activation_comps_[i]; c->live_) become_dead(*c);
    }
    for (Transform* t : go.transform_->children_) activation_children_.push_back(t->game_object().id());
    const size_t children_end = activation_children_.size();
    for (size_t i = level.children_at; i < children_end; ++i)
        if (auto* child = find_game_object(activation_children_[i]))
            activate_tree(*child, go.active_in_hierarchy_);
}

void Engine::component_enabled_changed(Component& c) {
    if (!c.go_ || !c.go_->active_in_hierarchy_ || !c.awoken_ || c.dying_) return;
    if (c.enabled_ && !c.live_)
        become_live(c);
    else if (!c.enabled_ && c.live_)
        become_dead(c);
}

void Engine::become_live(Component& c) {
    c.live_ = true;
    if (c.started_)
        set_dispatch(c, true);
    else
        pending_start_.push_back(&c);
    if (c.class_->hooks & kOnEnable) guarded(&c, "on_enable", [&] { c.on_enable(); });
}

void Engine::set_dispatch(Component& c, bool on) {
    c.dispatch_ = on;
    for (int l = 0; l < 4; ++l)
        if (c.slots_[l] != ~0u) lists_[l][static_cast<size_t>(c.class_->order)].on[c.slots_[l]] = on;
}

void Engine::become_dead(Component& c) {
    c.live_ = false;
    set_dispatch(c, false);
    if (c.class_->hooks & kOnDisable) guarded(&c, "on_disable", [&] { c.on_disable(); });
}

// Objects -----------------------------------------------------------------------------------------

GameObject& Engine::build_object(const ObjectSpec& spec, Transform* parent,
                                 std::span<const ComponentSpec> components) {
    auto* go = new GameObject();
    go->name = spec.name;
    go->tag = spec.tag;
    go->layer.init(spec.layer);
    go->active_self_ = spec.active;
    go->is_template_ = spec.is_template;
    go->template_origin_ = spec.template_origin;
    auto t = std::make_unique<Transform>();
    t->go_ = go;
    t->transform_ = t.get();
    if (!transform_class_) transform_class_ = Registry::get().find(typeid(Transform));
    t->class_ = transform_class_;
    t->seq_ = next_seq_++;
    t->awoken_ = true;
    t->local_position_ = spec.position;
    t->local_rotation_ = spec.rotation;
    t->local_scale_ = spec.scale;
    go->transform_ = t.get();
    go->components_.reserve(1 + components.size());
    go->components_.push_back(std::move(t));
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    }
    for (const ComponentSpec& c : components) go->add_component(*c.cls)->enabled_ = c.enabled;
    return *go;
}

GameObject& Engine::create_object(std::string name, Transform* parent) {
    Scene* scene = parent ? parent->game_object().scene_ : scene_.get();
    if (!scene) {
        // Nothing loaded yet: objects made by code live in an empty scene.
        scene_ = std::make_unique<Scene>();
        scene_->name = "";
        scene = scene_.get();
    }
    ObjectSpec spec;
    spec.name = std::move(name);
    GameObject& go = build_object(spec, parent, {});
    go.scene_ = scene;
    if (!parent) scene->roots.push_back(&go);
    refresh_activation(go);
    return go;
}

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> r;
    if (scene_) r.assign(scene_->roots.begin() + static_cast<ptrdiff_t>(scene_->gone_roots), scene_->roots.end());
    if (persistent_) r.insert(r.end(), persistent_->roots.begin(), persistent_->roots.end());
    return r;
}

void Engine::for_each_object(const std::function<void(GameObject&)>& fn, bool include_templates) const {
    std::function<void(GameObject&)> walk = [&](GameObject& go) {
        fn(go);
        auto children = go.transform().children();
        for (Transform* t : children) walk(t->game_object());
    };
    for (GameObject* r : roots()) walk(*r);
    if (include_templates && scene_)
        for (size_t i = scene_->gone_templates; i < scene_->templates.size(); ++i) walk(*scene_->templates[i]);
}

const std::vector<Engine::Placed>& Engine::scene_order() const {
    const uint64_t now = GameObject::hierarchy_changes();
    if (order_kept_ && order_at_ == now && order_scene_ == scene_.get() && order_persistent_ == persistent_.get())
        return order_;
    order_.clear();
    ++order_stamp_;
    const uint64_t stamp = (static_cast<uint64_t>(engine_serial_) << 40) | order_stamp_;
    order_listing_ = stamp;
    auto place = [this, stamp](auto& self, GameObject& go) -> void {
        const size_t at = order_.size();
        TagIndex::place(go, stamp, at);
        order_.push_back({&go, 0});
        for (Transform* t : go.transform().children()) self(self, t->game_object());
        order_[at].end = order_.size();
    };
    visit_roots([&](GameObject& r) { place(place, r); });
    order_kept_ = true;
    order_at_ = now;
    order_scene_ = scene_.get();
    order_persistent_ = persistent_.get();
    return order_;
}

// Active objects only, in scene order. "Untagged" is not indexed: its search walks the scene.
template <class F>
static void each_tagged(std::string_view tag, F&& fn) {
    const uint64_t key = Tag::key_of(tag);
    Engine& e = engine();
    const std::vector<Engine::Placed>& order = e.scene_order();
    if (key == Tag::kUntaggedKey) {
        for (size_t i = 0; i < order.size();) {
            GameObject* go = order[i].object;
            if (!go->active_in_hierarchy()) {
                i = order[i].end;
                continue;
            }
            if (go->tag.key() == key && go->tag == tag && !fn(go)) return;
            ++i;
        }
        return;
    }
    TagIndex::List* l = TagIndex::find(key);
    if (!l) return;
    const uint64_t stamp = e.order_listing();
    if (l->sorted_stamp != stamp) TagIndex::sort(*l, stamp);
    for (GameObject* go : l->objects) {
        if (!TagIndex::listed(*go, stamp)) break;  // the rest are outside the scene order
        if (go->active_in_hierarchy() && go->tag == tag && !fn(go)) return;
    }
}

void find_objects_with_tag(std::string_view tag, std::vector<GameObject*>& out) {
    each_tagged(tag, [&](GameObject* go) {
        out.push_back(go);
        return true;
    });
}

std::vector<GameObject*> find_objects_with_tag(std::string_view tag) {
    std::vector<GameObject*> out;
    find_objects_with_tag(tag, out);
    return out;
}

GameObject* find_with_tag(std::string_view tag) {
    GameObject* found = nullptr;
    each_tagged(tag, [&](GameObject* go) {
        found = go;
        return false;
    });
    return found;
}

void Engine::dont_destroy_on_load(GameObject& go) {
    GameObject& root = go.transform().root().game_object();
    if (root.scene_ == persistent_.get() || !root.scene_) return;
    auto& roots = root.scene_->roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &root), roots.end());
    persistent_->roots.push_back(&root);
    ++GameObject::hierarchy_changes_;
    std::function<void(GameObject&)> move = [&](GameObject& g) {
        g.scene_ = persistent_.get();
        for (Transform* t : g.transform().children()) move(t->game_object());
    };
    move(root);
}

void Engine::destroy(GameObject& go, float delay) {
    if (delay > 0) {
        delayed_destroys_.add(time_.time + delay, go.id());
        return;
    }
    if (go.destroy_queued_) return;
    go.destroy_queued_ = true;
    destroy_queue_.push_back(go.id());
}

void Engine::destroy(Component& c) {
    if (dynamic_cast<Transform*>(&c)) {
        log::error("A Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    if (c.destroy_queued_) return;
    c.destroy_queued_ = true;
    component_destroy_queue_.push_back(c.id());
}

void Engine::destroy_now(GameObject& go) {
    // on_disable for the whole tree first, then on_destroy, then the memory.
    std::vector<GameObject*> tree;
    auto collect = [&](auto& self, GameObject& g) -> void {
        tree.push_back(&g);
        for (Transform* t : g.transform().children()) self(self, t->game_object());
    };
    collect(collect, go);
    std::vector<ObjectId> ids;
    for (GameObject* g : tree) ids.push_back(g->id());
    for (ObjectId id : ids) {
        auto* g = find_game_object(id);
        if (!g) continue;
        if (g->active_in_hierarchy_) ++GameObject::activity_changes_;
        g->active_in_hierarchy_ = false;
        for (auto& c : g->components_) {
            c->dying_ = true;
            if (c->live_) become_dead(*c);
        }
    }
    for (ObjectId id : ids) {
        auto* g = find_game_object(id);
        if (!g) continue;
        for (auto& c : g->components_) {
            Component* cp = c.get();
            stop_routines(*cp);
            if (cp->awoken_ && (cp->class_->hooks & kOnDestroy)) guarded(cp, "on_destroy", [cp] { cp->on_destroy(); });
        }
    }
    if (!Object::find(ids[0])) return;
    Transform& t = go.transform();
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &t), sib.end());
        t.parent_ = nullptr;
    } else if (go.scene_) {
        Scene& s = *go.scene_;
        if (s.unloading && s.gone_roots < s.roots.size() && s.roots[s.gone_roots] == &go) {
            ++s.gone_roots;
        } else if (s.unloading && s.gone_templates < s.templates.size() && s.templates[s.gone_templates] == &go) {
            ++s.gone_templates;
        } else {
            s.roots.erase(std::remove(s.roots.begin() + static_cast<ptrdiff_t>(s.gone_roots), s.roots.end(), &go),
                          s.roots.end());
            s.templates.erase(std::remove(s.templates.begin() + static_cast<ptrdiff_t>(s.gone_templates),
                                          s.templates.end(), &go),
                              s.templates.end());
        }
    }
    delete_tree(&go);
}

void Engine::delete_tree(GameObject* go) {
    // Behaviours that never started may still wait for their start; they leave that list in one
    // pass for the whole tree (a pass per behaviour made unloading a scene that never ran a frame
    // quadratic in its size). Only an awoken behaviour can have become live and so be waiting.
    std::vector<Component*> own;
    std::vector<Component*>& unstarted = unstarted_sink_ ? *unstarted_sink_ : own;
    auto collect = [&](auto& self, GameObject& g) -> void {
        for (auto& c : g.components_)
            if (!c->started_ && c->awoken_) unstarted.push_back(c.get());
        for (Transform* t : g.transform().children_) self(self, t->game_object());
    };
    collect(collect, *go);
    if (!unstarted_sink_) drop_unstarted(own);
    delete_subtree(go);
}

void Engine::drop_unstarted(std::vector<Component*>& unstarted) {
    if (unstarted.empty() || pending_start_.empty()) return;
    std::sort(unstarted.begin(), unstarted.end());
    for (Component*& p : pending_start_)
        if (p && std::binary_search(unstarted.begin(), unstarted.end(), p)) p = nullptr;
}

void Engine::delete_subtree(GameObject* go) {
    for (Transform* t : go->transform().children_) {
        t->parent_ = nullptr;
        delete_subtree(&t->game_object());
    }
    go->transform_->children_.clear();
    for (auto& c : go->components_) {
        for (int l = 0; l < 4; ++l) {
            if (c->slots_[l] == ~0u) continue;
            Bucket& b = lists_[l][static_cast<size_t>(c->class_->order)];
            b.items[c->slots_[l]] = nullptr;
            b.on[c->slots_[l]] = 0;
            b.has_holes = true;
        }
    }
    // Components go before their object, in reverse order of adding.
    while (!go->components_.empty()) go->components_.pop_back();
    delete go;
}

void Engine::destroy_component_now(Component& c) {
    GameObject& go = c.game_object();
    c.dying_ = true;
    if (c.live_) become_dead(c);
    stop_routines(c);
    if (c.awoken_ && (c.class_->hooks & kOnDestroy)) guarded(&c, "on_destroy", [&] { c.on_destroy(); });
    for (int l = 0; l < 4; ++l) {
        if (c.slots_[l] == ~0u) continue;
        Bucket& b = lists_[l][static_cast<size_t>(c.class_->order)];
        b.items[c.slots_[l]] = nullptr;
        b.on[c.slots_[l]] = 0;
        b.has_holes = true;
    }
    if (!c.started_) std::replace(pending_start_.begin(), pending_start_.end(), &c, static_cast<Component*>(nullptr));
    auto& comps = go.components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; }), comps.end());
}

void Engine::compact(Bucket& b, int list) {
    size_t keep = 0;
    for (size_t i = 0; i < b.items.size(); ++i) {
        if (!b.items[i]) continue;
        b.items[keep] = b.items[i];
        b.on[keep] = b.on[i];
        b.items[keep]->slots_[list] = static_cast<uint32_t>(keep);
        ++keep;
    }
    b.items.resize(keep);
    b.on.resize(keep);
    b.has_holes = false;
}

// Errors and contacts -------------------------------------------------------------------------------

void Engine::report_error(const Component* c, std::string_view member, std::string_view message) {
    ++escaped_errors_;
    if (c)
        log::error(fmt::format("Error in {}.{} on {}: {}", c->class_name(), member, c->object_name(), message));
    else
        log::error(fmt::format("Error in {}: {}", member, message));
}

namespace {
// The object's components as they were when the call began, each called while it is still live: a
// callback may add or destroy components. The ids of a usual object fit on the stack.
template <class F>
void for_live_components(GameObject& to, F&& fn) {
    constexpr size_t kInline = 16;
    ObjectId inline_ids[kInline];
    std::vector<ObjectId> many;
    const auto& comps = to.components();
    const size_t n = comps.size();
    ObjectId* ids = inline_ids;
    if (n > kInline) {
        many.resize(n);
        ids = many.data();
    }
    for (size_t i = 0; i < n; ++i) ids[i] = comps[i]->id();
    for (size_t i = 0; i < n; ++i) {
        auto* c = static_cast<Component*>(Object::find(ids[i]));
        if (c && c->is_active_and_enabled()) fn(c);
    }
}
}  // namespace

void Engine::send_collision(GameObject& to, const Collision& col, bool trigger) {
    if (!to.active_in_hierarchy()) return;
    for_live_components(to, [&](Component* c) {
        if (trigger)
            guarded(c, "on_trigger_enter", [&] { c->on_trigger_enter(col); });
        else
            guarded(c, "on_collision_enter", [&] { c->on_collision_enter(col); });
    });
}

void Engine::send_collision_2d(GameObject& to, const Collision2D& col) {
    if (!to.active_in_hierarchy()) return;
    for_live_components(to, [&](Component* c) {
        guarded(c, "on_collision_enter_2d", [&] { c->on_collision_enter_2d(col); });
    });
}

void Engine::send_particle_collision(GameObject& to, GameObject& other) {
    if (!to.active_in_hierarchy()) return;
    ObjectId other_id = other.id();
    for_live_components(to, [&](Component* c) {
        auto* o = find_game_object(other_id);
        if (o) guarded(c, "on_particle_collision", [&] { c->on_particle_collision(*o); });
    });
}

void Engine::invoke_bound(const BoundCall& call) {
    // A class-level operation needs no behaviour on the target (CustomAnalytics' events).
    if (const ClassInfo* ci = Registry::get().find(call.cls)) {
        const OpInfo* op = ci->op(call.op, call.arg.is_none() ? 0 : 1);
        if (!op) op = ci->op(call.op);
        if (op && op->is_static) {
            guarded(nullptr, call.cls + "." + call.op, [&] {
                if (op->params.empty())
                    op->invoke(nullptr, {});
                else
                    op->invoke(nullptr, std::span<const Value>(&call.arg, 1));
            });
            return;
        }
    }
    GameObject* target = call.target.get();
    if (!target) {
        report_error(nullptr, "button call " + call.cls + "." + call.op, "its target object is missing");
        return;
    }
    Component* c = target->get_component(call.cls);
    if (!c) {
        report_error(nullptr, "button call " + call.cls + "." + call.op, target->name + " carries no " + call.cls);
        return;
    }
    const OpInfo* op = c->class_info().op(call.op, call.arg.is_none() ? 0 : 1);
    if (!op) op = c->class_info().op(call.op);
    if (!op) {
        report_error(c, call.op, "no such operation");
        return;
    }
    guarded(c, call.op, [&] {
        if (op->params.empty())
            op->invoke(c, {});
        else {
            Value arg = call.arg;
            op->invoke(c, std::span<const Value>(&arg, 1));
        }
    });
}

void TextEvent::invoke(const std::string& arg) {
    // The raise's own journal entry orders it against a scenario's mark.
    raised.push_back({journal().size(), arg});
    journal().add(JournalKind::Event, arg);
    auto copy = calls;
    for (auto& c : copy) {
        c.arg = Value(arg);
        engine().invoke_bound(c);
    }
}

void Engine::post(std::function<void()> fn, double real_delay) {
    std::lock_guard lock(posted_->mutex);
    posted_->items.emplace_back(posted_->clock + real_delay, std::move(fn));
}

// Delayed calls and routines ------------------------------------------------------------------------

void Engine::schedule_delayed(Component& c, std::string_view op, float delay) {
    const OpInfo* info = c.class_info().op(op, 0);
    if (!info || info->is_static) {
        log::error(fmt::format("Error in {}.invoke on {}: {} is not an operation without arguments of {}",
                               c.class_name(), c.object_name(), op, c.class_name()));
        return;
    }
    delayed_.add(time_.time + std::max(0.f, delay), DelayedCall{c.id(), info});
}

Engine::RoutineRec* Engine::routine(uint64_t id) {
    uint32_t slot = static_cast<uint32_t>(id);
    if (slot >= routines_.size()) return nullptr;
    RoutineRec& r = routines_[slot];
    return (r.id == id && r.handle) ? &r : nullptr;
}

size_t Engine::live_routines() const { return routines_.size() - free_routines_.size(); }

void Engine::start_routine(Component& owner, Routine r, const char* name) {
    Routine::Handle h = r.release();
    if (!h) return;
    uint32_t slot;
    if (!free_routines_.empty()) {
        slot = free_routines_.back();
        free_routines_.pop_back();
    } else {
        slot = static_cast<uint32_t>(routines_.size());
        routines_.emplace_back();
    }
    RoutineRec& rec = routines_[slot];
    uint64_t gen = (rec.id >> 32) + 1;
    rec.id = (gen << 32) | slot;
    rec.handle = h;
    rec.owner = owner.id();
    rec.name = name;
    rec.running = false;
    rec.cancelled = false;
    h.promise().id = rec.id;
    owner.routines_.push_back(rec.id);
    resume(rec.id);  // runs at once up to its first wait
}

void Engine::resume(uint64_t id) {
    RoutineRec* rec = routine(id);
    if (!rec || rec->running) return;
    auto* owner = static_cast<Component*>(Object::find(rec->owner));
    if (!owner) {
        free_routine(id);
        return;
    }
    Routine::Handle h = rec->handle;
    rec->running = true;
    guarded(owner, rec->name, [&] { h.resume(); });
    rec = routine(id);  // the table may have grown
    if (!rec) return;
    rec->running = false;
    if (h.done() || rec->cancelled) {
        if (h.done() && h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& e) {
                report_error(owner, rec->name, e.what());
            } catch (...) {
                report_error(owner, rec->name, "unknown error");
            }
        }
        free_routine(id);
    }
}

void Engine::free_routine(uint64_t id) {
    RoutineRec* rec = routine(id);
    if (!rec) return;
    if (auto* owner = static_cast<Component*>(Object::find(rec->owner))) {
        auto& v = owner->routines_;
        v.erase(std::remove(v.begin(), v.end(), id), v.end());
    }
    rec->handle.destroy();
    rec->handle = {};
    free_routines_.push_back(static_cast<uint32_t>(id));
}

void Engine::stop_routines(Component& owner) {
    auto ids = owner.routines_;
    for (uint64_t id : ids) {
        RoutineRec* rec = routine(id);
        if (!rec) continue;
        if (rec->running)
            rec->cancelled = true;  // destroyed once it suspends
        else
            free_routine(id);
    }
}

void Engine::schedule_routine(uint64_t id, WaitKind kind, double seconds, WaitCondition until) {
    FrameWait w{id, time_.frame};
    switch (kind) {
        case WaitKind::GameSeconds: game_waits_.add(time_.time + std::max(0.0, seconds), w); break;
        case WaitKind::RealSeconds: real_waits_.add(time_.real_time + std::max(0.0, seconds), w); break;
        case WaitKind::NextFrame: next_frame_.push_back(w); break;
        case WaitKind::EndOfFrame: end_of_frame_.push_back(w); break;
        case WaitKind::Until: until_.push_back(UntilWait{id, time_.frame, std::move(until)}); break;
    }
}

namespace detail {
void schedule_routine(uint64_t id, WaitKind kind, double seconds, WaitCondition until) {
    engine().schedule_routine(id, kind, seconds, std::move(until));
}
}  // namespace detail

// Scenes ------------------------------------------------------------------------------------------

const std::vector<std::string>& Engine::build_order() {
    if (!build_order_read_) {
        build_order_read_ = true;
        BuildOrder b = read_build_order(config_.scenes_dir);
        if (!b.error.empty()) log::error(fmt::format("{}/build.json: {}", config_.scenes_dir, b.error));
        build_order_ = std::move(b.scenes);
    }
    return build_order_;
}

void Engine::request_load(std::string name) { pending_load_ = std::move(name); }
void Engine::request_load(int build_index) { pending_load_ = "#" + std::to_string(build_index); }

void Engine::unload_scene() {
    if (!scene_) return;
    // The kept list, unless an unload is already using it; its room stays for the next unload.
    std::vector<Component*> own;
    std::vector<Component*>& unstarted = unstarted_sink_ ? own : unstarted_kept_;
    unstarted_sink_ = &unstarted;
    scene_->unloading = true;
    for (auto& s : subsystems_) s->on_scene_unloading();
    auto roots = scene_->roots;
    for (GameObject* go : roots)
        if (Object::find(go->id())) destroy_now(*go);
    auto tmpls = scene_->templates;
    for (GameObject* go : tmpls)
        if (Object::find(go->id())) destroy_now(*go);
    unstarted_sink_ = nullptr;
    drop_unstarted(unstarted);
    unstarted.clear();
    scene_.reset();
    for (auto& s : subsystems_) s->on_scene_unloaded();
}

namespace time {
float real_delta() { return engine().time().real_delta; }
}  // namespace time

uint64_t world_pose_hash(const Engine& e) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    e.for_each_object([&](GameObject& go) {
        const Transform::Pose p = go.transform().world_pose();
        for (float f : {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
                        p.rotation.w, p.scale.x, p.scale.y, p.scale.z})
            mix(f);
    });
    return h;
}

}  // namespace engine
