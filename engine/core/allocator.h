// Which heap the process allocates from. An optimised build links mimalloc, which takes over
// malloc and every operator new of the process (Bullet's objects and shapes included); builds under
// a sanitizer keep the C library's, because the sanitizers bring their own.
#pragma once

#include <string>

namespace engine {

// "mimalloc <major>.<minor>.<patch>" when the build replaced the C library's heap, with ", 2 MB
// pages" when its segments are asked for in large pages (the default); else "system".
std::string allocator_name();

// True when p was handed out by the replacing heap; always false in a build without one.
bool from_replaced_heap(const void* p);

}  // namespace engine
