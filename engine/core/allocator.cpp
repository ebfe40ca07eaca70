#include "engine/core/allocator.h"

#if ROBOSHIFT_MIMALLOC
#include <mimalloc.h>

#include <cstdlib>
#endif

namespace engine {

#if ROBOSHIFT_MIMALLOC
namespace {
// The heap's segments are asked for in 2 MB pages (where the kernel gives transparent huge pages
// on request), from the first segment mapped after the first call, which is before the engine's
// first scene. A city's objects lie spread over hundreds of megabytes, and with 4 KB pages a
// frame's reads also miss in the address translation caches. MIMALLOC_LARGE_OS_PAGES in the
// environment decides instead when it is set. Called from this file's static initialiser and by
// allocator_name(), so that another file's initialiser asking for the name sees it done.
void configure_heap() {
    static const bool configured = [] {
        if (!std::getenv("MIMALLOC_LARGE_OS_PAGES")) mi_option_set(mi_option_large_os_pages, 1);
        return true;
    }();
    (void)configured;
}
const bool configured_at_start = (configure_heap(), true);
}  // namespace
#endif

std::string allocator_name() {
#if ROBOSHIFT_MIMALLOC
    configure_heap();
    const int v = mi_version();  // 209 for 2.0.9
    std::string name = "mimalloc " + std::to_string(v / 100) + "." + std::to_string(v / 10 % 10) + "." +
                       std::to_string(v % 10);
    if (mi_option_is_enabled(mi_option_large_os_pages)) name += ", 2 MB pages";
    return name;
#else
    return "system";
#endif
}

bool from_replaced_heap(const void* p) {
#if ROBOSHIFT_MIMALLOC
    return p && mi_is_in_heap_region(p);
#else
    (void)p;
    return false;
#endif
}

}  // namespace engine
