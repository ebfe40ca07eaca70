// The bridge to native plug-in classes, which exist only on Android. Classes are found by their
// native name; a class has class-level methods, some of which hand back an instance with methods
// of its own. Arguments are strings. Off Android every use throws, as the real bridge does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

using PluginArgs = std::vector<std::string>;

// The native side: what a plug-in class does. Unknown methods throw std::runtime_error.
class NativeObject {
  public:
    virtual ~NativeObject() = default;
    virtual std::string call(std::string_view method, const PluginArgs& args) = 0;
};

class NativeClass {
  public:
    virtual ~NativeClass() = default;
    virtual std::string call_static(std::string_view method, const PluginArgs& args) = 0;
    virtual std::shared_ptr<NativeObject> call_static_object(std::string_view method,
                                                             const PluginArgs& args) = 0;
};

class PluginBridge;
namespace detail {
struct PluginGuard;  // what every handle checks: the bridge is alive and the platform is Android
}

// Handles the game keeps. Each use checks the platform again; a handle that outlives its
// bridge throws instead of reaching freed state.
class PluginObject {
  public:
    PluginObject() = default;
    std::string call(std::string_view method, const PluginArgs& args = {}) const;
    explicit operator bool() const { return object_ != nullptr; }

  private:
    friend class PluginClass;
    PluginObject(std::weak_ptr<const detail::PluginGuard> g, std::shared_ptr<NativeObject> o)
        : guard_(std::move(g)), object_(std::move(o)) {}
    std::weak_ptr<const detail::PluginGuard> guard_;
    std::shared_ptr<NativeObject> object_;
};

class PluginClass {
  public:
    const std::string& name() const { return name_; }
    std::string call_static(std::string_view method, const PluginArgs& args = {}) const;
    PluginObject call_static_object(std::string_view method, const PluginArgs& args = {}) const;

  private:
    friend class PluginBridge;
    PluginClass(std::weak_ptr<const detail::PluginGuard> g, std::string n, std::shared_ptr<NativeClass> c)
        : guard_(std::move(g)), name_(std::move(n)), class_(std::move(c)) {}
    std::weak_ptr<const detail::PluginGuard> guard_;
    std::string name_;
    std::shared_ptr<NativeClass> class_;
};

class PluginBridge {
  public:
    // `is_android` is asked at every use.
    explicit PluginBridge(std::function<bool()> is_android);
    ~PluginBridge();

    void register_class(std::string name, std::shared_ptr<NativeClass> native);
    // Throws std::runtime_error off Android and for a class that is not there.
    PluginClass find_class(std::string_view name) const;

  private:
    std::shared_ptr<const detail::PluginGuard> guard_;
    std::map<std::string, std::shared_ptr<NativeClass>, std::less<>> classes_;
};

// The feedback-mail class's native name, and a stand-in that records its calls in the journal:
// `instance` for the class-level method, `sendEmail "a" "b" "c" "d"` for the instance method.
inline constexpr std::string_view kFeedbackMailClass = "com.tyr.emailcompose.EmailActivity";
std::shared_ptr<NativeClass> make_feedback_mail_stand_in();

// A call as the journal shows it: the method, then each argument in double quotes (with \" and
// \\ escaped).
std::string plugin_call_text(std::string_view method, const PluginArgs& args);

}  // namespace engine::platform
