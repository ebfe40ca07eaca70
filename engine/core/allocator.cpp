#include "engine/core/allocator.h"

#if ROBOSHIFT_MIMALLOC
#include <mimalloc.h>
#endif

namespace engine {

std::string allocator_name() {
#if ROBOSHIFT_MIMALLOC
    const int v = mi_version();  // 209 for 2.0.9
    return "mimalloc " + std::to_string(v / 100) + "." + std::to_string(v / 10 % 10) + "." + std::to_string(v % 10);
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
