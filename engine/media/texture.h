// The asset types live in the core; this name stays for code that includes it.
#pragma once

#include "engine/core/asset.h"
