// Commands that reach the platform services: the settings store, the application's facts, the
// packaged assets and the SDK stand-ins.
#include "engine/scenario/services.h"

#include "engine/platform/platform.h"
#include "engine/scenario/commands.h"
#include "engine/sdk/sdk.h"

namespace scenario {
namespace {

// Starts at 2 because the shape has already dealt with the sender and the tapped or received word.
// "k=" passes with an empty value; "=v" has no key and is refused.
void check_push_data(const std::vector<std::string>& a) {
    for (size_t i = 2; i < a.size(); ++i)
        if (a[i].find('=') == std::string::npos || a[i][0] == '=') throw ParseError(a[i], "expected KEY=VALUE");
}

// Two words must be KEY absent, three must be KEY OP VALUE. With more than three, the fourth is
// the one reported; with fewer than two, the empty word makes the message say that the line ends
// early.
void check_expect_prefs(const std::vector<std::string>& a) {
    if (a.size() == 2) {
        if (a[1] != "absent") throw ParseError(a[1], "expected absent, or OP VALUE");
        return;
    }
    if (a.size() != 3) throw ParseError(a.size() > 3 ? a[3] : "", "expected expect prefs KEY OP VALUE or KEY absent");
    check_word("op", a[1]);
}

}  // namespace


namespace {

namespace platform = engine::platform;
namespace sdk = engine::sdk;

// Before the start the choice goes into the configuration; after it, the application that is
// already running is changed instead. exec_package follows the same split.
void exec_platform(Runner& r, const Command& c) {
    if (!r.started())
        r.config().platform = c.args[0];
    else
        platform::app().set_platform(c.args[0]);
}

void exec_package(Runner& r, const Command& c) {
    if (!r.started())
        r.config().package_id = r.word(c, 0);
    else
        platform::app().set_package_id(r.word(c, 0));
}

void exec_prefs_set(Runner& r, const Command& c) {
    r.eng();
    // The shape admits only int, float and string, and `type` is dereferenced on the strength of
    // that. A type word added to the shape must also be known to pref_type_from_name.
    auto type = platform::pref_type_from_name(c.args[1]);
    std::string text = r.word(c, 2);
    auto value = platform::parse_pref_value(*type, text);
    // The shape takes any word as the value, so whether it fits the type is found out only when
    // the command runs, and the result is a Failure instead of a ParseError.
    if (!value) throw Failure("\"" + text + "\" is not a value of type " + c.args[1]);
    platform::prefs().set(r.word(c, 0), std::move(*value));
}

void exec_prefs_delete(Runner& r, const Command& c) {
    r.eng();
    platform::prefs().remove(r.word(c, 0));
}

void exec_prefs_clear(Runner& r, const Command&) {
    r.eng();
    platform::prefs().clear();
}

// The packaged files belong to the installed game, so they stay as set across a restart.
void exec_asset_remove(Runner& r, const Command& c) {
    // The name is resolved now and held by value, so the stored action does not depend on the
    // Command or on what the word would resolve to later.
    r.keep_across_restart([name = r.word(c, 0)] { platform::packaged_assets().remove_for_run(name); });
}

void exec_asset_write(Runner& r, const Command& c) {
    r.keep_across_restart([name = r.word(c, 0), text = r.word(c, 1)] {
        platform::packaged_assets().write_for_run(name, text);
    });
}

void exec_ad_ready(Runner& r, const Command& c) {
    r.eng();
    sdk::simulated_ads().set_rewarded_ready(whole_word(c.args[0]), c.args[1] == "yes");
}

void exec_ad_event(Runner& r, const Command& c) {
    r.eng();
    try {
        // A missing second word is passed on as an empty string. An invalid_argument is turned
        // into a Failure, the type the other commands here use for a step that went wrong.
        sdk::simulated_ads().raise(r.word(c, 0), c.args.size() > 1 ? r.word(c, 1) : std::string());
    } catch (const std::invalid_argument& e) {
        throw Failure(e.what());
    }
}

void exec_ad_fail(Runner& r, const Command& c) {
    r.eng();
    sdk::simulated_ads().set_fail(c.args[0] == "on");
}

void exec_push_status(Runner& r, const Command& c) {
    r.eng();
    sdk::simulated_push().set_status(whole_word(c.args[0]));
}

void exec_push_token(Runner& r, const Command& c) {
    r.eng();
    sdk::simulated_push().deliver_token(r.word(c, 0));
}

void exec_push_message(Runner& r, const Command& c) {
    r.eng();
    sdk::PushMessage m;
    m.from = r.word(c, 0);
    m.notification_opened = c.args[1] == "tapped";
    for (size_t i = 2; i < c.args.size(); ++i) {
        std::string kv = r.word(c, i);
        // Splits at the first `=`, so "a=b=c" becomes the key "a" with the value "b=c". Pairs are
        // appended in the order written, and a repeated key is appended again.
        size_t eq = kv.find('=');
        m.data.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    }
    sdk::simulated_push().deliver_message(m);
}

void exec_analytics_fail(Runner& r, const Command& c) {
    r.eng();
    sdk::simulated_analytics().set_fail(c.args[0] == "on");
}

void exec_url_fail(Runner& r, const Command& c) {
    r.eng();
    platform::app().set_url_fail(c.args[0] == "on");
}

// Handles both forms that check_expect_prefs lets through, told apart by the number of words: two
// mean the key must be absent, three compare the stored value.
void exec_expect_prefs(Runner& r, const Command& c) {
    std::string key = r.word(c, 0);
    auto found = pref_value(r, key);
    if (c.args.size() == 2) {
        if (found) expected("prefs " + key, "absent", show(*found));
        return;
    }
    // `found` is dereferenced right after this, so expected() must leave by throwing.
    if (!found) expected("prefs " + key, c.args[1] + " " + r.word(c, 2), "absent");
    // The wanted text is converted with the stored value as the model, so it is the setting, not
    // the script, that decides how the two are compared.
    engine::Value want = convert_like(r.word(c, 2), *found, r.context(true));
    // For == the message shows just the wanted value; other operators are put in front of it, as
    // in "< 5".
    if (!compare(*found, c.args[1], want))
        expected("prefs " + key, (c.args[1] == "==" ? "" : c.args[1] + " ") + show(want), show(*found));
}

void exec_expect_quit(Runner& r, const Command&) {
    r.eng();
    if (!platform::app().quit_requested()) expected("quit", "the application to have quit", "it running");
}

void exec_expect_banner(Runner& r, const Command& c) {
    r.eng();
    auto b = sdk::simulated_ads().banner();
    // An absent banner becomes the word "none", so one text comparison covers both the absent and
    // the numbered case.
    std::string found = b ? std::to_string(*b) : "none";
    if (found != c.args[0]) expected("banner", c.args[0], found);
}

}  // namespace

void reset_process_services() {
    sdk::ad_sdk_process().reset();
}

std::optional<engine::Value> pref_value(Runner& r, const std::string& key) {
    r.eng();
    auto v = platform::prefs().get(key);
    if (!v) return std::nullopt;
    // The visit turns whichever type the store holds into an engine::Value, so a type added to the
    // store must be one that Value can be built from.
    return std::visit([](const auto& x) { return engine::Value(x); }, *v);
}


// Each shape is a promise to its exec function, which indexes c.args without testing the size for
// required words. Changing a shape means checking the function beside it; the optional word of `ad
// event` is the case where the function does test.
void add_service_commands(std::vector<CommandForm>& t) {
    t.push_back({"platform", "android|desktop", exec_platform, nullptr});
    t.push_back({"package", "word", exec_package, nullptr});
    t.push_back({"prefs set", "word int|float|string word", exec_prefs_set, nullptr});
    t.push_back({"prefs delete", "word", exec_prefs_delete, nullptr});
    t.push_back({"prefs clear", "", exec_prefs_clear, nullptr});
    t.push_back({"asset remove", "word", exec_asset_remove, nullptr});
    t.push_back({"asset write", "word word", exec_asset_write, nullptr});
    t.push_back({"ad ready rewarded", "int yes|no", exec_ad_ready, nullptr});
    t.push_back({"ad event", "word ?word", exec_ad_event, nullptr});
    t.push_back({"ad fail", "on|off", exec_ad_fail, nullptr});
    t.push_back({"push status", "int", exec_push_status, nullptr});
    t.push_back({"push token", "word", exec_push_token, nullptr});
    t.push_back({"push message", "word tapped|received ...", exec_push_message, check_push_data});
    t.push_back({"analytics fail", "on|off", exec_analytics_fail, nullptr});
    t.push_back({"url fail", "on|off", exec_url_fail, nullptr});
    // A shape cannot express "either absent or an operator and a value", so it accepts everything
    // and leaves the count and the operator to check_expect_prefs.
    t.push_back({"expect prefs", "...", exec_expect_prefs, check_expect_prefs});
    t.push_back({"expect quit", "", exec_expect_quit, nullptr});
    t.push_back({"expect banner", "word", exec_expect_banner, [](const std::vector<std::string>& a) {
                     if (a[0] != "none") check_word("count", a[0]);
                 }});
}

}  // namespace scenario
