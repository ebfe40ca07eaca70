// `roboshift prefs list|get|set|delete`: the settings store of a data folder, from outside the game.
#include <iostream>
#include <memory>
#include <string>

#include "app/command.h"
#include "engine/platform/platform.h"
#include "engine/platform/settings_store.h"

namespace {

using engine::platform::SettingsStore;

// One set of arguments serves all four actions, each binding what it needs: list nothing, get and
// delete the key, set all three. They can share it because exactly one action is accepted per
// call.
struct PrefsArgs {
    std::string key;
    std::string type;
    std::string value;
};

// As the scenario language writes a word: in double quotes, with \" and \\, when it would not
// read back as one word otherwise. So a `list` line can be pasted into a scenario's `prefs set`.
std::string word(const std::string& s) {
    // The empty string is quoted too, as it would otherwise leave no word on the line at all. With
    // quoting, say "hi" becomes "say \"hi\"".
    bool plain = !s.empty() && s.find_first_of(" \t\r\n\"\\#") == std::string::npos;
    if (plain) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Status 2 stands for a failed operation or an unusable value; a key that is merely absent gives 1
// instead, so a script can tell the two apart.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "prefs: " << message << "\n";
    throw app::ExitStatus{2};
}

// Opens the store in the given data folder, or in the platform's default one when none is given.
// Errors from finding the folder and from opening the store both end in fail, which does not
// return, so no path reaches the end without a store.
std::unique_ptr<SettingsStore> open_store(const app::CommonOptions& common) {
    try {
        auto dir = common.data_dir.empty() ? engine::platform::default_data_dir()
                                           : std::filesystem::path(common.data_dir);
        return std::make_unique<SettingsStore>(dir);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

// Carries out one action, named by the word its subcommand was registered with. Success returns
// normally; other outcomes leave by exception.
void run(const std::string& action, const PrefsArgs& a, const app::CommonOptions& common) {
    // Reading a store that does not exist answers as an empty one would, and creates nothing.
    if (action == "list" || action == "get") {
        // This has to choose the same folder as open_store, or the existence check would look at a
        // different store from the one opened afterwards.
        auto dir = common.data_dir.empty() ? engine::platform::default_data_dir() : std::filesystem::path(common.data_dir);
        std::error_code ec;
        // The shortcut needs a definite "not there". When the check itself fails, for example on a
        // folder that may not be searched, ec is set and the code goes on to open the store, so
        // the trouble is not mistaken for an empty store.
        if (!std::filesystem::exists(dir / SettingsStore::kFileName, ec) && !ec) {
            if (action == "get") {
                std::cerr << "prefs: no key " << word(a.key) << "\n";
                throw app::ExitStatus{1};
            }
            return;
        }
    }
    auto store = open_store(common);
    try {
        if (action == "list") {
            for (const auto& e : store->list())
                std::cout << word(e.key) << " "
                          << engine::platform::pref_type_name(engine::platform::pref_type_of(e.value)) << " "
                          << word(engine::platform::pref_value_text(e.value)) << "\n";
        } else if (action == "get") {
            auto v = store->get(a.key);
            if (!v) {
                std::cerr << "prefs: no key " << word(a.key) << "\n";
                throw app::ExitStatus{1};
            }
            std::cout << engine::platform::pref_value_text(*v) << "\n";
        } else if (action == "set") {
            // Type and value are both settled before the store is changed: an unknown type or a
            // value that does not parse leaves v empty and ends in fail, with the old entry
            // untouched.
            auto type = engine::platform::pref_type_from_name(a.type);
            auto v = type ? engine::platform::parse_pref_value(*type, a.value) : std::nullopt;
            if (!v) fail(word(a.value) + " is not a valid " + a.type);
            store->set(a.key, std::move(*v));
        } else if (action == "delete") {
            store->remove(a.key);
        }
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
}

}  // namespace

static app::CommandRegistrar reg("prefs", [](CLI::App& root, app::CommonOptions& common) {
    auto* prefs = root.add_subcommand("prefs", "Read and change the settings store of a data folder");
    prefs->require_subcommand(1);
    app::add_common_options(*prefs, common, app::kData);
    auto args = std::make_shared<PrefsArgs>();
    // Ties a subcommand to run. The name is kept as a bare pointer, which holds because the
    // callers pass string literals; a temporary string's text would be gone by the time the
    // callback runs. Each callback also shares ownership of args.
    auto action = [&common, args](CLI::App* cmd, const char* name) {
        cmd->fallthrough();  // the common options may follow the action
        cmd->callback([&common, args, name] { run(name, *args, common); });
    };

    action(prefs->add_subcommand("list", "Every key with its type and value"), "list");

    auto* get = prefs->add_subcommand("get", "Print a key's value; exit status 1 when it is absent");
    get->add_option("KEY", args->key, "Key")->type_name("KEY")->required();
    action(get, "get");

    auto* set = prefs->add_subcommand("set", "Store a value under a key");
    // Positional arguments are filled in the order they are added, so the order here is the
    // command's syntax: set volume float 0.5.
    set->add_option("KEY", args->key, "Key")->type_name("KEY")->required();
    set->add_option("TYPE", args->type, "Type of the value")
        ->type_name("int|float|string")
        ->required()
        ->check(CLI::IsMember({"int", "float", "string"}).description(""));
    set->add_option("VALUE", args->value, "Value")->type_name("VALUE")->required();
    action(set, "set");

    auto* del = prefs->add_subcommand("delete", "Remove a key");
    del->add_option("KEY", args->key, "Key")->type_name("KEY")->required();
    action(del, "delete");
});
