// Shows a loading panel whenever its own object is enabled.
#pragma once

#include "engine/api.h"

namespace game {

class SetLoadingOn : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> loadingPanal;

    void on_enable() override;
};

}  // namespace game
