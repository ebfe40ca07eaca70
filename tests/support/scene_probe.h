// Looking into a running engine from a test: objects by path, their components, the journal.
// Shared by the test fixtures of every game area.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/journal.h"

namespace rs_test {

// "A/B/C" from the roots of the active scene (then the persistent ones), inactive objects included.
inline engine::GameObject& object_at(const engine::Engine& e, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (engine::GameObject* root : e.roots()) {
        if (root->name != head) continue;
        if (slash == std::string_view::npos) return *root;
        if (engine::Transform* t = root->transform().find(path.substr(slash + 1))) return t->game_object();
    }
    throw std::out_of_range("no object " + std::string(path));
}

template <class T>
T& component_at(const engine::Engine& e, std::string_view path) {
    T* c = object_at(e, path).get_component<T>();
    if (!c) throw std::out_of_range("no such component on " + std::string(path));
    return *c;
}

// Texts of the journal entries of one kind, from entry `from` on.
inline std::vector<std::string> journal_texts(engine::JournalKind kind, size_t from = 0) {
    std::vector<std::string> out;
    for (auto& j : engine::journal().since(from))
        if (j.kind == kind) out.push_back(j.text);
    return out;
}

inline size_t journal_count(engine::JournalKind kind, std::string_view text, size_t from = 0) {
    size_t n = 0;
    for (auto& j : engine::journal().since(from))
        if (j.kind == kind && j.text == text) ++n;
    return n;
}

}  // namespace rs_test
