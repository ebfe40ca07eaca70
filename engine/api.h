// The engine as game code sees it: scene objects and transforms, references, components and
// behaviours, timed routines and delayed calls, find / instantiate / destroy, time, scene loading,
// the logs and the reflection macros. A behaviour includes this header and the headers of the
// engine modules it uses (physics, ui, media, input, platform, sdk), and nothing else of the engine.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
