// The scene rules of the menu classes, as the loader and `roboshift scenes check` apply them: each
// problem names the field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/scene_loader.h"

namespace {

namespace fs = std::filesystem;

// A private folder of scene files with a build order of just the scene under test.
class SceneFolder {
public:
    // mkdtemp overwrites the six X's in place, so the template must be a writable local array and
    // not a pointer to a literal.
    SceneFolder() {
        char tmpl[] = "/tmp/rs-menus-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
        dir_ = tmpl;
    }
    ~SceneFolder() {
        // The overload taking an error code reports a failed removal through `ec` and does not
        // throw, which matters inside a destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // `objects` is the inside of the JSON array, without its brackets. Each stream is a temporary
    // that closes at the end of its own statement, so both files are on disk before check_scenes
    // reads the folder.
    std::vector<std::string> check(const std::string& objects) {
        std::ofstream(dir_ / "build.json") << R"({"scenes": ["s"]})";
        std::ofstream(dir_ / "s.json") << R"({"objects": [)" << objects << "]}";
        return engine::check_scenes(dir_.string());
    }

private:
    fs::path dir_;
};

// Glues two pieces together: the JSON list of names, then the objects they name, each led by a
// comma. For n = 2 that is `["b0", "b1"]` followed by `, {"name": "b0", ...}, {"name": "b1",
// ...}`; for n = 0 it is just `[]`.
std::string buttons(int n) {
    std::string list, objects;
    for (int i = 0; i < n; ++i) {
        const std::string name = "b" + std::to_string(i);
        list += (i ? ", \"" : "\"") + name + "\"";
        objects += R"(, {"name": ")" + name + R"(", "components": [{"type": "Button"}], "children": [{"name": "lock"}]})";
    }
    return "[" + list + "]" + objects;
}

// A screen object carrying `cls` with `n` entries in levelsContent, plus the entries themselves.
std::string screen(const std::string& cls, int n) {
    const std::string b = buttons(n);
    // The names hold no bracket, so the first `]` closes the name list even though the objects
    // after it contain more of them. With n = 0 the split is 2 and the second piece is empty.
    const auto split = b.find(']') + 1;
    return R"({"name": "screen", "components": [{"type": "AudioSource"}, {"type": ")" + cls +
           R"(", "fields": {"levelsContent": )" + b.substr(0, split) + "}}]}" + b.substr(split);
}

TEST(MenuSceneChecks, EachRuleNamesItsField) {
    struct Case {
        const char* why;
        std::string objects;
        const char* problem;  // empty: the scene passes
    };
    // The failing list cases sit below the limit their message gives, such as 1 entry of 2, 3 of 4
    // or 4 of 5; the passing ones sit exactly on it, at 2 and 5.
    const Case cases[] = {
        {"the city list must reach the largest open count", screen("LevelSelection_389", 1),
         "s.json: screen: LevelSelection_389: levelsContent: holds 1 entries; the screen opens up to 2"},
        {"two cities are enough", screen("LevelSelection_389", 2), ""},
        {"a mission screen opens up to five", screen("MissionOneSelection_389", 4),
         "s.json: screen: MissionOneSelection_389: levelsContent: holds 4 entries; the screen opens up to 5"},
        {"five, without the never-opened sixth", screen("MissionTwoSelection", 5), ""},
        {"the third mission screen too", screen("MissionThreeSelection", 0),
         "s.json: screen: MissionThreeSelection: levelsContent: holds 0 entries; the screen opens up to 5"},
        {"the four-level screen opens up to four", screen("HorselevelSelection", 3),
         "s.json: screen: HorselevelSelection: levelsContent: holds 3 entries; the screen opens up to 4"},
        {"a carousel needs a model", R"({"name": "c", "components": [{"type": "HorseSelection"}]})",
         "s.json: c: HorseSelection: GOList: holds no model"},
        {"one model is enough",
         R"({"name": "c", "components": [{"type": "HorseSelection", "fields": {"GOList": ["m"]}}]}, {"name": "m"})", ""},
        {"a fader needs something to fade", R"({"name": "f", "components": [{"type": "ScreenFader"}]})",
         "s.json: f: ScreenFader: FadeImg, sr: the object carries neither an Image nor a SpriteRenderer"},
        {"a fader fades one of the two",
         R"({"name": "f", "components": [{"type": "Image"}, {"type": "SpriteRenderer"}, {"type": "ScreenFader"}]})",
         "s.json: f: ScreenFader: FadeImg, sr: the object carries both an Image and a SpriteRenderer"},
        {"an image alone", R"({"name": "f", "components": [{"type": "Image"}, {"type": "ScreenFader"}]})", ""},
        {"a sprite alone", R"({"name": "f", "components": [{"type": "SpriteRenderer"}, {"type": "ScreenFader"}]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new folder per case keeps one scene's files out of the next check.
        SceneFolder folder;
        const auto problems = folder.check(c.objects);
        if (std::string(c.problem).empty()) {
            // The message is only evaluated when the expectation fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            // Stops the test before problems[0] is read from an empty list. Exactly one problem
            // also means that the helper objects in the scene, such as the buttons and their
            // locks, raise none of their own.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
}

}  // namespace
