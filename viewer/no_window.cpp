// The viewer of a build without SDL2, OpenGL or Dear ImGui.
#include <iostream>

#include "viewer/viewer.h"

namespace viewer {

bool available() { return false; }

bool read_png(const std::string&, int&, int&, std::vector<unsigned char>&) { return false; }

int run(const ViewOptions&) {
    std::cerr << "view: this build has no viewer (SDL2, OpenGL 3 or Dear ImGui was missing when it was built)\n";
    return 1;
}

}  // namespace viewer
