// Conversions between C++ field types and Values; included by reflect.h.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "engine/core/gameobject.h"

namespace engine::detail {

// Builds the description at compile-time-chosen branches, whose order matters: special cases such
// as Ref<GameObject> must come before the general ones that would also accept them.
template <class T>
TypeDesc type_of() {
    TypeDesc t;
    if constexpr (is_watched<T>::value) {
        // A watched field is described as the value it wraps, so its wrapper never shows in the
        // type.
        return type_of<typename T::value_type>();
    } else if constexpr (std::is_same_v<T, bool>) {
        t.kind = TypeKind::Bool;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        t.kind = TypeKind::Int;
    } else if constexpr (std::is_same_v<T, float>) {
        t.kind = TypeKind::Float;
    } else if constexpr (std::is_same_v<T, std::string>) {
        t.kind = TypeKind::String;
    } else if constexpr (std::is_same_v<T, Vec3>) {
        t.kind = TypeKind::Vec3;
    } else if constexpr (std::is_same_v<T, Vec4>) {
        t.kind = TypeKind::Vec4;
    } else if constexpr (std::is_enum_v<T>) {
        t.kind = TypeKind::Enum;
        // Points at the static list inside names(), which outlives the description. An enumeration
        // without RS_ENUM_NAMES fails to compile here.
        t.enum_names = &EnumNames<T>::names();
    } else if constexpr (std::is_same_v<T, Ref<GameObject>>) {
        t.kind = TypeKind::Object;
    } else if constexpr (is_ref<T>::value) {
        t.kind = TypeKind::Component;
        // Only the C++ type is kept; ref_class looks it up later, because the referred class may
        // not have registered yet.
        t.ref_type = typeid(typename is_ref<T>::type);
    } else if constexpr (std::is_same_v<T, std::shared_ptr<AudioClip>>) {
        t.kind = TypeKind::Asset;
        t.asset = AssetKind::Clip;
    } else if constexpr (std::is_same_v<T, std::shared_ptr<Sprite>>) {
        t.kind = TypeKind::Asset;
        t.asset = AssetKind::Sprite;
    } else if constexpr (std::is_same_v<T, std::shared_ptr<Texture>>) {
        t.kind = TypeKind::Asset;
        t.asset = AssetKind::Texture;
    } else if constexpr (std::is_same_v<T, BoundCall>) {
        t.kind = TypeKind::Call;
    } else if constexpr (std::is_same_v<T, TextEvent>) {
        // Written in scenes as its list of calls.
        t.kind = TypeKind::Array;
        t.elem = std::make_shared<TypeDesc>(type_of<BoundCall>());
    } else if constexpr (is_vector<T>::value) {
        t.kind = TypeKind::Array;
        // Recurses on the element type, so a vector of vectors of float becomes an array of arrays
        // of float.
        t.elem = std::make_shared<TypeDesc>(type_of<typename is_vector<T>::type>());
    } else {
        // The condition depends on T, so it fails only when an unsupported type is actually used.
        static_assert(sizeof(T) == 0, "this type cannot be reflected");
    }
    return t;
}

// The inverse of from_value for the stored data: the two must agree on the form each type takes,
// since copies of fields pass through both.
template <class T>
Value to_value(const T& v) {
    if constexpr (is_watched<T>::value) {
        return to_value<typename T::value_type>(v.get());
    } else if constexpr (std::is_enum_v<T>) {
        // Enumerations travel as their integer, and from_value accepts that integer back.
        return Value(static_cast<int32_t>(v));
    } else if constexpr (is_ref<T>::value) {
        // A reference whose target is gone is written as id 0, so the stale id does not travel on.
        return Value(ObjRef{v.get() ? v.id() : 0});
    } else if constexpr (is_shared<T>::value) {
        // Stored as the common Asset base; from_value checks the concrete kind when it is read
        // back.
        return Value(std::static_pointer_cast<Asset>(v));
    } else if constexpr (std::is_same_v<T, BoundCall>) {
        // The order target, class, operation, argument is the one from_value reads by position.
        return Value(ValueList{to_value(v.target), Value(v.cls), Value(v.op), v.arg});
    } else if constexpr (std::is_same_v<T, TextEvent>) {
        // Only the calls are carried over; the record of raises stays with the original event.
        return to_value(v.calls);
    } else if constexpr (is_vector<T>::value) {
        ValueList l;
        l.reserve(v.size());
        for (const auto& e : v) l.push_back(to_value<typename is_vector<T>::type>(e));
        return Value(std::move(l));
    } else {
        return Value(v);
    }
}

// Converts a Value to T or throws through bad_value. That function does not return, so the
// branches that end with it need no result after it.
template <class T>
T from_value(const Value& v) {
    if constexpr (is_watched<T>::value) {
        return T(from_value<typename T::value_type>(v));
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v.is<bool>()) return v.as<bool>();
        bad_value("a bool", v);
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_enum_v<T>) {
        if (v.is<int32_t>()) return static_cast<T>(v.as<int32_t>());
        // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. For an enumeration the
        // number is not checked against the registered names.
        if (v.is<float>()) return static_cast<T>(static_cast<int32_t>(v.as<float>()));
        bad_value("an integer", v);
    } else if constexpr (std::is_same_v<T, float>) {
        if (v.is<float>()) return v.as<float>();
        if (v.is<int32_t>()) return static_cast<float>(v.as<int32_t>());
        bad_value("a number", v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (v.is<std::string>()) return v.as<std::string>();
        bad_value("a string", v);
    } else if constexpr (std::is_same_v<T, Vec3>) {
        if (v.is<Vec3>()) return v.as<Vec3>();
        bad_value("a 3-vector", v);
    } else if constexpr (std::is_same_v<T, Vec4>) {
        if (v.is<Vec4>()) return v.as<Vec4>();
        // A 3-vector is accepted as an opaque colour: 0.2, 0.4, 0.6 becomes 0.2, 0.4, 0.6, 1.
        if (v.is<Vec3>()) return Vec4{v.as<Vec3>().x, v.as<Vec3>().y, v.as<Vec3>().z, 1.f};
        bad_value("a colour", v);
    } else if constexpr (std::is_same_v<T, Ref<GameObject>>) {
        if (v.is_none()) return {};
        if (!v.is<ObjRef>()) bad_value("a scene object", v);
        Object* o = Object::find(v.as<ObjRef>().id);
        if (auto* go = as_game_object(o)) return Ref<GameObject>(go);
        // A reference to a component is accepted where a scene object is wanted and stands for the
        // object that owns it.
        if (auto* c = dynamic_cast<Component*>(o)) return Ref<GameObject>(&c->game_object());
        return {};
    } else if constexpr (is_ref<T>::value) {
        using C = typename is_ref<T>::type;
        if (v.is_none()) return {};
        if (!v.is<ObjRef>()) bad_value("a component reference", v);
        // The search may settle on a sibling of the referenced component. Finding none gives an
        // empty reference, not an error; the static_cast relies on component_of having matched the
        // class.
        return T(static_cast<C*>(component_of(v.as<ObjRef>().id, typeid(C))));
    } else if constexpr (is_shared<T>::value) {
        using A = typename is_shared<T>::type;
        if (v.is_none()) return {};
        // A value that is no asset at all throws, but an asset of another kind, such as a clip
        // where a texture is wanted, quietly becomes null below.
        if (!v.is<std::shared_ptr<Asset>>()) bad_value("an asset", v);
        const auto& asset = v.as<std::shared_ptr<Asset>>();
        // A final kind of asset is told by its type alone; a scene's worth of clips and textures
        // is read this way at every load.
        if constexpr (std::is_final_v<A>)
            return asset && typeid(*asset) == typeid(A) ? std::static_pointer_cast<A>(asset) : nullptr;
        else
            return std::dynamic_pointer_cast<A>(asset);
    } else if constexpr (std::is_same_v<T, BoundCall>) {
        // All four entries are required, even when the call has no argument; the last is then a
        // none Value.
        if (!v.is<ValueList>() || v.as<ValueList>().size() != 4) bad_value("a bound call", v);
        const auto& l = v.as<ValueList>();
        // The argument is kept as a plain Value, because its type depends on the operation, which
        // is not looked up here.
        return BoundCall{from_value<Ref<GameObject>>(l[0]), from_value<std::string>(l[1]),
                         from_value<std::string>(l[2]), l[3]};
    } else if constexpr (std::is_same_v<T, TextEvent>) {
        TextEvent e;
        // The new event starts with no raises, so a copied component does not inherit the counts
        // of its source.
        e.calls = from_value<std::vector<BoundCall>>(v);
        return e;
    } else if constexpr (is_vector<T>::value) {
        // None is not taken as an empty array; an empty list is needed for that.
        if (!v.is<ValueList>()) bad_value("an array", v);
        const auto& l = v.as<ValueList>();
        T out;
        out.reserve(l.size());
        // One element that does not convert throws out of the whole array, and the message
        // describes that element alone.
        for (const auto& e : l) out.push_back(from_value<typename is_vector<T>::type>(e));
        return out;
    }
}

// A hook counts when the class (or a base between it and Component) overrides it.
template <class T>
uint32_t hooks_of() {
    // Naming an inherited member through T gives a pointer to the class that declares it. If T or
    // a middle base overrides awake, the type of &T::awake names that class instead of Component
    // and the bit is set. This needs each hook to be accessible and not overloaded in T.
    uint32_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::awake), void (Component::*)()>) h |= kAwake;
    if constexpr (!std::is_same_v<decltype(&T::on_enable), void (Component::*)()>) h |= kOnEnable;
    if constexpr (!std::is_same_v<decltype(&T::on_disable), void (Component::*)()>) h |= kOnDisable;
    if constexpr (!std::is_same_v<decltype(&T::start), void (Component::*)()>) h |= kStart;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>) h |= kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) h |= kLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::on_gui), void (Component::*)()>) h |= kOnGui;
    if constexpr (!std::is_same_v<decltype(&T::on_destroy), void (Component::*)()>) h |= kOnDestroy;
    return h;
}

}  // namespace engine::detail

namespace engine {
// Looks up the entry registered for exactly T and hands the work to the overload taking a
// ClassInfo; a registered base does not stand in for T.
template <class T>
T* GameObject::add_component() {
    const ClassInfo* c = Registry::get().find(typeid(T));
    if (!c) throw std::logic_error("add_component: class is not registered");
    return static_cast<T*>(add_component(*c));
}
}  // namespace engine
