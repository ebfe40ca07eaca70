#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/kept_position.h"
#include "engine/core/scene_loader.h"
#include "engine/core/tag_query.h"
#include "engine/ui/ui.h"
#include "fixture.h"

using namespace engine;
using coretest::EngineTest;

TEST_F(EngineTest, SmallSceneLoadsAndRuns) {
    e.load_now("basic");
    Scene* s = e.active_scene();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "basic");
    EXPECT_EQ(s->build_index, 0);
    GameObject* root = find("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag, "Player");
    EXPECT_NEAR(root->transform().position().x, 1.f, 1e-6);
    EXPECT_NEAR(root->transform().euler_angles().y, 90.f, 1e-3);
    EXPECT_EQ(find("child"), nullptr) << "find sees only active objects";
    Transform* child = root->transform().find("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->game_object().get_component<Text>()->text, "hello");
    EXPECT_FLOAT_EQ(child->game_object().get_component<Image>()->fill_amount, 0.5f) << "patched in";
    ASSERT_NE(find("root/included"), nullptr);
    EXPECT_EQ(find("root/included")->get_component<Canvas>()->sorting_order, 3);
    EXPECT_EQ(find_with_tag("Player"), root);
    EXPECT_EQ(find("Bullet"), nullptr) << "templates are not in the scene";

    coretest::calls().clear();
    auto* button = find("button")->get_component<Button>();
    ASSERT_TRUE(button->can_click());
    button->click();
    EXPECT_EQ(coretest::calls(), (std::vector<std::string>{"root.ping"}));

    // Copies of a template come alive and keep its name.
    GameObject* tmpl = s->find_template("Bullet");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->active_in_hierarchy());
    GameObject& copy = instantiate(*tmpl, Vec3{0, 0, 5}, Quat::identity());
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_EQ(copy.name, "Bullet");
    EXPECT_EQ(copy.template_origin(), tmpl->id());
    EXPECT_EQ(copy.transform().child(0)->game_object().template_origin(), tmpl->id());
    e.destroy(copy, 2.f);
    frames(119);
    EXPECT_NE(find("Bullet"), nullptr);
    frames(2);
    EXPECT_EQ(find("Bullet"), nullptr) << "destroyed after 2 s of game time";
}

TEST_F(EngineTest, LoadByIndexAtTheEndOfTheFrameUnloadsTheOld) {
    e.load_now("basic");
    Ref<GameObject> root(find("root"));
    scene::load(1);
    EXPECT_TRUE(root) << "the load waits for the end of the frame";
    frames(1);
    EXPECT_FALSE(root);
    EXPECT_EQ(scene::active_name(), "second");
    EXPECT_EQ(scene::active_build_index(), 1);
    EXPECT_NE(find("other"), nullptr);
}

TEST_F(EngineTest, PersistentObjectsSurviveLoads) {
    e.load_now("basic");
    GameObject& keep = e.create_object("keeper");
    e.dont_destroy_on_load(keep);
    e.load_now("second");
    EXPECT_NE(find("keeper"), nullptr);
}

namespace coretest {
// A class with a scene rule of its own: `count` must be even.
class Checked : public Component {
public:
    int32_t count = 0;
};
RS_REFLECT(Checked) {
    r.field("count", &Checked::count);
    r.validate([](const Checked& c, std::vector<std::string>& problems) {
        if (c.count % 2) problems.push_back("count: " + std::to_string(c.count) + " is odd");
    });
}
}  // namespace coretest

TEST(SceneLoad, ErrorsNameFileObjectComponentAndField) {
    struct Case {
        const char* scene;
        const char* message_part;
    };
    const Case cases[] = {
        {"bad_json", "bad_json.json: bad JSON"},
        {"bad_class", "bad_class.json: a/b: NoSuchClass: unknown class \"NoSuchClass\""},
        {"bad_field", "bad_field.json: a: Text: txt: unknown field"},
        {"bad_type", "bad_type.json: a: Canvas: sorting_order: wrong type: expected an integer"},
        {"bad_path", "bad_path.json: b: Button: on_click: unresolved path \"a/missing\""},
        {"missing", "missing.json: cannot be read"},
        {"bad_check", "bad_check.json: a: Checked: count: 1 is odd"},
        // Wrong types in the object entries themselves, found before anything is built.
        {"bad_tag", "bad_tag.json: a: tag: wrong type: expected a string"},
        {"bad_name", "bad_name.json: name: wrong type: expected a string"},
        {"bad_component_entry", "bad_component_entry.json: a: components: wrong type: each entry must be"},
        {"bad_include", "bad_include.json: include: wrong type: expected a file name"},
        {"bad_children", "bad_children.json: a: children: wrong type: expected an array"},
        {"bad_patch", "bad_patch.json: patches: wrong type: each entry must be"},
        {"bad_patch_list", "bad_patch_list.json: a: components: wrong type: expected an array"},
        // A patch whose children include its own file ends like any other include cycle.
        {"bad_patch_loop", "bad_patch_loop.json: includes nest too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        Engine e(coretest::test_config());
        e.load_now("second");
        try {
            e.load_now(c.scene);
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadError& err) {
            ASSERT_FALSE(err.problems.empty());
            EXPECT_NE(err.problems[0].find(c.message_part), std::string::npos) << err.problems[0];
        }
        // A bad scene never half-loads: the old one is still there, untouched.
        EXPECT_EQ(e.active_scene()->name, "second");
        EXPECT_NE(find("other"), nullptr);
    }
}

TEST_F(EngineTest, TaggedObjectsComeActiveOnlyInSceneOrderThenTheKeptOnes) {
    auto tagged = [&](const std::string& name, const std::string& tag, Transform* parent = nullptr) -> GameObject& {
        GameObject& go = e.create_object(name, parent);
        go.tag = tag;
        return go;
    };
    GameObject& kept = tagged("Kept", "Enemy");
    e.dont_destroy_on_load(kept);
    GameObject& a = tagged("A", "Enemy");
    tagged("B", "Enemy", &a.transform());
    GameObject& hidden = tagged("Hidden", "Enemy");
    tagged("UnderHidden", "Enemy", &hidden.transform());
    hidden.set_active(false);
    tagged("Friend", "Ally");
    tagged("C", "Enemy", &a.transform());

    auto names = [](const std::vector<GameObject*>& objects) {
        std::vector<std::string> out;
        for (GameObject* go : objects) out.push_back(go->name);
        return out;
    };
    const std::vector<std::string> want{"A", "B", "C", "Kept"};
    EXPECT_EQ(names(find_objects_with_tag("Enemy")), want);
    // The filling form appends to what the list holds, and reuses its room.
    std::vector<GameObject*> out{&kept};
    find_objects_with_tag("Enemy", out);
    EXPECT_EQ(names(out), (std::vector<std::string>{"Kept", "A", "B", "C", "Kept"}));
    out.clear();
    const size_t room = out.capacity();
    find_objects_with_tag("Enemy", out);
    EXPECT_EQ(names(out), want);
    EXPECT_EQ(out.capacity(), room);
    find_objects_with_tag("Nobody", out);
    EXPECT_EQ(out.size(), want.size());

    // Each change to the hierarchy shows at the next search, in both forms.
    auto both = [&](const std::vector<std::string>& expected, const char* after) {
        EXPECT_EQ(names(find_objects_with_tag("Enemy")), expected) << after;
        std::vector<GameObject*> filled;
        find_objects_with_tag("Enemy", filled);
        EXPECT_EQ(names(filled), expected) << after;
    };
    GameObject& b = *find("B");
    b.transform().set_parent(&kept.transform());
    both({"A", "C", "Kept", "B"}, "a move");
    tagged("D", "Enemy", &a.transform());
    both({"A", "C", "D", "Kept", "B"}, "a new object");
    a.set_active(false);
    hidden.set_active(true);
    both({"Hidden", "UnderHidden", "Kept", "B"}, "switching");
    e.destroy(hidden);
    frames(1);
    both({"Kept", "B"}, "a destroy");
}

// The tag searches follow writes to a tag, whoever makes them, and leave out templates.
TEST_F(EngineTest, TagSearchesFollowEveryRetagging) {
    GameObject& a = e.create_object("A");
    GameObject& b = e.create_object("B");
    GameObject& c = e.create_object("C", &a.transform());
    auto names = [](const std::vector<GameObject*>& objects) {
        std::string out;
        for (GameObject* go : objects) out += go->name;
        return out;
    };
    struct Step {
        GameObject* object;
        const char* tag;
        const char* enemies;   // find_objects_with_tag("Enemy"), in scene order
        const char* untagged;  // find_objects_with_tag("Untagged")
    };
    const Step steps[] = {
        {&b, "Enemy", "B", "AC"},
        {&c, "Enemy", "CB", "A"},      // a child comes before a later root
        {&a, "Enemy", "ACB", ""},
        {&c, "Ally", "AB", ""},
        {&a, "Untagged", "B", "A"},    // back to untagged: out of the index
        {&b, "Enemy", "B", "A"},       // the same tag again changes nothing
        {&c, "Enemy", "CB", "A"},
    };
    for (const Step& s : steps) {
        s.object->tag = std::string(s.tag);
        EXPECT_EQ(names(find_objects_with_tag("Enemy")), s.enemies) << s.object->name << " to " << s.tag;
        EXPECT_EQ(names(find_objects_with_tag("Untagged")), s.untagged) << s.object->name << " to " << s.tag;
    }
    EXPECT_EQ(find_with_tag("Enemy"), &c);
    EXPECT_EQ(find_with_tag("Ally"), nullptr);

    // A tag copied into a plain value is that value only; copying one object's tag onto another
    // retags the other.
    Tag copy = a.tag;
    copy = "Enemy";
    EXPECT_EQ(names(find_objects_with_tag("Enemy")), "CB");
    a.tag = b.tag;
    EXPECT_EQ(names(find_objects_with_tag("Enemy")), "ACB");
    EXPECT_TRUE(a.compare_tag("Enemy"));
    EXPECT_FALSE(a.compare_tag("Enem"));

    // A deleted object leaves the index; a copy made by instantiate carries its original's tag.
    e.destroy(c);
    frames(1);
    EXPECT_EQ(names(find_objects_with_tag("Enemy")), "AB");
    GameObject& copy_of_b = instantiate(b);
    EXPECT_EQ(copy_of_b.tag.str(), "Enemy");
    EXPECT_EQ(find_objects_with_tag("Enemy").size(), 3u);
}

// The sight query keeps its list between frames only while a search would find the same: after each
// kind of change, on its own, the next frame's list is the search's.
TEST_F(EngineTest, TheSightQueryListsWhatASearchFindsAfterEveryKindOfChange) {
    GameObject& a = e.create_object("A");
    GameObject& b = e.create_object("B");
    GameObject& c = e.create_object("C", &a.transform());
    for (GameObject* g : {&a, &b, &c}) g->tag = "Enemy";
    TagSightQuery query;
    const std::vector<std::string> tags{"Enemy"};
    auto listed = [&] {
        std::string out;
        for (const TagSightQuery::Entry& en : query.objects(tags)) out += en.object->name;
        return out;
    };
    auto found = [] {
        std::string out;
        for (GameObject* go : find_objects_with_tag("Enemy")) out += go->name;
        return out;
    };
    frames(1);
    ASSERT_EQ(listed(), "ACB");
    GameObject* made = nullptr;
    struct Change {
        const char* what;
        std::function<void()> make;
        const char* after;
    };
    const Change changes[] = {
        {"nothing", [] {}, "ACB"},
        {"a child switched off", [&] { c.set_active(false); }, "AB"},
        {"it switched on again", [&] { c.set_active(true); }, "ACB"},
        {"its parent switched off", [&] { a.set_active(false); }, "B"},
        {"the parent on again", [&] { a.set_active(true); }, "ACB"},
        {"retagged away", [&] { b.tag = "Ally"; }, "AC"},
        {"retagged back", [&] { b.tag = "Enemy"; }, "ACB"},
        {"a tagged object made", [&] { made = &e.create_object("D"); made->tag = "Enemy"; }, "ACBD"},
        {"moved under another", [&] { made->transform().set_parent(&b.transform()); }, "ACBD"},
        {"the child moved first", [&] { c.transform().set_parent(nullptr); }, "ABDC"},
        {"one deleted", [&] { e.destroy(b); }, "AC"},
    };
    for (const Change& ch : changes) {
        ch.make();
        frames(1);
        EXPECT_EQ(found(), ch.after) << ch.what;
        EXPECT_EQ(listed(), ch.after) << ch.what;
        EXPECT_EQ(listed(), ch.after) << ch.what << ", asked twice";
    }
}

// The table of change stamps follows every transform through the table's growth, the reuse of the
// slots of deleted ones and changes that reach a transform from above.
TEST_F(EngineTest, EachTransformsStampInTheTableIsItsChangeStamp) {
    std::vector<GameObject*> live;
    auto check = [&](const char* when) {
        std::vector<uint32_t> slots;
        for (GameObject* g : live) {
            const Transform& t = g->transform();
            EXPECT_EQ(Transform::changed_at(t.stamp_slot()), t.changed_at()) << when << ": " << g->name;
            slots.push_back(t.stamp_slot());
        }
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end()) << when << ": a slot held twice";
    };
    GameObject& root = e.create_object("root");
    live.push_back(&root);
    for (int i = 0; i < 2500; ++i)  // past the table's first two sizes
        live.push_back(&e.create_object("o" + std::to_string(i), i % 3 ? &root.transform() : nullptr));
    check("made");
    root.transform().set_position({1, 2, 3});  // stamps its children too
    live[7]->transform().set_local_rotation(Quat::euler({0, 30, 0}));
    check("moved");
    for (int i = 2000; i > 1000; i -= 2) {
        e.destroy(*live[static_cast<size_t>(i)]);
        live.erase(live.begin() + i);
    }
    frames(1);
    for (int i = 0; i < 700; ++i) {  // half of them never changed
        GameObject& g = e.create_object("n" + std::to_string(i), i % 2 ? &root.transform() : nullptr);
        if (i % 2) g.transform().set_local_position({static_cast<float>(i), 0, 0});
        live.push_back(&g);
    }
    check("slots reused");
    root.transform().set_local_scale({2, 2, 2});
    check("moved after reuse");
}

// An answer is worked out again when the object, one above it or the sight moves, and only then.
TEST_F(EngineTest, TheSightQueryAnswersAgainAfterEachMove) {
    GameObject& shooter = e.create_object("shooter");
    GameObject& carrier = e.create_object("carrier");
    GameObject& target = e.create_object("target", &carrier.transform());
    target.tag = "Enemy";
    target.transform().set_local_position({0, 0, 5});
    TagSightQuery query;
    const std::vector<std::string> tags{"Enemy"};
    frames(1);
    TagSightQuery::Sight from{shooter.transform().position(), {0, 0, 1}, shooter.transform().changed_at()};
    auto answer = [&](float range = 10) {
        std::vector<TagSightQuery::Entry>& entries = query.objects(tags);
        EXPECT_EQ(entries.size(), 1u);
        const TagSightQuery::Entry& a = query.look(0, from, range, 0.9f);
        return std::pair{a.within, a.distance};
    };
    EXPECT_EQ(answer(), std::pair(true, 5.f));
    target.transform().set_local_position({0, 0, 20});
    EXPECT_EQ(answer(), std::pair(false, 20.f)) << "the object moved";
    carrier.transform().set_position({0, 0, -12});
    EXPECT_EQ(answer(), std::pair(true, 8.f)) << "the one above it moved";
    carrier.transform().set_position({6, 0, -12});
    EXPECT_EQ(answer(), std::pair(false, 10.f)) << "out of the cone";
    shooter.transform().set_position({6, 0, 0});
    from = {shooter.transform().position(), {0, 0, 1}, shooter.transform().changed_at()};
    EXPECT_EQ(answer(), std::pair(true, 8.f)) << "the sight moved";
    EXPECT_EQ(answer(7), std::pair(false, 8.f)) << "a shorter range";
    EXPECT_EQ(answer(), std::pair(true, 8.f)) << "the range as it was";
}

// A pass hands over the entries within, in the list's order, and the objects' answers stay theirs
// when the list is searched anew.
TEST_F(EngineTest, APassOfTheSightQueryHandsOverWhatIsWithinInOrder) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i) {
        GameObject& g = e.create_object(std::string(1, static_cast<char>('A' + i)));
        g.tag = "Enemy";
        g.transform().set_position({0, 0, static_cast<float>(3 * i + 1)});  // 1, 4, 7 ... 16
        made.push_back(&g);
    }
    TagSightQuery query;
    const std::vector<std::string> tags{"Enemy"};
    const TagSightQuery::Sight from{{0, 0, 0}, {0, 0, 1}, 0};
    auto within = [&] {
        query.objects(tags);
        std::string out;
        query.each_within(from, 9, 0.5f, [&](const TagSightQuery::Entry& en) { out += en.object->name; });
        return out;
    };
    frames(1);
    EXPECT_EQ(within(), "ABC");
    made[4]->transform().set_position({0, 0, 2});
    EXPECT_EQ(within(), "ABCE");
    made[1]->set_active(false);  // the list is searched anew next frame
    frames(1);
    EXPECT_EQ(within(), "ACE");
    made[0]->transform().set_position({5, 0, 1});  // out of the cone
    EXPECT_EQ(within(), "CE");
    // Switched off within the frame, an object leaves the list where it stands; the objects after
    // it keep their own transforms.
    made[2]->set_active(false);
    made[3]->transform().set_position({0, 0, 3});
    query.objects(tags);
    std::string at;
    query.each_within(from, 9, 0.5f, [&](const TagSightQuery::Entry& en) {
        at += en.object->name + std::to_string(static_cast<int>(en.distance));
    });
    EXPECT_EQ(at, "D3E2");
}

// A kept position is the one the transform gives, to the bit, and it is read again after every
// change that may move it: of the object, of one above it, of its parent, of which object is asked
// for, and after any object was made or deleted. A move elsewhere keeps it.
TEST_F(EngineTest, AKeptPositionIsReadAgainAfterEachChangeThatMayMoveIt) {
    GameObject& carrier = e.create_object("carrier");
    GameObject& other = e.create_object("other");
    GameObject& waypoint = e.create_object("waypoint", &carrier.transform());
    waypoint.transform().set_local_position({0.1f, 0.2f, 5});
    carrier.transform().set_rotation(Quat::euler({0, 33, 0}));
    frames(1);
    KeptPosition kept;
    Ref<GameObject> asked = waypoint;
    size_t reads = 0;
    struct Case {
        const char* change;
        std::function<void()> make;
        bool read_again;
    };
    const std::vector<Case> cases{
        {"none", [] {}, true},  // the first read
        {"nothing", [] {}, false},
        {"another object moved", [&] { other.transform().set_position({3, 0, 0}); }, false},
        {"a frame", [&] { frames(1); }, false},
        {"the object moved", [&] { waypoint.transform().set_local_position({1, 0, 7}); }, true},
        {"the one above it turned", [&] { carrier.transform().set_rotation(Quat::euler({0, 71, 0})); }, true},
        {"its scale above it", [&] { carrier.transform().set_local_scale({2, 2, 2}); }, true},
        {"a new parent", [&] { waypoint.transform().set_parent(&other.transform(), false); }, true},
        {"another object asked for", [&] { asked = other; }, true},
        {"the first asked for again", [&] { asked = waypoint; }, true},
        {"an object made", [&] { e.create_object("newcomer"); }, true},
        {"nothing after that", [] {}, false},
    };
    for (const Case& c : cases) {
        c.make();
        const Vec3 p = kept.of(asked);
        const Vec3 fresh = asked->transform().position();
        EXPECT_EQ(std::memcmp(&p, &fresh, sizeof p), 0) << c.change;
        reads += c.read_again;
        EXPECT_EQ(kept.reads(), reads) << c.change;
    }
    e.destroy(waypoint);  // the one last read
    frames(1);
    EXPECT_THROW(kept.of(asked), MissingReferenceError) << "the object deleted";
    asked = Ref<GameObject>();
    EXPECT_THROW(kept.of(asked), MissingReferenceError) << "an empty reference";
    EXPECT_THROW(KeptPosition().of(asked), MissingReferenceError) << "an empty reference, first";
}

TEST_F(EngineTest, TaggedTemplatesAreNotFound) {
    e.load_now("basic");
    GameObject* tmpl = e.active_scene()->find_template("Bullet");
    ASSERT_NE(tmpl, nullptr);
    tmpl->tag = "Projectile";
    EXPECT_TRUE(find_objects_with_tag("Projectile").empty());
    GameObject& copy = instantiate(*tmpl, Vec3{0, 0, 1}, Quat::identity());
    EXPECT_EQ(find_objects_with_tag("Projectile"), std::vector<GameObject*>{&copy});
}

namespace {
// A scene folder of the test's own, removed with it.
struct SceneFolder {
    std::filesystem::path path;
    SceneFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "roboshift-scenes-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scene folder");
        path = tmpl;
        write("build.json", R"({"scenes": ["main"]})");
    }
    ~SceneFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::trunc) << text;
    }
    EngineConfig config() const {
        EngineConfig c = coretest::test_config();
        c.scenes_dir = path.string();
        return c;
    }
};

std::string first_problem(Engine& e, const std::string& scene) {
    try {
        e.load_now(scene);
    } catch (const SceneLoadError& err) {
        return err.problems.empty() ? "(no problem listed)" : err.problems[0];
    }
    return "(loaded)";
}
}  // namespace

// Loads keep parsed files, but a file that changed is read anew however little changed: here the
// rewrite keeps the size and is given back its old modification time.
TEST(SceneLoad, AKeptFileIsUsedOnlyWhileItsContentsStayTheSame) {
    SceneFolder dir;
    dir.write("main.json", R"({"objects": [{"include": "part.json"}]})");
    auto part = [](const char* text) {
        return std::string(R"({"objects": [{"name": "a", "components": [{"type": "Text", "fields": {"text": ")") +
               text + R"("}}]}]})";
    };
    struct Step {
        std::optional<std::string> part;  // nothing: the file is removed
        const char* text;                 // what the loaded object shows, or null when the load fails
        const char* problem;
    };
    const Step steps[] = {
        {part("one"), "one", nullptr},
        {part("two"), "two", nullptr},
        {part("two"), "two", nullptr},
        {std::string(R"({"objects": [{"name": "a",, }]})"), nullptr, "part.json: bad JSON"},
        {std::nullopt, nullptr, "part.json: cannot be read"},
        {part("one"), "one", nullptr},
    };
    Engine e(dir.config());
    std::optional<std::filesystem::file_time_type> first_time;
    std::string shown = "(none)";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.part ? *step.part : "(removed)");
        const auto file = dir.path / "part.json";
        if (step.part) {
            dir.write("part.json", *step.part);
            if (first_time) std::filesystem::last_write_time(file, *first_time);
            first_time = std::filesystem::last_write_time(file);
        } else {
            std::filesystem::remove(file);
        }
        if (step.text) {
            e.load_now("main");
            GameObject* a = find("a");
            ASSERT_NE(a, nullptr);
            shown = a->get_component<Text>()->text;
            EXPECT_EQ(shown, step.text);
        } else {
            EXPECT_NE(first_problem(e, "main").find(step.problem), std::string::npos);
            EXPECT_EQ(find("a")->get_component<Text>()->text, shown) << "the running scene stays";
        }
    }
}

TEST(SceneLoad, AFolderOrAMissingFileCannotBeRead) {
    SceneFolder dir;
    std::filesystem::create_directory(dir.path / "sub");
    dir.write("folder.json", R"({"objects": [{"include": "sub"}]})");
    dir.write("missing.json", R"({"objects": [{"name": "x", "children": [{"include": "sub/none.json"}]}]})");
    const std::pair<const char*, const char*> cases[] = {
        {"folder", "sub: cannot be read"},
        {"missing", "sub/none.json: cannot be read"},
        {"sub", "sub.json: cannot be read"},
    };
    Engine e(dir.config());
    for (auto& [scene, problem] : cases) EXPECT_EQ(first_problem(e, scene), problem) << scene;
}

// A patch's children may include a file with templates and patches of its own: the templates join
// the scene's (the patched template among them stays the target), and the patches apply.
TEST(SceneLoad, PatchChildrenIncludeFilesWithTemplatesAndPatches) {
    SceneFolder dir;
    dir.write("main.json", R"({
        "objects": [{"name": "root"}],
        "templates": [{"name": "T"}],
        "patches": [{"path": "T", "tag": "Patched",
                     "children": [{"include": "part.json"}, {"name": "after"}, {"include": "part.json"}]}]})");
    dir.write("part.json", R"({
        "objects": [{"name": "p"}],
        "templates": [{"name": "PT1"}, {"name": "PT2"}, {"name": "PT3"}],
        "patches": [{"path": "root", "tag": "FromPart"}]})");
    Engine e(dir.config());
    e.load_now("main");
    Scene* s = e.active_scene();
    ASSERT_NE(s, nullptr);
    std::vector<std::string> templates;
    for (GameObject* t : s->templates) templates.push_back(t->name);
    EXPECT_EQ(templates, (std::vector<std::string>{"T", "PT1", "PT2", "PT3", "PT1", "PT2", "PT3"}));
    GameObject* t = s->find_template("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tag, "Patched");
    std::vector<std::string> children;
    for (Transform* c : t->transform().children()) children.push_back(c->game_object().name);
    EXPECT_EQ(children, (std::vector<std::string>{"p", "after", "p"}));
    EXPECT_EQ(find("root")->tag, "FromPart");
}

namespace {
// {"objects": [a chain of `levels` objects, each the only child of the one above]}
std::string nested_scene(int levels) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
}

std::vector<std::string> problems_of(Engine& e, const std::string& scene) {
    try {
        e.load_now(scene);
    } catch (const SceneLoadError& err) {
        return err.problems;
    }
    return {};
}
}  // namespace

// A scene as deep as the limit loads; one level more (or many more, which used to exhaust the
// stack) is one clear problem. Includes and patch children count the levels they add.
TEST(SceneLoad, ObjectsNestNoDeeperThanTheLimit) {
    SceneFolder dir;
    dir.write("build.json", R"({"scenes": ["at", "over", "far", "via"]})");
    dir.write("at.json", nested_scene(kMaxSceneDepth));
    dir.write("over.json", nested_scene(kMaxSceneDepth + 1));
    dir.write("far.json", nested_scene(20000));
    // 600 levels, then a file of 600 more included at the bottom.
    std::string via = nested_scene(600);
    via.replace(via.find("[]"), 2, R"([{"include": "deep.json"}])");
    dir.write("via.json", via);
    dir.write("deep.json", nested_scene(600));
    const std::string limit = "objects nest deeper than " + std::to_string(kMaxSceneDepth) + " levels";
    {
        Engine e(dir.config());
        EXPECT_EQ(problems_of(e, "at"), std::vector<std::string>{});
        for (const char* scene : {"over", "far", "via"}) {
            const auto p = problems_of(e, scene);
            ASSERT_EQ(p.size(), 1u) << scene;
            EXPECT_NE(p[0].find(limit), std::string::npos) << p[0];
        }
    }
    const auto checked = check_scenes(dir.path.string());
    EXPECT_EQ(checked.size(), 3u) << ::testing::PrintToString(checked);
}

// A file that includes itself several times at one level grows as N^depth: the load stops at the
// limit with one problem, quickly, and a problem repeated by the includes is listed once.
TEST(SceneLoad, IncludesAreCountedAndARepeatedProblemIsListedOnce) {
    SceneFolder dir;
    dir.write("build.json", R"({"scenes": ["bomb", "twice", "big"]})");
    std::string self = R"({"objects": [{"name": "a"})";
    for (int i = 0; i < 6; ++i) self += R"(, {"include": "bomb.json"})";
    dir.write("bomb.json", self + "]}");
    dir.write("bad.json", R"({"objects": [{"name": "x", "components": [{"type": "NoSuchClass"}]}]})");
    dir.write("twice.json", R"({"objects": [{"include": "bad.json"}, {"include": "bad.json"}, {"include": "bad.json"}]})");
    // Few objects, but a file of 1 MB included 80 times.
    dir.write("blob.json", R"({"objects": [], "pad": ")" + std::string(1 << 20, 'x') + R"("})");
    std::string big = R"({"objects": [)";
    for (int i = 0; i < 80; ++i) big += std::string(i ? "," : "") + R"({"include": "blob.json"})";
    dir.write("big.json", big + "]}");
    Engine e(dir.config());

    // Before the limit, the includes nest too deeply along the first branch: found many times,
    // listed once.
    auto p = problems_of(e, "bomb");
    ASSERT_EQ(p.size(), 2u) << ::testing::PrintToString(p);
    EXPECT_EQ(p[0].rfind("bomb.json: includes nest too deeply (", 0), 0u) << p[0];
    EXPECT_NE(p[1].find("more than " + std::to_string(kMaxSceneObjects) + " objects"), std::string::npos) << p[1];

    p = problems_of(e, "twice");
    ASSERT_EQ(p.size(), 1u) << ::testing::PrintToString(p);
    EXPECT_EQ(p[0], "bad.json: x: NoSuchClass: unknown class \"NoSuchClass\" (3 times)");

    p = problems_of(e, "big");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("more than " + std::to_string(kMaxSceneBytes) + " bytes"), std::string::npos) << p[0];
}

// Scene and include names stay inside the scenes folder, whole: a name that climbs out of it or
// holds a NUL is refused before anything is read, and nothing of the file it names is shown.
TEST(SceneLoad, NamesStayInsideTheScenesFolder) {
    SceneFolder dir;
    dir.write("secret.txt", "top secret bytes");
    std::filesystem::create_directories(dir.path / "scenes" / "parts");
    const auto scenes = dir.path / "scenes";
    std::ofstream(scenes / "build.json") << R"({"scenes": ["main"]})";
    std::ofstream(scenes / "parts" / "a.json") << R"({"objects": [{"name": "a"}]})";
    std::ofstream(scenes / "ok.json") << R"({"objects": [{"include": "parts/../parts/a.json"}]})";
    std::ofstream(scenes / "up.json") << R"({"objects": [{"include": "../secret.txt"}]})";
    std::ofstream(scenes / "abs.json") << R"({"objects": [{"include": ")" + (dir.path / "secret.txt").string() + R"("}]})";
    std::ofstream(scenes / "nul.json") << R"({"objects": [{"include": "parts/a.json\u0000.txt"}]})";
    EngineConfig c = dir.config();
    c.scenes_dir = scenes.string();
    Engine e(c);
    EXPECT_EQ(problems_of(e, "ok"), std::vector<std::string>{});
    const struct {
        const char* scene;
        const char* says;
    } cases[] = {
        {"up", "names a file outside the scenes folder"},
        {"abs", "names a file outside the scenes folder"},
        {"nul", "holds a NUL byte"},
        {"../secret", "names a file outside the scenes folder"},
        {"parts/../../secret", "names a file outside the scenes folder"},
    };
    for (const auto& k : cases) {
        const auto p = problems_of(e, k.scene);
        ASSERT_EQ(p.size(), 1u) << k.scene;
        EXPECT_NE(p[0].find(k.says), std::string::npos) << p[0];
        EXPECT_EQ(p[0].find("secret bytes"), std::string::npos) << p[0];
        EXPECT_EQ(p[0].find('\0'), std::string::npos);
    }
}

// A build order must be a list of names; null, a number or a lone string is an error.
TEST(SceneLoad, ABuildOrderThatIsNotAListIsAnError) {
    for (const char* text : {"null", "3", R"("main")", R"({"scenes": null})", R"({"scenes": {}})"}) {
        SceneFolder dir;
        dir.write("build.json", text);
        const auto problems = check_scenes(dir.path.string());
        ASSERT_EQ(problems.size(), 1u) << text;
        EXPECT_NE(problems[0].find("build.json"), std::string::npos) << problems[0];
    }
    SceneFolder empty;
    empty.write("build.json", R"({"scenes": []})");
    EXPECT_TRUE(check_scenes(empty.path.string()).empty());
}

namespace {
// Notes, when it goes, which roots it can still find, and asks for the object named in `also` to be
// destroyed (at the end of a frame, by then long gone with the scene).
class UnloadWitness : public Component {
public:
    std::string also;
    static inline std::vector<std::string> seen;
    void start() override { seen.push_back(object_name() + " started"); }
    void on_destroy() override {
        std::string line = object_name() + ":";
        for (const char* n : {"r0", "r1", "r2", "r3"})
            if (engine::find(n)) line += std::string(" ") + n;
        seen.push_back(line);
        if (!also.empty())
            if (GameObject* g = engine::find(also)) engine::destroy(g);
    }
};
}  // namespace
RS_REFLECT(UnloadWitness) { r.field("also", &UnloadWitness::also); }

// Unloading goes root by root in scene order and what is not yet gone is still found, whether or
// not the scene ran a frame.
TEST(SceneUnload, RootsGoInOrderAndStayFindableUntilTheirTurn) {
    SceneFolder dir;
    std::string objects;
    for (int i = 0; i < 4; ++i) {
        if (i) objects += ",";
        objects += R"({"name": "r)" + std::to_string(i) + R"(", "components": [{"type": "UnloadWitness")" +
                   (i == 0 ? std::string(R"(, "fields": {"also": "r2"})") : std::string()) + "}]}";
    }
    dir.write("main.json", R"({"objects": [)" + objects + "]}");
    dir.write("other.json", R"({"objects": [{"name": "x"}]})");
    dir.write("build.json", R"({"scenes": ["main", "other"]})");
    for (bool ran_a_frame : {true, false}) {
        SCOPED_TRACE(ran_a_frame ? "after a frame" : "before any frame");
        Engine e(dir.config());
        e.load_now("main");
        if (ran_a_frame) e.frame(1.0 / 60);
        UnloadWitness::seen.clear();
        e.load_now("other");
        // r0's own tree is switched off before its on_destroy, so it no longer finds itself.
        const std::vector<std::string> want{"r0: r1 r2 r3", "r1: r2 r3", "r2: r3", "r3:"};
        EXPECT_EQ(UnloadWitness::seen, want);
        EXPECT_NE(find("x"), nullptr);
        e.frame(1.0 / 60);
        EXPECT_EQ(UnloadWitness::seen, want) << "nothing of the old scene starts";
    }
}

namespace {
// Fields of every kind a load may keep converted between loads, or must convert again.
class Reloaded : public Component {
public:
    std::vector<int32_t> numbers;
    std::string label;
    Ref<GameObject> other;
    std::vector<std::shared_ptr<AudioClip>> sounds;
    static inline std::vector<std::string> enabled;
    void on_enable() override { enabled.push_back(object_name()); }
};
}  // namespace
RS_REFLECT(Reloaded) {
    r.field("numbers", &Reloaded::numbers);
    r.field("label", &Reloaded::label);
    r.field("other", &Reloaded::other);
    r.field("sounds", &Reloaded::sounds);
}

// Loading the same bytes again builds from what the last load read and checked; each load still
// gets values of its own, references to its own objects and the assets the names answer now.
TEST(SceneLoad, EachLoadOfTheSameFilesGetsValuesOfItsOwn) {
    SceneFolder dir;
    dir.write("main.json", R"({"objects": [{"name": "target"}, {"include": "part.json"}]})");
    dir.write("part.json", R"({"objects": [{"name": "holder", "tag": "Held", "position": [1, 2, 3],
        "components": [{"type": "Reloaded", "fields": {"numbers": [1, 2], "label": "first", "other": "target",
                        "sounds": ["Boom", "Bang"]}},
                       {"type": "Reloaded", "enabled": false}]}]})");
    Engine e(dir.config());
    std::shared_ptr<AudioClip> boom;
    ObjectId target = 0;
    for (int load = 0; load < 4; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        if (load == 2) assets::clear();  // the old handles are no longer what the names answer
        Reloaded::enabled.clear();
        e.load_now("main");
        GameObject* holder = find("holder");
        ASSERT_NE(holder, nullptr);
        auto comps = holder->get_components<Reloaded>();
        ASSERT_EQ(comps.size(), 2u);
        Reloaded& r = *comps[0];
        EXPECT_EQ(r.numbers, (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(r.label, "first");
        EXPECT_EQ(holder->tag.str(), "Held");
        EXPECT_EQ(holder->transform().position(), (Vec3{1, 2, 3}));
        EXPECT_EQ(Reloaded::enabled, std::vector<std::string>{"holder"}) << "the second stays disabled";
        ASSERT_EQ(r.other.get(), find("target"));
        EXPECT_NE(r.other.id(), target) << "the new scene's target, not the last one's";
        target = r.other.id();
        ASSERT_EQ(r.sounds.size(), 2u);
        EXPECT_EQ(r.sounds[0], assets::clip("Boom"));
        EXPECT_EQ(r.sounds[1], assets::clip("Bang"));
        if (load == 1 || load == 3) {
            EXPECT_EQ(r.sounds[0], boom);
        }
        if (load == 2) {
            EXPECT_NE(r.sounds[0], boom);
        }
        boom = r.sounds[0];
        // What the game changes belongs to this load's objects only.
        r.numbers.push_back(3);
        r.label = "changed";
        holder->tag = "Other";
        holder->transform().set_position({9, 9, 9});
        comps[1]->set_enabled(true);
    }
}

// A field of one kind of asset takes an asset of that kind only; any other kind, or none, reads as
// no asset (in a list too, where it keeps its place).
TEST(SceneValues, AnAssetFieldTakesItsOwnKindOfAssetOnly) {
    using engine::detail::from_value;
    const std::shared_ptr<Asset> texture = std::make_shared<Texture>("t");
    const std::shared_ptr<Asset> clip = std::make_shared<AudioClip>("c");
    const Value t(texture), c(clip), none;
    EXPECT_EQ(from_value<std::shared_ptr<Texture>>(t).get(), texture.get());
    EXPECT_EQ(from_value<std::shared_ptr<AudioClip>>(c).get(), clip.get());
    EXPECT_EQ(from_value<std::shared_ptr<AudioClip>>(t), nullptr);
    EXPECT_EQ(from_value<std::shared_ptr<Sprite>>(c), nullptr);
    EXPECT_EQ(from_value<std::shared_ptr<AudioClip>>(none), nullptr);
    EXPECT_EQ(from_value<std::shared_ptr<Asset>>(t).get(), texture.get());
    const auto clips = from_value<std::vector<std::shared_ptr<AudioClip>>>(Value(ValueList{c, t, none, c}));
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[0].get(), clip.get());
    EXPECT_EQ(clips[1], nullptr);
    EXPECT_EQ(clips[2], nullptr);
    EXPECT_EQ(clips[3].get(), clip.get());
}
