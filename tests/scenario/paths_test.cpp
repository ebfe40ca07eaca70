// Every path form, and what a path that names nothing says.
#include <filesystem>
#include <vector>

#include "engine/core/engine.h"
#include "engine/scenario/paths.h"
#include "tests/scenario/support.h"
#include "tests/support/private_dir.h"

namespace {

using scenario_test::Case;

// Points Probe.target at PATH and checks it landed on the object named `want`.
std::string lands_on(const std::string& path, const std::string& want) {
    return "load Runner\nset Probe Probe.target " + path + "\nexpect field Probe Probe.target == " + want + "\n";
}

TEST(ScenarioPaths, EachFormNamesItsObject) {
    // Indexes count from zero: "#player" is Probe and "#player[1]" is Hero, the second object with
    // the tag. The cases through Probe.target read the very field the command then writes, so they
    // pass only if the path is followed before the field is overwritten.
    const Case cases[] = {
        {"name", lands_on("Foot", "Foot")},
        {"children by name", lands_on("Hero/Hand", "Hand")},
        {"first of a tag", lands_on("#player", "Probe")},
        {"i-th of a tag", lands_on("#player[1]", "Hero")},
        {"first of a class", lands_on("%Animator", "Hero")},
        {"i-th of a class, inactive ones included", lands_on("%Button[1]", "btn_hidden")},
        {"i-th child", lands_on("Hero/[1]", "Foot")},
        {"through a reference field", lands_on("Probe:Probe.target/Hand", "Hand")},
        {"through an array element", lands_on("Probe:Probe.items[1]", "Speaker")},
        {"through a component reference", lands_on("Probe:Probe.caption", "Title")},
        {"the first of a name the rest fits", lands_on("Item/Label", "Label")},
        {"under an inactive parent", lands_on("Panel/btn_inner", "btn_inner")},
        {"a tag, then children and fields",
         lands_on("#limb", "Foot") + "expect exists #player:Probe.items[0]/Hand true\n"},
        {"a template by name", "load Runner\nexpect exists Crate/Lid true"},
        {"quoted names with spaces", "spawn \"Main Camera\"\nspawn Lens \"Main Camera\"\nexpect exists \"Main Camera/Lens\" true"},
    };
    // Each case runs as a scenario of its own and loads its scene again where it needs one, so a
    // field set by one case is not carried into the next.
    for (const Case& c : cases) scenario_test::check(c);
}

TEST(ScenarioPaths, APathThatNamesNothingSaysWhere) {
    const Case cases[] = {
        {"no scene", "expect active Probe true", 1, "no object \"Probe\" (no scene is loaded)"},
        {"no such name", "load Runner\nexpect active Nobody true", 2, "no object \"Nobody\" in scene \"Runner\""},
        {"no such child", "load Runner\nexpect active Hero/Nose true", 2, "\"Hero/Nose\": Hero has no child \"Nose\""},
        {"no such tag", "load Runner\nexpect active #ghost true", 2, "no object tagged \"ghost\""},
        {"tag index too large", "load Runner\nexpect active #player[5] true", 2, "only 2 objects tagged \"player\""},
        {"unknown class", "load Runner\nexpect active %Nope true", 2, "unknown class \"Nope\""},
        {"class nobody carries", "load Runner\nexpect active %Camera true", 2, "no object carrying Camera"},
        {"child index too large", "load Runner\nexpect active Hero/[7] true", 2, "Hero has 2 children"},
        {"unknown field", "load Runner\nexpect active Probe:Probe.nope true", 2, "Probe has no field \"nope\""},
        {"not a reference", "load Runner\nexpect active Probe:Probe.speed true", 2, "holds a float, not a reference"},
        {"component missing", "load Runner\nexpect active Hero:Probe.target true", 2, "Hero has no Probe"},
        {"element out of range", "load Runner\nexpect active Probe:Probe.items[5] true", 2,
         "items[5] is out of range: items has 2 elements"},
        {"empty reference", "load Runner\nset Probe Probe.target none\nexpect active Probe:Probe.target true", 3,
         "\"Probe:Probe.target\" is none"},
        {"nothing remembered", "load Runner\nexpect active @who true", 2, "nothing was remembered as @who"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

TEST(ScenarioPaths, ExistsTellsMissingFromWrong) {
    // Three kinds of miss count as absent here: a name, a child and a tag index. Two objects carry
    // the tag, at 0 and 1, so "#player[2]" is one past the end.
    scenario_test::check({"missing objects do not exist",
                          "load Runner\nexpect exists Nobody false\nexpect exists Hero/Nose false\n"
                          "expect exists #player[2] false\nexpect exists Probe true"});
    // A wrong class name is a mistake in the scenario, not an absent object.
    scenario_test::check({"unknown class", "load Runner\nexpect exists %Nope false", 2, "unknown class \"Nope\""});
}

// The watches' one walk of the scene lands every path where resolving it alone would, and on
// nothing where that would fail.
TEST(ScenarioPaths, PathsResolvedTogetherLandWhereEachAloneWould) {
    engine::EngineConfig c;
    c.scenes_dir = std::string(RS_TEST_DATA) + "/scenes";
    c.assets_dir = RS_TEST_DATA;
    c.data_dir = rs_test::process_dir().str("data");
    engine::Engine e(c);
    e.load_now("Runner");
    // Nine of the twelve paths name something as loaded; "Nobody", "Hero/Nose" and "@who" do not.
    // "Foot" is given twice on purpose, so that a repeated path must fill both of its places.
    const std::vector<std::string> texts = {"Foot",      "Hero/Hand", "Item/Label", "#player[1]",
                                            "%Button[1]", "Nobody",    "Hero/Nose",  "Crate/Lid",
                                            "Hero/[1]",  "Probe:Probe.items[1]", "@who", "Foot"};
    std::vector<scenario::ParsedPath> parsed;
    for (const std::string& t : texts) parsed.push_back(scenario::parse_path(t));
    // The pointers are taken in a second loop, once `parsed` is full. Taken while it grew, they
    // would dangle when the vector moved its elements.
    std::vector<const scenario::ParsedPath*> paths;
    for (const scenario::ParsedPath& p : parsed) paths.push_back(&p);
    // Nothing is ever remembered here, so "@who" names nothing in both ways of resolving.
    const scenario::Recall recall = [](const std::string&) -> const engine::Value* { return nullptr; };
    // The engine keeps the scene's order across the changes below.
    auto compare = [&](const char* when) {
        std::vector<engine::GameObject*> together;
        scenario::resolve_objects(e, paths, recall, together);
        EXPECT_EQ(together.size(), texts.size()) << when;
        int found = 0;
        for (size_t i = 0; i < texts.size() && i < together.size(); ++i) {
            // Stays null when resolving alone throws, which is what the shared walk must have put
            // at the same place.
            engine::GameObject* alone = nullptr;
            try {
                alone = &scenario::resolve_object(e, texts[i], recall);
            } catch (const std::exception&) {
            }
            EXPECT_EQ(together[i], alone) << when << ": " << texts[i];
            found += alone != nullptr;
        }
        // The count is checked by the caller because agreement is not enough: two resolvers that
        // both found nothing would agree on every path.
        return found;
    };
    EXPECT_EQ(compare("as loaded"), 9);
    // A renamed object, a new one, a moved one and a destroyed one are each seen at the next pass.
    engine::GameObject& hand = scenario::resolve_object(e, "Hero/Hand", recall);
    // Two changes cancel out: "Hero/Hand" is lost and "Nobody" is gained, so the count stays 9.
    // The reference `hand` goes on naming the same object through the steps below.
    hand.name = "Nobody";
    EXPECT_EQ(compare("renamed"), 9);  // Hero/Hand is gone, Nobody is there
    e.create_object("Foot");
    EXPECT_EQ(compare("made"), 9);
    // With Hand moved away Hero keeps one child, at index 0, so "Hero/[1]" stops resolving and 9
    // becomes 8.
    hand.transform().set_parent(&scenario::resolve_object(e, "Foot", recall).transform());
    EXPECT_EQ(compare("moved"), 8);  // Hero has one child left
    e.destroy(hand);
    // Destroying the object named "Nobody" takes away the last path gained, so 8 becomes 7. The
    // frame is run before the scene is compared again.
    e.frame(1.0 / 60);
    EXPECT_EQ(compare("destroyed"), 7);
}

}  // namespace
