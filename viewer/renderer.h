// Drawing with OpenGL 3 and Dear ImGui: the world's shapes lit from one direction, then the UI
// layout and the overlay on top. Needs a current GL context.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/media/texture.h"
#include "viewer/layout.h"
#include "viewer/world.h"

struct ImFont;

namespace viewer {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw_world(const std::vector<Shape>& shapes, const CameraView& cam, int width, int height);
    // Into ImGui's background list: call between ImGui::NewFrame and ImGui::Render.
    void draw_ui(const Layout& layout, ImFont* font);
    // The GL texture of a picture, uploaded on first use; 0 when it has no pixels.
    unsigned texture_of(const std::shared_ptr<engine::Texture>& t);

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0;
        int count = 0;
        unsigned mode = 0;
    };
    Mesh upload(const std::vector<float>& vertices, unsigned mode);
    void draw_mesh(const Mesh& m, const Mat4& mvp, const Mat4& model, engine::Color c);

    unsigned program_ = 0;
    int u_mvp_ = -1, u_model_ = -1, u_color_ = -1;
    Mesh box_, sphere_, cylinder_, grid_;
    struct Tex {
        std::weak_ptr<engine::Texture> source;
        unsigned id = 0;
    };
    std::unordered_map<const engine::Texture*, Tex> textures_;
};

}  // namespace viewer
