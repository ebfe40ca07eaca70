#include "engine/platform/plugins.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/core/journal.h"

namespace engine::platform {

// The bridge holds the lasting shared pointer and handles hold weak ones, so the guard expires
// with the bridge.
struct detail::PluginGuard {
    std::function<bool()> is_android;
};

namespace {

// The locked pointer keeps the guard alive while is_android runs. A dead bridge is reported first,
// since its platform can no longer be asked.
void check(const std::weak_ptr<const detail::PluginGuard>& weak, std::string_view what) {
    auto guard = weak.lock();
    if (!guard) throw std::runtime_error(fmt::format("plug-in bridge no longer available ({})", what));
    if (!guard->is_android())
        throw std::runtime_error(fmt::format("native plug-ins exist only on Android ({})", what));
}

class FeedbackMailObject : public NativeObject {
  public:
    std::string call(std::string_view method, const PluginArgs& args) override {
        if (method != "sendEmail" || args.size() != 4)
            throw std::runtime_error(fmt::format("{} has no method {} taking {} arguments",
                                                 kFeedbackMailClass, method, args.size()));
        // Journalled only after the name and argument count match, so refused calls leave no
        // entry.
        journal().add(JournalKind::Plugin, plugin_call_text(method, args));
        return {};
    }
};

class FeedbackMailClass : public NativeClass {
  public:
    std::string call_static(std::string_view method, const PluginArgs& args) override {
        throw std::runtime_error(
            fmt::format("{} has no class-level method {} returning text", kFeedbackMailClass, method));
    }
    std::shared_ptr<NativeObject> call_static_object(std::string_view method,
                                                     const PluginArgs& args) override {
        if (method != "instance" || !args.empty())
            throw std::runtime_error(fmt::format("{} has no class-level method {} taking {} arguments",
                                                 kFeedbackMailClass, method, args.size()));
        journal().add(JournalKind::Plugin, plugin_call_text(method, args));
        return std::make_shared<FeedbackMailObject>();
    }
};

}  // namespace

// With arguments a"b and an empty string, method m gives m "a\"b" "". Line breaks pass through
// unescaped.
std::string plugin_call_text(std::string_view method, const PluginArgs& args) {
    std::string out(method);
    for (const auto& a : args) {
        out += " \"";
        for (char c : a) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::string PluginObject::call(std::string_view method, const PluginArgs& args) const {
    // Tested before the guard: a default-made handle has an empty guard too, and would otherwise
    // be reported as a lost bridge.
    if (!object_) throw std::runtime_error(fmt::format("plug-in call {} on an empty object", method));
    check(guard_, method);
    return object_->call(method, args);
}

std::string PluginClass::call_static(std::string_view method, const PluginArgs& args) const {
    check(guard_, name_);
    return class_->call_static(method, args);
}

PluginObject PluginClass::call_static_object(std::string_view method, const PluginArgs& args) const {
    check(guard_, name_);
    auto object = class_->call_static_object(method, args);
    // A null result becomes an exception here, so a returned handle always holds an object.
    if (!object) throw std::runtime_error(fmt::format("{}.{} gave no object", name_, method));
    return PluginObject(guard_, std::move(object));
}

PluginBridge::PluginBridge(std::function<bool()> is_android)
    : guard_(std::make_shared<const detail::PluginGuard>(detail::PluginGuard{std::move(is_android)})) {}

PluginBridge::~PluginBridge() = default;

// A second registration under a name replaces the first, yet handles already given out share
// ownership of the old class and keep using it.
void PluginBridge::register_class(std::string name, std::shared_ptr<NativeClass> native) {
    classes_.insert_or_assign(std::move(name), std::move(native));
}

PluginClass PluginBridge::find_class(std::string_view name) const {
    // Checked before the lookup, so off Android even an unknown name gets the platform error. A
    // name registered with a null class counts as not found.
    check(guard_, name);
    auto it = classes_.find(name);
    if (it == classes_.end() || !it->second)
        throw std::runtime_error(fmt::format("native class not found: {}", name));
    return PluginClass(guard_, it->first, it->second);
}

std::shared_ptr<NativeClass> make_feedback_mail_stand_in() { return std::make_shared<FeedbackMailClass>(); }

}  // namespace engine::platform
