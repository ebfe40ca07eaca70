#include "engine/core/scene_loader.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_files.h"
#include "engine/core/text.h"

namespace engine {

using nlohmann::json;

namespace {
std::vector<std::string> summarised(std::vector<std::string> p) {
    std::vector<std::string> out;
    std::vector<size_t> counts;
    std::unordered_map<std::string, size_t> seen;
    for (auto& line : p) {
        auto [it, fresh] = seen.try_emplace(line, out.size());
        if (fresh) {
            out.push_back(std::move(line));
            counts.push_back(1);
        } else {
            ++counts[it->second];
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (counts[i] > 1) out[i] += " (" + std::to_string(counts[i]) + " times)";
    if (out.size() > kMaxSceneProblems) {
        const size_t more = out.size() - kMaxSceneProblems;
        out.resize(kMaxSceneProblems);
        out.push_back("and " + std::to_string(more) + " more problems");
    }
    return out;
}
}  // namespace

SceneLoadError::SceneLoadError(std::vector<std::string> p)
    : std::runtime_error(p.empty() ? "scene load failed" : p.front()), problems(summarised(std::move(p))) {}

namespace {

using Tree = SceneTree;

// What `o.value(key, json::array())` iterates, without the copy: the member, or an empty value.
// Like value(), it throws a type error when `o` is not an object.
const json& member(const json& o, const char* key) {
    static const json none;  // null: iterates as nothing
    if (!o.is_object()) (void)o.value(key, json());
    auto it = o.find(key);
    return it == o.end() ? none : *it;
}

// The keys a patch may set on an object that another file made.
constexpr std::array<const char*, 6> kPatchKeys = {"active", "tag", "layer", "position", "rotation", "scale"};
enum PatchKey : size_t { kActive, kTag, kLayer, kPosition, kRotation, kScale };

// How long a field's converted value holds: a value that names no object, component or asset
// converts the same on every load; one that names assets, as long as the asset tables are not
// cleared; one that names objects, only for the objects of one build.
enum class Holds { Always, WhileAssetsKept, OneBuild };
Holds holds(const TypeDesc& t) {
    switch (t.kind) {
        case TypeKind::Object:
        case TypeKind::Component:
        case TypeKind::Call:
            return Holds::OneBuild;
        case TypeKind::Asset:
            return Holds::WhileAssetsKept;
        case TypeKind::Array:
            return holds(*t.elem);
        default:
            return Holds::Always;
    }
}

// A component entry as the check found it: its class and the fields it sets, looked up once.
struct Plan {
    struct Field {
        const FieldInfo* info;
        const json* spec;
        Holds holds = Holds::OneBuild;
        std::optional<Value> fixed;  // the converted value, while it holds
        uint64_t assets = 0;         // assets::generation() when it was converted
        const Value* kept() const {
            if (!fixed || (holds == Holds::WhileAssetsKept && assets != assets::generation())) return nullptr;
            return &*fixed;
        }
        void keep(Value v) {
            fixed = std::move(v);
            assets = assets::generation();
        }
    };
    const json* spec = nullptr;
    const ClassInfo* cls = nullptr;
    std::vector<Field> fields;
};

// A scene file with its includes expanded, before anything is built. Nodes point into the parsed
// files, which their description keeps alive.
struct Node {
    const json* spec = nullptr;  // the entry itself; its "children" are `children`
    std::string file;            // the file of the entry, for messages
    std::string name;
    std::string path;            // for messages
    std::vector<std::string> classes;
    std::vector<const json*> patched;                   // components added by patches, in order
    std::array<const json*, kPatchKeys.size()> set{};  // keys set by patches, the last one winning
    std::vector<Plan> plans;                            // one per component, made by the check
    std::vector<Node> children;
    // What the first build of the checked node read from its entry, kept for the next builds.
    struct Made {
        std::string tag = "Untagged";
        int layer = 0;
        bool active = true;
        Vec3 position{};
        Quat rotation{};
        Vec3 scale = Vec3::one();
        std::vector<uint8_t> enabled;  // one per plan (bytes: read per object at every build)
    };
    std::optional<Made> made;
    GameObject* built = nullptr;
    int level = 1;  // 1 for a top-level object or template

    const json* key(PatchKey k) const {
        if (set[k]) return set[k];
        auto it = spec->find(kPatchKeys[k]);
        return it == spec->end() ? nullptr : &*it;
    }
    // The entry's own components, then those patches added.
    template <class F>
    void each_component(F&& f) const {
        for (const json& c : member(*spec, "components")) f(c);
        for (const json* c : patched) f(*c);
    }
    void add_patched(const json& c) {
        auto own = spec->find("components");
        if (own != spec->end() && !own->is_array() && !own->is_null()) {
            json probe = *own;
            probe.push_back(c);  // throws the type error that adding to such a value gives
        }
        patched.push_back(&c);
        classes.push_back(c.value("type", ""));
    }
};

struct Desc {
    std::string file;
    // Every file read for it, in the order read, each included file once per include: the full
    // name and the parsed tree.
    std::vector<std::pair<std::string, const json*>> reads;
    std::vector<Node> roots;
    std::vector<Node> templates;
    std::vector<Tree> trees;
    // The first node of each name of a long level (a city's thousands of roots), made at the first
    // path look-up into that level, once the tree is complete; a search along the level for each
    // path made loads quadratic in the number of objects that name others.
    mutable std::unordered_map<const std::vector<Node>*, std::unordered_map<std::string_view, const Node*>> by_name;
};

class Builder {
public:
    Builder(std::string dir, std::vector<std::string>& problems) : dir_(std::move(dir)), problems_(problems) {}

    Desc read(const std::string& file) {
        Desc d;
        d.file = file;
        read_file(file, d.roots, d.templates, 0, 1);
        // Patches add components and children to objects that another file made.
        // By index: a file that a patch's children include brings its own patches, applied in turn.
        for (size_t i = 0; i < patches_.size() && !stopped_; ++i) {
            const std::string pfile = patches_[i].file;
            const json& patch = *patches_[i].spec;
            const int depth = patches_[i].depth;
            std::string path = patch.value("path", "");
            auto target_node = [&] {
                Node* t = find(d.roots, path);
                return t ? t : find(d.templates, path);
            };
            Node* target = target_node();
            if (!target) {
                problem(pfile, path, "patch target not found");
                continue;
            }
            for (auto& c : member(patch, "components")) target->add_patched(c);
            // An included file may add templates, which can move a template target: the new
            // children are read aside and the target found again.
            const std::string target_path = target->path;
            std::vector<Node> added;
            const int level = target->level + 1;
            for (auto& c : member(patch, "children"))
                read_node(pfile, c, target_path, added, d.templates, depth, level);
            if (!added.empty()) {
                target = target_node();
                for (auto& n : added) target->children.push_back(std::move(n));
            }
            for (size_t k = 0; k < kPatchKeys.size(); ++k)
                if (auto it = patch.find(kPatchKeys[k]); it != patch.end()) target->set[k] = &*it;
        }
        d.trees = std::move(trees_);
        d.reads = std::move(reads_);
        return d;
    }

private:
    void problem(const std::string& file, const std::string& where, const std::string& what) {
        problems_.push_back(printable(file + ": " + (where.empty() ? "" : where + ": ") + what));
    }
    // A limit is reached: one problem, and nothing more is read.
    void stop(const std::string& file, const std::string& what) {
        if (!stopped_) problem(file, "", what);
        stopped_ = true;
    }

    // Names are relative to the scenes folder and stay inside it; the text's own names are
    // checked, so that a NUL cannot cut one short.
    static const char* bad_file_name(const std::string& file) {
        if (file.find('\0') != std::string::npos) return "the file name holds a NUL byte";
        const std::filesystem::path p(file);
        if (p.empty() || p.is_absolute() || p.has_root_name()) return "names a file outside the scenes folder";
        int level = 0;
        for (const auto& part : p) {
            if (part == "..") --level;
            else if (part != "." && !part.empty()) ++level;
            if (level < 0) return "names a file outside the scenes folder";
        }
        return nullptr;
    }

    void read_file(const std::string& file, std::vector<Node>& roots, std::vector<Node>& templates, int depth,
                   int level) {
        if (stopped_) return;
        if (depth > 8) {
            problem(file, "", "includes nest too deeply");
            return;
        }
        if (const char* why = bad_file_name(file)) {
            problem(file, "", why);
            return;
        }
        std::string full = dir_ + "/" + file;
        std::optional<std::string> text = read_text(full);
        if (!text) {
            problem(file, "", "cannot be read");
            return;
        }
        bytes_ += text->size();
        if (bytes_ > kMaxSceneBytes) {
            stop(file, "the scene's files, each include counted, come to more than " +
                           std::to_string(kMaxSceneBytes) + " bytes");
            return;
        }
        Tree tree;
        try {
            tree = parse_scene_file(full, std::move(*text));
        } catch (const json::parse_error& e) {
            problem(file, "", std::string("bad JSON: ") + e.what());
            return;
        }
        trees_.push_back(tree);
        reads_.push_back({full, tree.get()});
        const json& j = *tree;
        if (!j.is_object()) {
            problem(file, "", "bad JSON: the top level must be an object");
            return;
        }
        for (auto& o : member(j, "objects")) read_node(file, o, "", roots, templates, depth, level);
        for (auto& o : member(j, "templates")) read_node(file, o, "", templates, templates, depth, 1);
        for (auto& p : member(j, "patches")) {
            if (!p.is_object() || (p.contains("path") && !p["path"].is_string())) {
                problem(file, "", "patches: wrong type: each entry must be {\"path\": \"a/b\", ...}");
                continue;
            }
            if (lists_well_typed(file, p.value("path", ""), p)) patches_.push_back({file, &p, depth});
        }
    }

    // The "components" and "children" of an object entry or a patch: arrays, each component entry
    // {"type": "Class", ...}. Says what is wrong and answers false otherwise.
    bool lists_well_typed(const std::string& file, const std::string& where, const json& o) {
        bool ok = true;
        for (const char* key : {"components", "children"})
            if (const auto list = o.find(key); list != o.end() && !list->is_array()) {
                problem(file, where, std::string(key) + ": wrong type: expected an array");
                ok = false;
            }
        if (!ok) return false;
        for (auto& c : member(o, "components"))
            if (!c.is_object() || (c.contains("type") && !c["type"].is_string())) {
                problem(file, where, "components: wrong type: each entry must be {\"type\": \"Class\", ...}");
                return false;
            }
        return true;
    }

    static Node* find(std::vector<Node>& level, std::string_view path) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        for (auto& n : level)
            if (n.name == head) return slash == std::string_view::npos ? &n : find(n.children, path.substr(slash + 1));
        return nullptr;
    }

    void read_node(const std::string& file, const json& o, const std::string& parent_path, std::vector<Node>& out,
                   std::vector<Node>& templates, int depth, int level) {
        if (stopped_) return;
        if (level > kMaxSceneDepth) {
            stop(file, "objects nest deeper than " + std::to_string(kMaxSceneDepth) + " levels");
            return;
        }
        if (!o.is_object()) {
            problem(file, parent_path, "bad JSON: an object entry must be a JSON object");
            return;
        }
        if (auto inc = o.find("include"); inc != o.end()) {
            if (!inc->is_string()) {
                problem(file, parent_path, "include: wrong type: expected a file name");
                return;
            }
            std::vector<Node> tmp_roots;
            read_file(inc->get<std::string>(), tmp_roots, templates, depth + 1, level);
            for (auto& n : tmp_roots) {
                rebase(n, parent_path);
                out.push_back(std::move(n));
            }
            return;
        }
        if (++objects_ > kMaxSceneObjects) {
            stop(file, "the scene expands to more than " + std::to_string(kMaxSceneObjects) +
                           " objects, each include counted");
            return;
        }
        Node n;
        n.spec = &o;
        n.file = file;
        n.level = level;
        // Wrong types are problems like any other, found before anything is built: a type error
        // thrown while building would leave the objects built so far behind.
        const auto name = o.find("name");
        if (name != o.end() && !name->is_string()) {
            problem(file, parent_path, "name: wrong type: expected a string");
            return;
        }
        n.name = name == o.end() ? "" : name->get<std::string>();
        n.path = parent_path.empty() ? n.name : parent_path + "/" + n.name;
        if (n.name.empty()) problem(file, n.path, "an object needs a name");
        if (!lists_well_typed(file, n.path, o)) return;
        for (auto& c : member(o, "components")) n.classes.push_back(c.value("type", ""));
        for (auto& c : member(o, "children")) read_node(file, c, n.path, n.children, templates, depth, level + 1);
        out.push_back(std::move(n));
    }

    static void rebase(Node& n, const std::string& parent_path) {
        n.path = parent_path.empty() ? n.name : parent_path + "/" + n.name;
        for (auto& c : n.children) rebase(c, n.path);
    }

    std::string dir_;
    std::vector<std::string>& problems_;
    struct Patch {
        std::string file;
        const json* spec;
        int depth;  // of the file it came from: what its children include nests below that
    };
    std::vector<Patch> patches_;
    std::vector<Tree> trees_;
    std::vector<std::pair<std::string, const json*>> reads_;
    size_t objects_ = 0;
    size_t bytes_ = 0;
    bool stopped_ = false;
};

const Node* walk(const Desc& d, const std::vector<Node>& level, std::string_view path) {
    constexpr size_t kIndexedFrom = 32;
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const Node* found = nullptr;
    if (level.size() >= kIndexedFrom) {
        auto [it, fresh] = d.by_name.try_emplace(&level);
        if (fresh)
            for (const Node& n : level) it->second.try_emplace(n.name, &n);
        auto f = it->second.find(head);
        if (f != it->second.end()) found = f->second;
    } else {
        for (const Node& n : level)
            if (n.name == head) {
                found = &n;
                break;
            }
    }
    if (!found) return nullptr;
    return slash == std::string_view::npos ? found : walk(d, found->children, path.substr(slash + 1));
}

// Scene paths first, then template names.
const Node* find_node(const Desc& d, std::string_view path) {
    if (const Node* n = walk(d, d.roots, path)) return n;
    return walk(d, d.templates, path);
}

bool node_has(const Node& n, const TypeDesc& type) {
    if (type.kind != TypeKind::Component) return true;
    const ClassInfo* want = type.ref_class();
    if (!want) return false;
    if (want->name == "Transform") return true;
    for (auto& cls : n.classes) {
        const ClassInfo* c = Registry::get().find(cls);
        if (c && c->is_a(want->name)) return true;
    }
    return false;
}

// Checks `n` (a node of `d`) and its subtree, and notes what each component entry resolves to.
void check_node(const Desc& d, Node& n, std::vector<std::string>& problems) {
    const std::string& file = n.file;
    auto where = [&](const std::string& comp, const std::string& field) {
        std::string s = file + ": " + n.path;
        if (!comp.empty()) s += ": " + comp;
        if (!field.empty()) s += ": " + field;
        return s + ": ";
    };
    for (PatchKey k : {kPosition, kRotation, kScale}) {
        const json* v = n.key(k);
        if (!v) continue;
        if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() ||
            !(*v)[2].is_number())
            problems.push_back(where("", kPatchKeys[k]) + "wrong type: expected [x, y, z]");
    }
    if (const json* v = n.key(kTag); v && !v->is_string())
        problems.push_back(where("", "tag") + "wrong type: expected a string");
    if (const json* v = n.key(kActive); v && !v->is_boolean())
        problems.push_back(where("", "active") + "wrong type: expected true or false");
    if (const json* v = n.key(kLayer);
        v && (!v->is_number_integer() || v->get<int>() < 0 || v->get<int>() > 31))
        problems.push_back(where("", "layer") + "wrong type: expected an integer 0..31");
    PathResolver resolve = [&](const std::string& path, const TypeDesc& type) -> std::optional<ObjRef> {
        const Node* t = find_node(d, path);
        if (!t || !node_has(*t, type)) return std::nullopt;
        return ObjRef{1};
    };
    n.plans.clear();
    n.each_component([&](const json& c) {
        Plan& plan = n.plans.emplace_back();
        plan.spec = &c;
        std::string type = c.value("type", "");
        const ClassInfo* ci = Registry::get().find(type);
        if (!ci) {
            problems.push_back(where(type, "") + "unknown class \"" + type + "\"");
            return;
        }
        if (!ci->create) {
            problems.push_back(where(type, "") + "class \"" + type + "\" cannot be added by a scene");
            return;
        }
        plan.cls = ci;
        if (auto en = c.find("enabled"); en != c.end() && !en->is_boolean())
            problems.push_back(where(type, "enabled") + "wrong type: expected true or false");
        for (auto& [fname, fval] : member(c, "fields").items()) {
            const FieldInfo* f = ci->field(fname);
            if (!f) {
                problems.push_back(where(type, fname) + "unknown field");
                continue;
            }
            Plan::Field& field = plan.fields.emplace_back();
            field.info = f;
            field.spec = &fval;
            field.holds = holds(f->type);
            try {
                Value v = json_to_value(fval, f->type, resolve);
                if (field.holds != Holds::OneBuild) field.keep(std::move(v));
            } catch (const std::exception& e) {
                std::string msg = e.what();
                problems.push_back(where(type, fname) + (msg.rfind("unresolved", 0) == 0 ? "" : "wrong type: ") + msg);
            }
        }
    });
    for (auto& ch : n.children) check_node(d, ch, problems);
}

// The last scene file an engine read and checked. Reading and checking depend on nothing but the
// bytes of the files read and the registered classes, so a load that reads the very same trees
// again, with no class registered since, builds from the kept description.
struct KeptLoad {
    std::string dir, file;
    size_t classes = 0;
    std::shared_ptr<Desc> desc;

    // Reads every file again, as a load does (the parse cache answers the same tree for the same
    // bytes); false at the first that is gone or holds other bytes.
    bool still_read() const {
        for (const auto& [full, tree] : desc->reads) {
            std::optional<std::string> text = read_text(full);
            if (!text) return false;
            try {
                if (parse_scene_file(full, std::move(*text)).get() != tree) return false;
            } catch (const std::exception&) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

class SceneLoader {
public:
    SceneLoader(Engine& e, const std::string& dir) : e_(e), dir_(dir) {}

    // Deletes what build() put into a scene that was never made the engine's (a check's scene).
    void discard(Scene& scene) {
        for (GameObject* go : scene.roots) e_.delete_tree(go);
        for (GameObject* go : scene.templates) e_.delete_tree(go);
        scene.roots.clear();
        scene.templates.clear();
    }

    // Reads and checks; throws SceneLoadError with every problem found.
    Desc read_and_check(const std::string& file) {
        std::vector<std::string> problems;
        Builder b(dir_, problems);
        Desc d = b.read(file);
        if (problems.empty()) {
            for (auto& n : d.roots) check_node(d, n, problems);
            for (auto& n : d.templates) check_node(d, n, problems);
        }
        if (!problems.empty()) throw SceneLoadError(std::move(problems));
        return d;
    }

    // Like read_and_check(), but from `kept` when that still holds for `file`; a new description is
    // kept there in turn.
    std::shared_ptr<Desc> read_and_check(const std::string& file, std::shared_ptr<void>& kept) {
        const size_t classes = Registry::get().classes().size();
        if (auto* k = static_cast<KeptLoad*>(kept.get());
            k && k->dir == dir_ && k->file == file && k->classes == classes && k->still_read())
            return k->desc;
        kept.reset();
        auto d = std::make_shared<Desc>(read_and_check(file));
        auto k = std::make_shared<KeptLoad>();
        k->dir = dir_;
        k->file = file;
        k->classes = classes;
        k->desc = d;
        kept = std::move(k);
        return d;
    }

    // Builds the checked description into `scene`; objects are inactive until activate().
    void build(Desc& d, Scene& scene) {
        for (auto& n : d.roots) make(n, nullptr, false);
        for (auto& n : d.templates) make(n, nullptr, true);
        PathResolver resolve = [&](const std::string& path, const TypeDesc& type) -> std::optional<ObjRef> {
            Node* n = const_cast<Node*>(find_node(d, path));
            if (!n || !n->built) return std::nullopt;
            if (type.kind == TypeKind::Object) return ObjRef{n->built->id()};
            Component* c = detail::component_of(n->built->id(), type.ref_type);
            if (!c) return std::nullopt;
            return ObjRef{c->id()};
        };
        std::vector<std::string> problems;
        for (auto& n : d.roots) fill(n, resolve, problems, d.file);
        for (auto& n : d.templates) fill(n, resolve, problems, d.file);
        for (auto& n : d.roots) validate(n, problems, d.file);
        if (!problems.empty()) {
            for (auto& n : d.roots) e_.delete_tree(n.built);
            for (auto& n : d.templates) e_.delete_tree(n.built);
            throw SceneLoadError(std::move(problems));
        }
        scene.roots.reserve(scene.roots.size() + d.roots.size());
        for (auto& n : d.roots) {
            attach(*n.built, &scene);
            scene.roots.push_back(n.built);
        }
        for (auto& n : d.templates) {
            attach(*n.built, &scene);
            scene.templates.push_back(n.built);
        }
    }

private:
    void make(Node& n, GameObject* parent, bool is_template) {
        if (!n.made) {
            Node::Made m;
            // What value(key, default) gives: a value of another type throws its type error.
            if (const json* tag = n.key(kTag)) m.tag = tag->get<std::string>();
            if (const json* layer = n.key(kLayer)) m.layer = layer->get<int>();
            if (const json* active = n.key(kActive)) m.active = active->get<bool>();
            auto vec = [&](PatchKey key, Vec3 def) {
                const json* v = n.key(key);
                if (!v) return def;
                return Vec3{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
            };
            m.position = vec(kPosition, {});
            m.rotation = Quat::euler(vec(kRotation, {}));
            m.scale = vec(kScale, Vec3::one());
            m.enabled.reserve(n.plans.size());
            for (const Plan& plan : n.plans) m.enabled.push_back(plan.spec->value("enabled", true));
            n.made = std::move(m);
        }
        const Node::Made& m = *n.made;
        Engine::ObjectSpec spec;
        spec.name = n.name;
        spec.tag = m.tag;
        spec.layer = m.layer;
        spec.active = m.active;
        spec.is_template = is_template;
        spec.position = m.position;
        spec.rotation = m.rotation;
        spec.scale = m.scale;
        comps_.clear();
        for (size_t i = 0; i < n.plans.size(); ++i) comps_.push_back({n.plans[i].cls, m.enabled[i] != 0});
        GameObject* go = &e_.build_object(spec, parent ? parent->transform_ : nullptr, comps_);
        n.built = go;
        for (auto& ch : n.children) make(ch, go, is_template);
    }

    void fill(Node& n, const PathResolver& resolve, std::vector<std::string>& problems, const std::string& file) {
        size_t index = 1;  // component 0 is the transform
        for (Plan& plan : n.plans) {
            Component* comp = n.built->components_[index++].get();
            for (Plan::Field& field : plan.fields) {
                const FieldInfo* f = field.info;
                try {
                    if (const Value* kept = field.kept()) {
                        f->init(*comp, *kept);
                    } else {
                        Value v = json_to_value(*field.spec, f->type, resolve);
                        if (field.holds != Holds::OneBuild) field.keep(v);
                        f->init(*comp, v);
                    }
                } catch (const std::exception& ex) {
                    problems.push_back(file + ": " + n.path + ": " + comp->class_name() + ": " + f->name + ": " +
                                       ex.what());
                }
            }
            e_.apply_presets(*comp);
        }
        for (auto& ch : n.children) fill(ch, resolve, problems, file);
    }

    void validate(Node& n, std::vector<std::string>& problems, const std::string& file) {
        for (auto& c : n.built->components_) {
            if (!c->class_->validate) continue;
            std::vector<std::string> p;
            c->class_->validate(*c, p);
            for (auto& msg : p) problems.push_back(file + ": " + n.path + ": " + c->class_name() + ": " + msg);
        }
        for (auto& ch : n.children) validate(ch, problems, file);
    }

    void attach(GameObject& go, Scene* scene) {
        go.scene_ = scene;
        for (Transform* t : go.transform_->children_) attach(t->game_object(), scene);
    }

    Engine& e_;
    std::string dir_;
    std::vector<Engine::ComponentSpec> comps_;  // make()'s, used up before it goes down a level
};

void check_scene_file(Engine& e, const std::string& scenes_dir, const std::string& file) {
    SceneLoader loader(e, scenes_dir);
    Desc d = loader.read_and_check(file);
    Scene s;
    loader.build(d, s);
    loader.discard(s);
}

void Engine::load_now(const std::string& target) {
    const auto& order = build_order();
    std::string name = target;
    int index = -1;
    if (!target.empty() && target[0] == '#') {
        index = std::stoi(target.substr(1));
        if (index < 0 || index >= static_cast<int>(order.size()))
            throw std::out_of_range("no scene has build index " + std::to_string(index));
        name = order[static_cast<size_t>(index)];
    } else {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == name) index = static_cast<int>(i);
    }
    SceneLoader loader(*this, config_.scenes_dir);
    // A bad scene, whether the files or a class's own checks find it bad, leaves the old one running:
    // the new scene is built (asleep) before the old one goes.
    std::shared_ptr<Desc> d = loader.read_and_check(name + ".json", load_plan_);
    auto scene = std::make_unique<Scene>();
    scene->name = name;
    scene->build_index = index;
    scene->file = name + ".json";
    loader.build(*d, *scene);
    unload_scene();
    scene_ = std::move(scene);
    journal().add(JournalKind::Scene, name);
    auto roots = scene_->roots;
    for (GameObject* go : roots)
        if (Object::find(go->id())) activate_tree(*go, true);
}

}  // namespace engine
