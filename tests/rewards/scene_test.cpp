// The reward scene as a person meets it: every button says what it does, and every message a spin
// request puts up can be put away again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

json reward_scene() {
    std::ifstream in(std::filesystem::path(RS_SOURCE_DIR) / "scenes" / "Rewards.json");
    return json::parse(in);
}

const json* component(const json& object, const std::string& type) {
    const auto list = object.find("components");
    if (list == object.end()) return nullptr;
    for (const json& c : *list)
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// The first non-empty text of the object or of its descendants.
std::string label_of(const json& object) {
    if (const json* t = component(object, "Text")) {
        const std::string text = t->value("fields", json::object()).value("text", "");
        if (!text.empty()) return text;
    }
    for (const json& child : object.value("children", json::array()))
        if (std::string l = label_of(child); !l.empty()) return l;
    return "";
}

template <class F>
void each_object(const json& objects, const std::string& parent, F&& f) {
    for (const json& o : objects) {
        const std::string path = parent.empty() ? o.at("name").get<std::string>() : parent + "/" + o.at("name").get<std::string>();
        f(o, path);
        each_object(o.value("children", json::array()), path, f);
    }
}

TEST(RewardSceneLayout, EveryButtonIsLabelled) {
    int buttons = 0;
    each_object(reward_scene().at("objects"), "", [&](const json& o, const std::string& path) {
        if (!component(o, "Button")) return;
        ++buttons;
        EXPECT_FALSE(label_of(o).empty()) << path << " is a button without a label";
    });
    EXPECT_GT(buttons, 20);
}

// A message shown by a refused spin hides itself when tapped.
TEST(RewardSceneLayout, EveryRefusalMessageCanBePutAway) {
    std::vector<std::string> messages;
    each_object(reward_scene().at("objects"), "", [&](const json& o, const std::string& path) {
        const std::string name = o.at("name");
        if (name != "NoEnoughCoins" && name != "NotEnoughTries") return;
        messages.push_back(path);
        const json* button = component(o, "Button");
        const json* toggle = component(o, "PanelToggle");
        ASSERT_TRUE(button && toggle) << path << " cannot be tapped away";
        EXPECT_EQ(toggle->at("fields").at("target"), path) << path;
        const json& calls = button->at("fields").at("on_click");
        ASSERT_EQ(calls.size(), 1u) << path;
        EXPECT_EQ(calls[0].at("target"), path) << path;
        EXPECT_EQ(calls[0].at("class"), "PanelToggle") << path;
        EXPECT_EQ(calls[0].at("op"), "Hide") << path;
    });
    // The coins message, the coin wheel's tries message and one on each of the six wheel panels.
    EXPECT_EQ(messages.size(), 8u);
}

}  // namespace
