// The engine as game code sees it: scene objects and transforms, references, components and
// behaviours, timed routines and delayed calls, find / instantiate / destroy, time, scene loading,
// the logs, maths, random numbers and the reflection macros. A behaviour includes this header and
// the headers of the engine modules it uses (physics, ui, media, input, platform, sdk), and nothing
// else of the engine: the frame machinery behind these calls stays out of sight.
#pragma once

#include "engine/core/asset.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/gameobject.h"
#include "engine/core/kept_position.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/tag_query.h"
#include "engine/core/text.h"
