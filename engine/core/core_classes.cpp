// Reflection of the core's own component.
#include "engine/core/reflect.h"

namespace engine {
RS_REFLECT(Transform) { r.abstract(); }
}  // namespace engine
