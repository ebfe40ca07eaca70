#include "engine/core/scene_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace engine {

using nlohmann::json;

SceneLoadError::SceneLoadError(std::vector<std::string> p)
    : std::runtime_error(p.empty() ? "scene load failed" : p.front()), problems(std::move(p)) {}

// Assets -------------------------------------------------------------------------------------------

namespace assets {
namespace {
template <class T>
std::unordered_map<std::string, std::shared_ptr<T>>& table() {
    static std::unordered_map<std::string, std::shared_ptr<T>> t;
    return t;
}
}  // namespace
std::shared_ptr<AudioClip> clip(const std::string& name) {
    auto& t = table<AudioClip>();
    auto& p = t[name];
    if (!p) p = std::make_shared<AudioClip>(name);
    return p;
}
std::shared_ptr<Texture> texture(const std::string& name) {
    auto& t = table<Texture>();
    auto& p = t[name];
    if (!p) p = std::make_shared<Texture>(name);
    return p;
}
std::shared_ptr<Sprite> sprite(const std::string& name) {
    auto& t = table<Sprite>();
    auto& p = t[name];
    if (!p) {
        auto tex = texture(name);
        p = std::make_shared<Sprite>(name, tex,
                                     Rect{0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)});
    }
    return p;
}
void clear() {
    table<AudioClip>().clear();
    table<Texture>().clear();
    table<Sprite>().clear();
}
}  // namespace assets

// JSON to values ----------------------------------------------------------------------------------

Value json_to_value(const json& j, const TypeDesc& type, const PathResolver& resolve) {
    auto fail = [&](const std::string& want) -> Value {
        throw std::invalid_argument("expected " + want + ", got " + j.dump());
    };
    auto number = [&](const json& x) -> float {
        if (!x.is_number()) throw std::invalid_argument("expected a number, got " + x.dump());
        return x.get<float>();
    };
    switch (type.kind) {
        case TypeKind::Bool:
            if (!j.is_boolean()) return fail("true or false");
            return Value(j.get<bool>());
        case TypeKind::Int:
            if (!j.is_number_integer()) return fail("an integer");
            return Value(j.get<int32_t>());
        case TypeKind::Float:
            if (!j.is_number()) return fail("a number");
            return Value(j.get<float>());
        case TypeKind::String:
            if (!j.is_string()) return fail("a string");
            return Value(j.get<std::string>());
        case TypeKind::Vec3:
            if (!j.is_array() || j.size() != 3) return fail("[x, y, z]");
            return Value(Vec3{number(j[0]), number(j[1]), number(j[2])});
        case TypeKind::Vec4:
            if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return fail("[r, g, b, a]");
            return Value(Vec4{number(j[0]), number(j[1]), number(j[2]), j.size() == 4 ? number(j[3]) : 1.f});
        case TypeKind::Enum: {
            if (j.is_number_integer()) return Value(j.get<int32_t>());
            if (!j.is_string()) return fail("a name");
            auto& names = *type.enum_names;
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == j.get<std::string>()) return Value(static_cast<int32_t>(i));
            return fail("one of the names of the enumeration");
        }
        case TypeKind::Object:
        case TypeKind::Component: {
            if (j.is_null()) return Value(ObjRef{});
            if (!j.is_string()) return fail("a path");
            auto r = resolve(j.get<std::string>(), type);
            if (!r) throw std::invalid_argument("unresolved path \"" + j.get<std::string>() + "\"" +
                                                (type.kind == TypeKind::Component ? " to a " + type.name() : ""));
            return Value(*r);
        }
        case TypeKind::Asset: {
            if (j.is_null()) return Value(std::shared_ptr<Asset>());
            if (!j.is_string()) return fail("an asset name");
            auto name = j.get<std::string>();
            if (type.asset == AssetKind::Clip) return Value(std::static_pointer_cast<Asset>(assets::clip(name)));
            if (type.asset == AssetKind::Sprite) return Value(std::static_pointer_cast<Asset>(assets::sprite(name)));
            return Value(std::static_pointer_cast<Asset>(assets::texture(name)));
        }
        case TypeKind::Array: {
            if (!j.is_array()) return fail("an array");
            ValueList l;
            for (auto& e : j) l.push_back(json_to_value(e, *type.elem, resolve));
            return Value(std::move(l));
        }
        case TypeKind::Call: {
            if (!j.is_object()) return fail("{\"target\", \"class\", \"op\", \"arg\"}");
            TypeDesc obj;
            obj.kind = TypeKind::Object;
            Value target = json_to_value(j.value("target", json()), obj, resolve);
            std::string cls = j.value("class", "");
            std::string opname = j.value("op", "");
            const ClassInfo* ci = Registry::get().find(cls);
            if (!ci) throw std::invalid_argument("bound call to unknown class \"" + cls + "\"");
            // A button binds the overload that takes what it passes: one argument or none.
            const OpInfo* op = ci->op(opname, j.contains("arg") ? 1 : 0);
            if (!op) op = ci->op(opname);
            if (!op) throw std::invalid_argument("bound call to unknown operation " + cls + "." + opname);
            if (op->params.size() > 1)
                throw std::invalid_argument("bound call " + cls + "." + opname + " takes more than one argument");
            Value arg;
            // Without "arg", a one-argument call gets its argument when raised (an event's text).
            if (op->params.size() == 1 && j.contains("arg")) {
                arg = json_to_value(j["arg"], op->params[0], resolve);
            }
            return Value(ValueList{target, Value(cls), Value(opname), arg});
        }
    }
    return {};
}

// The loader --------------------------------------------------------------------------------------

namespace {

using Tree = std::shared_ptr<const json>;

// Parsed scene files, kept for the whole process: the gameplay scenes include the same part files,
// and a level that restarts reads its files again. A kept tree is used only for the very bytes it
// was parsed from, so every load still reads its files (a few syscalls) and only the parse is
// saved. A size and modification time would not do: a file rewritten within one tick of the file
// system's clock keeps both. Trees are never changed once kept, so loads on any thread share them.
class ParsedFiles {
public:
    static ParsedFiles& get() {
        static ParsedFiles p;
        return p;
    }

    // The tree of `text`, the contents of `path`; throws what json::parse throws.
    Tree parse(const std::string& path, std::string text) {
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(path);
            if (it != entries_.end() && it->second.text == text) {
                it->second.used = ++clock_;
                return it->second.tree;
            }
        }
        Tree tree = std::make_shared<const json>(json::parse(text));
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kMaxFiles && !entries_.count(path)) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            entries_.erase(oldest);
        }
        entries_[path] = Entry{std::move(text), tree, ++clock_};
        return tree;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    // A game's scene folder holds a few dozen files; tests make many small folders.
    static constexpr size_t kMaxFiles = 64;
    struct Entry {
        std::string text;
        Tree tree;
        uint64_t used = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t clock_ = 0;
};

// The whole file; nothing when it cannot be opened or read to its end.
std::optional<std::string> read_text(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;  // a folder, or an I/O error
            break;
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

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

// A component entry as the check found it: its class and the fields it sets, looked up once.
struct Plan {
    const json* spec = nullptr;
    const ClassInfo* cls = nullptr;
    std::vector<std::pair<const FieldInfo*, const json*>> fields;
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
    GameObject* built = nullptr;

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
    std::vector<Node> roots;
    std::vector<Node> templates;
    std::vector<Tree> trees;
};

class Builder {
public:
    Builder(std::string dir, std::vector<std::string>& problems) : dir_(std::move(dir)), problems_(problems) {}

    Desc read(const std::string& file) {
        Desc d;
        d.file = file;
        read_file(file, d.roots, d.templates, 0);
        // Patches add components and children to objects that another file made.
        // By index: a file that a patch's children include brings its own patches, applied in turn.
        for (size_t i = 0; i < patches_.size(); ++i) {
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
            for (auto& c : member(patch, "children")) read_node(pfile, c, target_path, added, d.templates, depth);
            if (!added.empty()) {
                target = target_node();
                for (auto& n : added) target->children.push_back(std::move(n));
            }
            for (size_t k = 0; k < kPatchKeys.size(); ++k)
                if (auto it = patch.find(kPatchKeys[k]); it != patch.end()) target->set[k] = &*it;
        }
        d.trees = std::move(trees_);
        return d;
    }

private:
    void problem(const std::string& file, const std::string& where, const std::string& what) {
        problems_.push_back(file + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    void read_file(const std::string& file, std::vector<Node>& roots, std::vector<Node>& templates, int depth) {
        if (depth > 8) {
            problem(file, "", "includes nest too deeply");
            return;
        }
        std::string full = dir_ + "/" + file;
        std::optional<std::string> text = read_text(full);
        if (!text) {
            problem(file, "", "cannot be read");
            return;
        }
        Tree tree;
        try {
            tree = ParsedFiles::get().parse(full, std::move(*text));
        } catch (const json::parse_error& e) {
            problem(file, "", std::string("bad JSON: ") + e.what());
            return;
        }
        trees_.push_back(tree);
        const json& j = *tree;
        if (!j.is_object()) {
            problem(file, "", "bad JSON: the top level must be an object");
            return;
        }
        for (auto& o : member(j, "objects")) read_node(file, o, "", roots, templates, depth);
        for (auto& o : member(j, "templates")) read_node(file, o, "", templates, templates, depth);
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
                   std::vector<Node>& templates, int depth) {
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
            read_file(inc->get<std::string>(), tmp_roots, templates, depth + 1);
            for (auto& n : tmp_roots) {
                rebase(n, parent_path);
                out.push_back(std::move(n));
            }
            return;
        }
        Node n;
        n.spec = &o;
        n.file = file;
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
        for (auto& c : member(o, "children")) read_node(file, c, n.path, n.children, templates, depth);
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
};

const Node* walk(const std::vector<Node>& level, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& n : level)
        if (n.name == head) return slash == std::string_view::npos ? &n : walk(n.children, path.substr(slash + 1));
    return nullptr;
}

// Scene paths first, then template names.
const Node* find_node(const Desc& d, std::string_view path) {
    if (const Node* n = walk(d.roots, path)) return n;
    return walk(d.templates, path);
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
            plan.fields.emplace_back(f, &fval);
            try {
                json_to_value(fval, f->type, resolve);
            } catch (const std::exception& e) {
                std::string msg = e.what();
                problems.push_back(where(type, fname) + (msg.rfind("unresolved", 0) == 0 ? "" : "wrong type: ") + msg);
            }
        }
    });
    for (auto& ch : n.children) check_node(d, ch, problems);
}

}  // namespace

void clear_scene_file_cache() { ParsedFiles::get().clear(); }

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
        Engine::ObjectSpec spec;
        spec.name = n.name;
        // What value(key, default) gives: a value of another type throws its type error.
        if (const json* tag = n.key(kTag)) spec.tag = tag->get<std::string>();
        if (const json* layer = n.key(kLayer)) spec.layer = layer->get<int>();
        if (const json* active = n.key(kActive)) spec.active = active->get<bool>();
        spec.is_template = is_template;
        auto vec = [&](PatchKey key, Vec3 def) {
            const json* v = n.key(key);
            if (!v) return def;
            return Vec3{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
        };
        spec.position = vec(kPosition, {});
        spec.rotation = Quat::euler(vec(kRotation, {}));
        spec.scale = vec(kScale, Vec3::one());
        std::vector<Engine::ComponentSpec> comps;
        comps.reserve(n.plans.size());
        for (const Plan& plan : n.plans) comps.push_back({plan.cls, plan.spec->value("enabled", true)});
        GameObject* go = &e_.build_object(spec, parent ? parent->transform_ : nullptr, comps);
        n.built = go;
        for (auto& ch : n.children) make(ch, go, is_template);
    }

    void fill(Node& n, const PathResolver& resolve, std::vector<std::string>& problems, const std::string& file) {
        size_t index = 1;  // component 0 is the transform
        for (const Plan& plan : n.plans) {
            Component* comp = n.built->components_[index++].get();
            for (auto& [f, fval] : plan.fields) {
                try {
                    f->init(*comp, json_to_value(*fval, f->type, resolve));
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
};

std::vector<std::string> check_scenes(const std::string& scenes_dir) {
    std::vector<std::string> problems;
    std::ifstream in(scenes_dir + "/build.json");
    if (!in) return {scenes_dir + "/build.json: cannot be read"};
    std::vector<std::string> order;
    try {
        auto j = json::parse(in);
        for (auto& s : (j.is_object() ? j.at("scenes") : j)) order.push_back(s.get<std::string>());
    } catch (const std::exception& e) {
        return {scenes_dir + "/build.json: bad JSON: " + e.what()};
    }
    for (auto& name : order) {
        EngineConfig cfg;
        cfg.scenes_dir = scenes_dir;
        try {
            Engine e(cfg);
            SceneLoader loader(e, scenes_dir);
            Desc d = loader.read_and_check(name + ".json");
            Scene s;
            loader.build(d, s);
            loader.discard(s);
        } catch (const SceneLoadError& err) {
            problems.insert(problems.end(), err.problems.begin(), err.problems.end());
        } catch (const std::exception& err) {
            problems.push_back(name + ".json: " + err.what());
        }
    }
    return problems;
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
    Desc d = loader.read_and_check(name + ".json");
    auto scene = std::make_unique<Scene>();
    scene->name = name;
    scene->build_index = index;
    scene->file = name + ".json";
    loader.build(d, *scene);
    unload_scene();
    scene_ = std::move(scene);
    journal().add(JournalKind::Scene, name);
    auto roots = scene_->roots;
    for (GameObject* go : roots)
        if (Object::find(go->id())) activate_tree(*go, true);
}

// Instantiate ------------------------------------------------------------------------------------

namespace {
void remap(Value& v, const std::unordered_map<ObjectId, ObjectId>& map) {
    if (v.is<ObjRef>()) {
        auto it = map.find(v.as<ObjRef>().id);
        if (it != map.end()) v = Value(ObjRef{it->second});
    } else if (v.is<ValueList>()) {
        for (auto& e : std::get<ValueList>(v.v)) remap(e, map);
    }
}
}  // namespace

GameObject& Engine::instantiate(GameObject& original, Transform* parent, const Vec3* position,
                                const Quat* rotation) {
    std::unordered_map<ObjectId, ObjectId> map;
    std::vector<std::pair<GameObject*, GameObject*>> pairs;
    ObjectId origin = original.template_origin_ ? original.template_origin_
                      : original.is_template_   ? original.transform().root().game_object().id()
                                                : 0;
    std::vector<ComponentSpec> comps;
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
        for (size_t i = 1; i < src.components_.size(); ++i)
            comps.push_back({&src.components_[i]->class_info(), src.components_[i]->enabled_});
        GameObject* go = &build_object(spec, dst_parent ? dst_parent->transform_ : nullptr, comps);
        for (size_t i = 0; i < src.components_.size(); ++i) map[src.components_[i]->id()] = go->components_[i]->id();
        map[src.id()] = go->id();
        pairs.emplace_back(&src, go);
        for (Transform* ch : src.transform_->children_) copy(ch->game_object(), go);
        return go;
    };
    GameObject* root = copy(original, nullptr);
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
    if (position) root->transform_->set_position(*position);
    if (rotation) root->transform_->set_rotation(*rotation);
    if (origin) journal().add(JournalKind::Spawn, original.transform().root().game_object().name, origin);
    refresh_activation(*root);
    return *root;
}

// Free functions -----------------------------------------------------------------------------------

namespace {
GameObject* find_first(const std::function<bool(GameObject&)>& pred) {
    GameObject* found = nullptr;
    std::function<bool(GameObject&)> walk = [&](GameObject& go) {
        if (!go.active_in_hierarchy()) return false;
        if (pred(go)) {
            found = &go;
            return true;
        }
        for (Transform* t : go.transform().children())
            if (walk(t->game_object())) return true;
        return false;
    };
    for (GameObject* r : engine().roots())
        if (walk(*r)) break;
    return found;
}
}  // namespace

GameObject* find(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        size_t slash = name.find('/');
        GameObject* root = find_first([&](GameObject& g) { return !g.transform().parent() && g.name == name.substr(0, slash); });
        if (!root) return nullptr;
        Transform* t = root->transform().find(name.substr(slash + 1));
        return t && t->game_object().active_in_hierarchy() ? &t->game_object() : nullptr;
    }
    return find_first([&](GameObject& g) { return g.name == name; });
}

GameObject* find_with_tag(std::string_view tag) {
    return find_first([&](GameObject& g) { return g.tag == tag; });
}

std::vector<GameObject*> find_objects_with_tag(std::string_view tag) {
    std::vector<GameObject*> out;
    find_first([&](GameObject& g) {
        if (g.tag == tag) out.push_back(&g);
        return false;
    });
    return out;
}

Component* find_object_of_type(const ClassInfo& cls) {
    Component* found = nullptr;
    find_first([&](GameObject& g) {
        for (auto& c : g.components())
            if (c->enabled() && c->class_info().is_a(cls.name)) {
                found = c.get();
                return true;
            }
        return false;
    });
    return found;
}

GameObject& instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return engine().instantiate(original, parent, &position, &rotation);
}

GameObject& instantiate(GameObject& original) { return engine().instantiate(original, nullptr); }
void destroy(GameObject* go, float delay) {
    if (go) engine().destroy(*go, delay);
}
void destroy(Component* c) {
    if (c) engine().destroy(*c);
}

namespace time {
float now() { return static_cast<float>(engine().time().time); }
float delta() { return engine().time().delta; }
float real_time() { return static_cast<float>(engine().time().real_time); }
double game_time() { return engine().time().time; }
float time_scale() { return engine().time().time_scale; }
void set_time_scale(float s) {
    if (std::isnan(s) || s > Time::kMaxTimeScale) {
        const float used = std::isnan(s) ? 0.f : Time::kMaxTimeScale;
        log::errorf("time scale {} is out of range 0..100; {} is used", s, used);
        s = used;
    }
    engine().time().time_scale = std::max(0.f, s);
}
uint64_t frame_count() { return engine().time().frame; }
}  // namespace time

namespace scene {
void load(std::string_view name) { engine().request_load(std::string(name)); }
void load(int build_index) { engine().request_load(build_index); }
int active_build_index() {
    Scene* s = engine().active_scene();
    return s ? s->build_index : -1;
}
std::string active_name() {
    Scene* s = engine().active_scene();
    return s ? s->name : "";
}
int build_count() { return static_cast<int>(engine().build_order().size()); }
}  // namespace scene

}  // namespace engine
