// The one registry of classes: behaviours and engine components with their fields, operations and
// class-level values, under the names scene files, button bindings, delayed calls and scenarios use.
//
//   RS_REFLECT(Lookat) {
//       r.field("target", &Lookat::target);
//       r.op("SetTarget", &Lookat::SetTarget);
//       r.static_field("instances", [] { return &Lookat::instances; });
//   }
//
// Class-level values belong to the engine running on the thread: declare them
// `static inline thread_local` and register them through a function that names the member, as
// above, so each thread's engine reads its own copy. Every engine starts them at the values they
// had when the class registered.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/value.h"
#include "engine/core/watched.h"
#include "engine/core/asset.h"

namespace engine {

class Component;
class GameObject;
class Transform;
struct ClassInfo;

enum class TypeKind { Bool, Int, Float, String, Vec3, Vec4, Enum, Object, Component, Asset, Array, Call };
enum class AssetKind { Clip, Sprite, Texture };

struct TypeDesc {
    TypeKind kind = TypeKind::Int;
    std::shared_ptr<const TypeDesc> elem;         // arrays
    std::type_index ref_type = typeid(void);      // components: the C++ class referred to
    AssetKind asset = AssetKind::Clip;
    const std::vector<std::string>* enum_names = nullptr;

    std::string name() const;  // "int", "Text", "array of scene object", ...
    // Class name of a component reference, resolved through the registry.
    const ClassInfo* ref_class() const;
};

// One call bound to a button or pointer trigger: an operation of the first behaviour of `cls` on
// `target`, with at most one argument (none when `arg` is empty).
struct BoundCall {
    Ref<GameObject> target;
    std::string cls;
    std::string op;
    Value arg;
};

// An event field with one text argument: scene-bound calls, each given the raised text where its
// operation takes an argument. It remembers its raises so that scenarios can count them.
struct TextEvent {
    std::vector<BoundCall> calls;
    struct Raise {
        size_t journal_index;  // index of the raise's own journal entry
        std::string arg;
    };
    std::vector<Raise> raised;
    void invoke(const std::string& arg);
};

// Enumerations register their names once: RS_ENUM_NAMES(VerticalMode, "forward", "lift").
template <class E>
struct EnumNames;
#define RS_ENUM_NAMES(E, ...)                                             \
    template <>                                                           \
    struct engine::EnumNames<E> {                                         \
        static const std::vector<std::string>& names() {                  \
            static const std::vector<std::string> n{__VA_ARGS__};         \
            return n;                                                     \
        }                                                                 \
    }

namespace detail {
template <class T>
struct is_ref : std::false_type {};
template <class T>
struct is_ref<Ref<T>> : std::true_type {
    using type = T;
};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {
    using type = T;
};
template <class T>
struct is_shared : std::false_type {};
template <class T>
struct is_shared<std::shared_ptr<T>> : std::true_type {
    using type = T;
};

template <class T>
TypeDesc type_of();
template <class T>
Value to_value(const T& v);
template <class T>
T from_value(const Value& v);
[[noreturn]] void bad_value(const char* expected, const Value& got);
Component* component_of(ObjectId id, std::type_index type);
}  // namespace detail

struct FieldInfo {
    std::string name;
    TypeDesc type;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;
    // The first value of the field of a component still being built (scene loading and copies):
    // like `set`, but a watched field's write is not counted.
    std::function<void(Component&, const Value&)> init;
    // For TextEvent fields: the event itself.
    std::function<const TextEvent*(const Component&)> event;
    bool read_only = false;  // a property without a setter: read, never copied or loaded
};

struct StaticFieldInfo {
    std::string name;  // "Class.field"
    TypeDesc type;
    std::function<Value()> get;
    std::function<void(const Value&)> set;
    Value initial;
};

struct OpInfo {
    std::string name;
    std::vector<TypeDesc> params;
    bool has_result = false;
    bool is_static = false;
    // `self` is null for class-level operations.
    std::function<Value(Component* self, std::span<const Value> args)> invoke;
};

// Which lifecycle calls a class has, so the frame visits only those that do something.
enum Hook : uint32_t {
    kAwake = 1, kOnEnable = 2, kOnDisable = 4, kStart = 8, kUpdate = 16, kFixedUpdate = 32,
    kLateUpdate = 64, kOnGui = 128, kOnDestroy = 256,
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::type_index base_type = typeid(void);
    const ClassInfo* base = nullptr;  // resolved when the registry is sealed
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract classes
    std::vector<FieldInfo> fields;                      // own and inherited, after sealing
    std::vector<OpInfo> ops;
    std::vector<StaticFieldInfo> statics;
    // Scene invariants of the class, checked when a scene loads: each problem names the field.
    std::function<void(const Component&, std::vector<std::string>& problems)> validate;
    uint32_t hooks = 0;
    int order = 0;  // position in name order: the frame visits classes in this order

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    // The overload of `n` that takes `argc` arguments.
    const OpInfo* op(std::string_view n, size_t argc) const;
    const StaticFieldInfo* static_field(std::string_view field_name) const;
    bool is_a(std::string_view class_name) const;
};

class Registry {
public:
    static Registry& get();
    ClassInfo& add(std::string name, std::type_index type);
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    // Resolves bases and orders; called by every engine at start. Idempotent.
    void seal();
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }
    // "Class.field" -> its static field.
    const StaticFieldInfo* find_static(std::string_view dotted) const;
    void reset_statics() const;

private:
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::unordered_map<std::string, ClassInfo*> by_name_;
    std::unordered_map<std::type_index, ClassInfo*> by_type_;
    bool sealed_ = false;
};

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class B>
    ClassBuilder& base() {
        info_.base_type = typeid(B);
        return *this;
    }
    ClassBuilder& validate(std::function<void(const T&, std::vector<std::string>&)> check) {
        info_.validate = [check](const Component& c, std::vector<std::string>& p) {
            check(static_cast<const T&>(c), p);
        };
        return *this;
    }
    ClassBuilder& abstract() {
        info_.create = nullptr;
        return *this;
    }

    template <class M>
    ClassBuilder& field(std::string name, M T::*mp) {
        info_.fields.push_back(FieldInfo{
            std::move(name), detail::type_of<M>(),
            [mp](const Component& c) { return detail::to_value<M>(static_cast<const T&>(c).*mp); },
            [mp](Component& c, const Value& v) { static_cast<T&>(c).*mp = detail::from_value<M>(v); },
            {}, {}});
        if constexpr (is_watched<M>::value)
            info_.fields.back().init = [mp](Component& c, const Value& v) {
                (static_cast<T&>(c).*mp).init(detail::from_value<typename M::value_type>(v));
            };
        else
            info_.fields.back().init = info_.fields.back().set;
        if constexpr (std::is_same_v<M, TextEvent>)
            info_.fields.back().event = [mp](const Component& c) { return &(static_cast<const T&>(c).*mp); };
        return *this;
    }

    // A field read (and optionally written) through operations: `r.property("x", &T::x, &T::set_x)`.
    template <class R, class C>
    ClassBuilder& property(std::string name, R (C::*getter)() const, void (C::*setter)(R) = nullptr) {
        using M = std::decay_t<R>;
        FieldInfo f{std::move(name), detail::type_of<M>(),
                    [getter](const Component& c) { return detail::to_value<M>((static_cast<const T&>(c).*getter)()); },
                    {}, {}, {}};
        std::string n = f.name;
        if (setter)
            f.set = [setter](Component& c, const Value& v) { (static_cast<T&>(c).*setter)(detail::from_value<M>(v)); };
        else {
            f.set = [n](Component&, const Value&) { throw std::invalid_argument(n + " is read-only"); };
            f.read_only = true;
        }
        f.init = f.set;
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A class-level value reached through `where`, a function answering the current thread's
    // copy: `r.static_field("x", [] { return &T::x; })`.
    template <class F>
        requires std::is_invocable_v<F&> && std::is_pointer_v<std::invoke_result_t<F&>>
    ClassBuilder& static_field(std::string name, F where) {
        using M = std::remove_pointer_t<std::invoke_result_t<F&>>;
        info_.statics.push_back(StaticFieldInfo{std::move(name), detail::type_of<M>(),
                                                [where] { return detail::to_value<M>(*where()); },
                                                [where](const Value& v) { *where() = detail::from_value<M>(v); },
                                                detail::to_value<M>(*where())});
        return *this;
    }
    // A process-wide class-level value: shared by every engine in the process, so only for values
    // that are the same for all of them.
    template <class M>
        requires(!std::is_function_v<M>)
    ClassBuilder& static_field(std::string name, M* p) {
        return static_field(std::move(name), [p] { return p; });
    }

    template <class R, class C, class... A>
    ClassBuilder& op(std::string name, R (C::*fn)(A...)) {
        add_op<R, A...>(std::move(name), [fn](Component* self, auto&&... a) -> R {
            return (static_cast<T*>(self)->*fn)(std::forward<decltype(a)>(a)...);
        });
        return *this;
    }
    template <class R, class C, class... A>
    ClassBuilder& op(std::string name, R (C::*fn)(A...) const) {
        add_op<R, A...>(std::move(name), [fn](Component* self, auto&&... a) -> R {
            return (static_cast<const T*>(self)->*fn)(std::forward<decltype(a)>(a)...);
        });
        return *this;
    }
    template <class R, class... A>
    ClassBuilder& static_op(std::string name, R (*fn)(A...)) {
        add_op<R, A...>(std::move(name), [fn](Component*, auto&&... a) -> R {
            return fn(std::forward<decltype(a)>(a)...);
        });
        info_.ops.back().is_static = true;
        return *this;
    }

private:
    template <class R, class... A, class F>
    void add_op(std::string name, F call) {
        OpInfo op;
        op.name = std::move(name);
        op.params = {detail::type_of<std::decay_t<A>>()...};
        op.has_result = !std::is_void_v<R>;
        op.invoke = [call](Component* self, std::span<const Value> args) -> Value {
            if (args.size() != sizeof...(A))
                throw std::invalid_argument("takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                                            std::to_string(args.size()));
            return invoke_with<R, A...>(call, self, args, std::index_sequence_for<A...>{});
        };
        info_.ops.push_back(std::move(op));
    }
    template <class R, class... A, class F, size_t... I>
    static Value invoke_with(const F& call, Component* self, std::span<const Value> args,
                             std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            call(self, detail::from_value<std::decay_t<A>>(args[I])...);
            return Value{};
        } else {
            return detail::to_value<std::decay_t<R>>(call(self, detail::from_value<std::decay_t<A>>(args[I])...));
        }
    }

    ClassInfo& info_;
};

namespace detail {
template <class T>
uint32_t hooks_of();
template <class T>
struct Registrar {
    Registrar(const char* name, void (*body)(ClassBuilder<T>&)) {
        ClassInfo& info = Registry::get().add(name, typeid(T));
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            if (!info.create) info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.hooks = hooks_of<T>();
        ClassBuilder<T> b(info);
        body(b);
    }
};
}  // namespace detail

#define RS_REFLECT_CONCAT2(a, b) a##b
#define RS_REFLECT_CONCAT(a, b) RS_REFLECT_CONCAT2(a, b)
// Registers class T (its bare name is the reflected name); the block receives `r`, a ClassBuilder.
#define RS_REFLECT(T) RS_REFLECT_NAMED(T, #T)
#define RS_REFLECT_NAMED(T, NAME)                                                                        \
    static void RS_REFLECT_CONCAT(rs_reflect_body_, __LINE__)(::engine::ClassBuilder<T> & r);              \
    static ::engine::detail::Registrar<T> RS_REFLECT_CONCAT(rs_reflect_reg_, __LINE__){                    \
        NAME, &RS_REFLECT_CONCAT(rs_reflect_body_, __LINE__)};                                             \
    static void RS_REFLECT_CONCAT(rs_reflect_body_, __LINE__)([[maybe_unused]] ::engine::ClassBuilder<T> & r)

}  // namespace engine

#include "engine/core/reflect_impl.h"
