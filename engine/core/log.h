// The debug and error logs. Safe to call from any thread; lines also go to the journal.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Debug, Error };

void debug(std::string_view line);
void error(std::string_view line);

template <class... A>
void debugf(fmt::format_string<A...> f, A&&... a) {
    debug(fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void errorf(fmt::format_string<A...> f, A&&... a) {
    error(fmt::format(f, std::forward<A>(a)...));
}

// Where lines go besides the journal: by default debug lines are dropped and error lines go to
// standard error; the viewer and tests install their own. Passing nullptr restores the default.
using Sink = std::function<void(Level, std::string_view)>;
void set_sink(Sink sink);

}  // namespace engine::log
