#include "engine/core/allocator.h"

#if ROBOSHIFT_MIMALLOC
#include <mimalloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#endif

namespace engine {

#if ROBOSHIFT_MIMALLOC
namespace {
// The mapping of this process that holds p, from the kernel's list; false when none does.
bool mapping_of(const void* p, uintptr_t& start, uintptr_t& end) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    const auto at = reinterpret_cast<uintptr_t>(p);
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long long lo = 0, hi = 0;
        if (std::sscanf(line, "%llx-%llx", &lo, &hi) == 2 && lo <= at && at < hi) {
            start = static_cast<uintptr_t>(lo);
            end = static_cast<uintptr_t>(hi);
            found = true;
        }
    }
    std::fclose(maps);
    return found;
}

// The heap's segments are asked for in 2 MB pages (where the kernel gives transparent huge pages
// on request), from the first segment mapped after the first call, which is before the engine's
// first scene. A city's objects lie spread over hundreds of megabytes, and with 4 KB pages a
// frame's reads also miss in the address translation caches. MIMALLOC_LARGE_OS_PAGES in the
// environment decides instead when it is set. Called from this file's static initialiser and by
// allocator_name(), so that another file's initialiser asking for the name sees it done.
//
// By then the libraries' own initialisers have allocated, so mimalloc has mapped its first segment
// without the request. A segment is 32 MB here, and most of a 4,000-car city's objects land in
// the first one. That segment, the mapping that holds a block allocated now, is advised as
// mimalloc advises the later ones. The advice is for its pages touched from then on; those touched
// before are left to the kernel.
void configure_heap() {
    static const bool configured = [] {
        if (std::getenv("MIMALLOC_LARGE_OS_PAGES")) return true;
        mi_option_set(mi_option_large_os_pages, 1);
        void* probe = mi_malloc(16);
        uintptr_t start = 0, end = 0;
        if (probe && mapping_of(probe, start, end)) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        mi_free(probe);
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
