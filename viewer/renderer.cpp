/*
 * Draws the world's shapes with one small shader program, then turns the UI layout into Dear ImGui
 * draw commands. The constructor builds the program and uploads unit-sized solids and a ground
 * grid once; draw_world stretches the solids into place with each shape's model matrix. draw_ui
 * fills ImGui's background list, and its direct GL work is limited to texture_of uploading
 * pictures. The Renderer owns its program, meshes and textures by GL name, so the same context has
 * to be current when it is built, used and destroyed.
 */
#include "viewer/renderer.h"

// Has to come before glext.h, which declares the newer GL functions used here (shaders, buffers)
// only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/gameobject.h"
#include "engine/input/input.h"

namespace viewer {

namespace {

// Locations 0 and 1 match the attributes that upload sets. The normal takes only the rotation and
// scale part of the model matrix, so moving a shape does not change its lighting; the fragment
// shader brings it back to length 1.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 nrm;
uniform mat4 mvp;
uniform mat4 model;
out vec3 normal;
void main() {
    normal = mat3(model) * nrm;
    gl_Position = mvp * vec4(pos, 1.0);
})";

// One light from above and in front, and an ambient term so faces turned away stay readable.
const char* kFragment = R"(#version 330 core
in vec3 normal;
uniform vec4 color;
out vec4 frag;
void main() {
    vec3 n = normalize(normal);
    float d = max(dot(n, normalize(vec3(0.35, 0.9, -0.45))), 0.0);
    frag = vec4(color.rgb * (0.5 + 0.55 * d), color.a);
})";

// Throws with the driver's log when the source does not compile, so the constructor ends there. A
// log longer than the buffer is cut short but still ends in a zero.
unsigned compile(unsigned kind, const char* src) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader: ") + log);
    }
    return s;
}

// One vertex is six floats, position then normal. upload divides by six and sets its stride from
// the same order, so a change here has to be made there too.
void push(std::vector<float>& v, float x, float y, float z, float nx, float ny, float nz) {
    v.insert(v.end(), {x, y, z, nx, ny, nz});
}

// A cube of side 1 about the origin: 6 faces of 2 triangles, 36 vertices. Corners are repeated for
// each face, because each face needs its own flat normal.
std::vector<float> box_vertices() {
    std::vector<float> v;
    // Each face: normal axis a with sign s; the other two axes span it.
    for (int a = 0; a < 3; ++a)
        for (float s : {-1.f, 1.f}) {
            // The two axes after a, wrapping round: for a = 1 (the faces up and down) b is 2 and c
            // is 0, so the corners spread over z and x.
            int b = (a + 1) % 3, c = (a + 2) % 3;
            float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            // Two triangles that share the diagonal from corner 0 to corner 2.
            int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i : order) {
                float p[3], n[3] = {0, 0, 0};
                p[a] = 0.5f * s;
                p[b] = corners[i][0];
                p[c] = corners[i][1];
                n[a] = s;
                push(v, p[0], p[1], p[2], n[0], n[1], n[2]);
            }
        }
    return v;
}

// A ball of diameter 1 made of 12 rings by 18 segments, two triangles for each patch: 1296
// vertices.
std::vector<float> sphere_vertices() {
    std::vector<float> v;
    const int rings = 12, segs = 18;
    // A point on the sphere of radius 1: ring 0 is the top pole, ring 6 the equator and ring 12
    // the bottom pole. Segment 18 meets segment 0 again, which closes the ball.
    auto at = [](int r, int s, float& x, float& y, float& z) {
        float th = engine::kPi * r / rings, ph = 2 * engine::kPi * s / segs;
        x = std::sin(th) * std::cos(ph);
        y = std::cos(th);
        z = std::sin(th) * std::sin(ph);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) {
            float p[4][3];
            at(r, s, p[0][0], p[0][1], p[0][2]);
            at(r + 1, s, p[1][0], p[1][1], p[1][2]);
            at(r + 1, s + 1, p[2][0], p[2][1], p[2][2]);
            at(r, s + 1, p[3][0], p[3][1], p[3][2]);
            // The point on the unit sphere is also its own normal, so it is used whole for that
            // and halved for the position. At the poles two corners coincide and one of the two
            // triangles has no area, which draws nothing.
            for (int i : {0, 1, 2, 0, 2, 3}) push(v, p[i][0] / 2, p[i][1] / 2, p[i][2] / 2, p[i][0], p[i][1], p[i][2]);
        }
    return v;
}

// Height 1 along y and diameter 1, closed at both ends. Each of the 18 segments adds 6 vertices
// for the side and 3 for each cap, 216 in all.
std::vector<float> cylinder_vertices() {
    std::vector<float> v;
    const int segs = 18;
    for (int s = 0; s < segs; ++s) {
        float a0 = 2 * engine::kPi * s / segs, a1 = 2 * engine::kPi * (s + 1) / segs;
        float x0 = std::cos(a0) / 2, z0 = std::sin(a0) / 2, x1 = std::cos(a1) / 2, z1 = std::sin(a1) / 2;
        // The side's normals point straight out and are only 0.5 long; the shader normalises them.
        // Neighbouring segments share them at the seam, so the side looks round.
        push(v, x0, -0.5f, z0, x0, 0, z0);
        push(v, x1, -0.5f, z1, x1, 0, z1);
        push(v, x1, 0.5f, z1, x1, 0, z1);
        push(v, x0, -0.5f, z0, x0, 0, z0);
        push(v, x1, 0.5f, z1, x1, 0, z1);
        push(v, x0, 0.5f, z0, x0, 0, z0);
        for (float y : {-0.5f, 0.5f}) {
            // One slice of the cap, from its centre to the rim. y * 2 turns the height of -0.5 or
            // 0.5 into a normal of -1 or 1.
            push(v, 0, y, 0, 0, y * 2, 0);
            push(v, x0, y, z0, 0, y * 2, 0);
            push(v, x1, y, z1, 0, y * 2, 0);
        }
    }
    return v;
}

// Lines on the ground every 10 units, so that movement shows where the ground is all one colour.
std::vector<float> grid_vertices() {
    std::vector<float> v;
    // From -1000 to 1000 in tens is 201 values, each giving one line along z and one along x. The
    // lines lie 0.02 above height 0, so that a ground surface at that height does not flicker
    // through them.
    const float extent = 1000, step = 10;
    for (float t = -extent; t <= extent; t += step) {
        push(v, t, 0.02f, -extent, 0, 1, 0);
        push(v, t, 0.02f, extent, 0, 1, 0);
        push(v, -extent, 0.02f, t, 0, 1, 0);
        push(v, extent, 0.02f, t, 0, 1, 0);
    }
    return v;
}

// Channels are limited to 0..1 before scaling, so a tint above 1 cannot spill into the
// neighbouring byte. alpha_scale is applied before that limit; 0.5 gives 128.
ImU32 rgba(engine::Color c, float alpha_scale = 1) {
    auto ch = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.f, 1.f) * 255)); };
    return IM_COL32(ch(c.x), ch(c.y), ch(c.z), ch(c.w * alpha_scale));
}

// Multiplies channel by channel, so white leaves a colour as it is and {1, 1, 1, a} changes only
// its opacity.
engine::Color tint(engine::Color base, engine::Color by) { return {base.x * by.x, base.y * by.y, base.z * by.z, base.w * by.w}; }

// A widget's own colour where the scene gave it one; white (the default) takes the viewer's.
engine::Color own_or(engine::Color base, engine::Color own) {
    // White still passes on its opacity: a panel base of 0.92 with a white own colour of opacity
    // 0.5 gives 0.46. An own colour that is not white replaces the base altogether.
    if (own.x >= 1 && own.y >= 1 && own.z >= 1) return {base.x, base.y, base.z, base.w * own.w};
    return own;
}

}  // namespace

Renderer::Renderer() {
    unsigned vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // The program still holds both shaders, so this only marks them; GL frees them together with
    // the program in the destructor.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Locations are fixed by linking, so they can be read only after it, and they stay valid as
    // long as the program is not linked again.
    u_mvp_ = glGetUniformLocation(program_, "mvp");
    u_model_ = glGetUniformLocation(program_, "model");
    u_color_ = glGetUniformLocation(program_, "color");
    box_ = upload(box_vertices(), GL_TRIANGLES);
    sphere_ = upload(sphere_vertices(), GL_TRIANGLES);
    cylinder_ = upload(cylinder_vertices(), GL_TRIANGLES);
    grid_ = upload(grid_vertices(), GL_LINES);
}

// Copying is deleted in the class because these names must be given back exactly once.
Renderer::~Renderer() {
    for (Mesh* m : {&box_, &sphere_, &cylinder_, &grid_}) {
        glDeleteBuffers(1, &m->vbo);
        glDeleteVertexArrays(1, &m->vao);
    }
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    glDeleteProgram(program_);
}

// Copies the vertices into a GL buffer, so the caller's vector may go away afterwards. mode says
// how draw_mesh joins the vertices: triangles for the solids, lines for the grid.
Renderer::Mesh Renderer::upload(const std::vector<float>& vertices, unsigned mode) {
    Mesh m;
    m.mode = mode;
    m.count = static_cast<int>(vertices.size() / 6);
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    // The vertex array has to be bound before the attribute calls below, since it is what records
    // them along with the buffer they read from. Drawing then needs only the vertex array.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // The normal starts 3 floats, or 12 bytes, into each vertex of 24 bytes.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return m;
}

// Works on the program in use, so draw_world has to call glUseProgram first. GL_FALSE hands the
// matrices over column by column as they lie in memory. The vertex array stays bound; draw_world
// unbinds it after its last mesh.
void Renderer::draw_mesh(const Mesh& m, const Mat4& mvp, const Mat4& model, engine::Color c) {
    glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, mvp.data());
    glUniformMatrix4fv(u_model_, 1, GL_FALSE, model.data());
    glUniform4f(u_color_, c.x, c.y, c.z, c.w);
    glBindVertexArray(m.vao);
    glDrawArrays(m.mode, 0, m.count);
}

// Three passes in a fixed order: solid shapes, the ground lines, then see-through shapes, which
// have to blend over what is already there.
void Renderer::draw_world(const std::vector<Shape>& shapes, const CameraView& cam, int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    // Clearing depth works only while depth writing is on, which is why the see-through pass turns
    // it back on when done.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // the world is left-handed; both windings are drawn
    glUseProgram(program_);
    // Read from right to left: world to camera, then camera to screen. draw puts the shape's own
    // model matrix in front of both.
    const Mat4 vp = cam.projection * cam.view;
    auto draw = [&](const Shape& s) {
        // A kind that is neither Box nor Sphere is drawn as a cylinder.
        const Mesh& m = s.kind == Shape::Box ? box_ : s.kind == Shape::Sphere ? sphere_ : cylinder_;
        draw_mesh(m, vp * s.model, s.model, s.color);
    };
    // Solid shapes replace what is behind them, and the depth test sorts them, so their order in
    // the list does not matter.
    glDisable(GL_BLEND);
    for (const Shape& s : shapes)
        if (s.color.w >= 1) draw(s);
    // Lines on the ground only where there is one (menu scenes have none).
    for (const Shape& s : shapes)
        if (s.color == palette::ground) {
            // The grid's vertices are already world positions, hence the identity model. The break
            // keeps it to one grid however many ground shapes there are.
            draw_mesh(grid_, vp, identity(), {0.25f, 0.33f, 0.25f, 1});
            break;
        }
    // See-through shapes (triggers) last, without hiding what lies behind them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so a solid shape in front hides a see-through one. Not writing it
    // lets see-through shapes show through each other, blended in list order.
    glDepthMask(GL_FALSE);
    for (const Shape& s : shapes)
        if (s.color.w < 1) draw(s);
    // Without this the next frame's clear would leave the old depths in place.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

// Returns 0 for a null picture, an empty size, or fewer bytes than width * height * 4, so
// glTexImage2D cannot read past the pixels. The product is taken in size_t to keep large sizes
// from overflowing int.
unsigned Renderer::texture_of(const std::shared_ptr<engine::Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0 ||
        t->pixels.size() < static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
        return 0;
    auto it = textures_.find(t.get());
    // The map's key is a bare address, which a later picture may get again. The weak pointer tells
    // the two apart without keeping the picture alive: it locks to t only if the entry was made
    // for this very picture.
    if (it != textures_.end() && it->second.source.lock() == t) return it->second.id;
    if (it != textures_.end()) {
        glDeleteTextures(1, &it->second.id);  // a new picture at a freed one's address
        textures_.erase(it);
    }
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // No smaller levels are uploaded, and GL's default minifying filter expects them; without this
    // line the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    // The pixels are read once, here. Later calls for the same picture return the id without
    // looking for changes in them.
    textures_[t.get()] = {t, id};
    return id;
}

// Items are drawn in list order, so later ones cover earlier ones, the same order that Layout
// describes for hits.
void Renderer::draw_ui(const Layout& layout, ImFont* font) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // Draws the text twice, first as a dark shadow one pixel down and right, so that it reads on
    // any background. A wrap of 0 means no line breaks.
    auto text = [&](const UiItem& it, ImVec2 at, float wrap, ImU32 col) {
        dl->AddText(font, it.font, {at.x + 1, at.y + 1}, IM_COL32(0, 0, 0, 160), it.text.c_str(), nullptr, wrap);
        dl->AddText(font, it.font, at, col, it.text.c_str(), nullptr, wrap);
    };
    // A sprite's picture over the box, rotated about its centre by the item's angle, filled from the left.
    auto picture = [&](const UiItem& it, const std::shared_ptr<engine::Sprite>& s, engine::Color colour) -> bool {
        unsigned id = s ? texture_of(s->texture) : 0;
        if (!id) return false;
        const auto& tex = *s->texture;
        // A sprite rect without width or height means the whole texture along that axis. With x =
        // 64 and width = 64 in a texture 256 wide, u runs from 0.25 to 0.5.
        float u0 = s->rect.width > 0 ? s->rect.x / tex.width : 0, v0 = s->rect.height > 0 ? s->rect.y / tex.height : 0;
        float u1 = s->rect.width > 0 ? (s->rect.x + s->rect.width) / tex.width : 1;
        float v1 = s->rect.height > 0 ? (s->rect.y + s->rect.height) / tex.height : 1;
        float f = it.fill;
        // Cuts the picture by the same share as the box below, so a part-filled picture is cropped
        // and not squeezed: with u from 0.25 to 0.5, a fill of 0.5 ends at 0.375.
        u1 = u0 + (u1 - u0) * f;
        const Box& b = it.box;
        // Screen y points down, where a positive angle would turn clockwise; the minus makes
        // positive angles turn anticlockwise.
        float a = -it.angle * engine::kDeg2Rad, c = std::cos(a), sn = std::sin(a);
        auto corner = [&](float dx, float dy) {
            return ImVec2{b.cx() + dx * c - dy * sn, b.cy() + dx * sn + dy * c};
        };
        // Only the right edge moves with the fill: a box 100 wide at fill 0.25 spans -50 to -25.
        // The turn is still about the full box's centre.
        float hw = b.w / 2, hh = b.h / 2, right = -hw + b.w * f;
        ImTextureID tid = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id));
        dl->AddImageQuad(tid, corner(-hw, -hh), corner(right, -hh), corner(right, hh), corner(-hw, hh), {u0, v0},
                         {u1, v0}, {u1, v1}, {u0, v1}, rgba(colour));
        return true;
    };

    for (const UiItem& it : layout.items) {
        ImVec2 a{it.box.x, it.box.y}, z{it.box.x + it.box.w, it.box.y + it.box.h};
        const bool clipped = it.clip.w > 0;
        // The last argument intersects this with the clip already in force. It needs the matching
        // pop after the switch.
        if (clipped) dl->PushClipRect({it.clip.x, it.clip.y}, {it.clip.x + it.clip.w, it.clip.y + it.clip.h}, true);
        switch (it.kind) {
        case UiItem::Panel:
            if (!picture(it, it.sprite, it.color))
                dl->AddRectFilled(a, z, rgba(own_or({0.1f, 0.12f, 0.18f, 0.92f}, it.color)), layout.unit * 0.2f);
            dl->AddRect(a, z, IM_COL32(255, 255, 255, 90), layout.unit * 0.2f);
            break;
        case UiItem::Picture:
            if (!picture(it, it.sprite, it.color)) {
                // No picture to show: a backdrop in its colour, or a placeholder naming the sprite.
                engine::Color base = it.sprite ? engine::Color{0.5f, 0.5f, 0.55f, 1} : engine::Color{0.12f, 0.14f, 0.2f, 1};
                // The fill narrows the backdrop too, so an image without its picture still shows
                // its amount.
                dl->AddRectFilled(a, {a.x + it.box.w * it.fill, z.y}, rgba(own_or(base, it.color)));
                if (it.sprite) dl->AddText(font, it.font, {a.x + 4, a.y + 4}, IM_COL32(255, 255, 255, 200), it.sprite->name.c_str());
            }
            break;
        case UiItem::Bar:
            // A dark track over the full box, then the filled part on top: 200 pixels at fill 0.25
            // show 50 in colour.
            dl->AddRectFilled(a, z, IM_COL32(20, 20, 20, 150));
            dl->AddRectFilled(a, {a.x + it.box.w * it.fill, z.y}, rgba(it.color));
            break;
        case UiItem::Label: text(it, a, it.box.w, rgba(it.text_color)); break;
        case UiItem::Button:
        case UiItem::Trigger: {
            engine::Color base = it.kind == UiItem::Button ? engine::Color{0.16f, 0.42f, 0.86f, 1} : engine::Color{0.2f, 0.6f, 0.35f, 1};
            // A disabled widget stays visible but faint: its face and caption are scaled by 0.45
            // and its outline drops from 200 to 80.
            float alpha = it.enabled ? 1.f : 0.45f;
            if (!picture(it, it.sprite, tint(it.color, {1, 1, 1, alpha})))
                dl->AddRectFilled(a, z, rgba(own_or(base, it.color), alpha), layout.unit * 0.25f);
            dl->AddRect(a, z, IM_COL32(255, 255, 255, it.enabled ? 200 : 80), layout.unit * 0.25f, 0, 2);
            // Measuring stops at the box's width, so a caption that is too long starts near the
            // left edge and the clip below cuts its end, not both ends.
            ImVec2 size = font->CalcTextSizeA(it.font, it.box.w, 0, it.text.c_str());
            dl->PushClipRect(a, z, true);
            text(it, {it.box.cx() - size.x / 2, it.box.cy() - size.y / 2}, 0, rgba(it.text_color, alpha));
            dl->PopClipRect();
            break;
        }
        case UiItem::Joystick: {
            float r = it.box.w / 2;
            ImVec2 c{it.box.cx(), it.box.cy()};
            dl->AddCircleFilled(c, r, IM_COL32(255, 255, 255, 50), 48);
            dl->AddCircle(c, r, IM_COL32(255, 255, 255, 140), 48, 2);
            float h = 0, v = 0;
            // The stick's position is read from the live component, not from the layout. If the
            // object is gone or nobody holds the stick, both axes stay 0 and the knob sits in the
            // middle.
            auto* g = dynamic_cast<engine::GameObject*>(engine::Object::find(it.object));
            if (auto* j = g ? g->get_component<engine::VirtualJoystick>() : nullptr; j && j->held())
                h = j->axis_h(), v = j->axis_v();
            // With a radius of 100 and h = 1 the knob moves 70 pixels right. v is subtracted
            // because up is positive on the stick and negative on the screen.
            dl->AddCircleFilled({c.x + h * r * 0.7f, c.y - v * r * 0.7f}, r * 0.35f, IM_COL32(255, 255, 255, 150), 32);
            break;
        }
        case UiItem::Wheel: {
            // Sectors in turn, the first from straight up anticlockwise, turned with the object;
            // the pointer at the top stays still.
            static const engine::Color colours[] = {{0.95f, 0.75f, 0.1f, 1}, {0.85f, 0.2f, 0.2f, 1},
                                                    {0.2f, 0.5f, 0.9f, 1},   {0.25f, 0.7f, 0.3f, 1}};
            float r = it.box.w / 2;
            ImVec2 c{it.box.cx(), it.box.cy()};
            // At least one sector, so the step below never divides by zero.
            int n = std::max(1, it.sectors);
            float step = 2 * engine::kPi / n, turn = it.angle * engine::kDeg2Rad;
            // Angle 0 is straight up and growing angles go left, that is anticlockwise.
            auto at = [&](float angle, float rr) { return ImVec2{c.x - rr * std::sin(angle), c.y - rr * std::cos(angle)}; };
            for (int i = 0; i < n; ++i) {
                // The half step centres a sector on its angle: with 8 sectors and no turn, sector
                // 0 runs from -22.5 to 22.5 degrees, right under the pointer.
                float a0 = turn + (i - 0.5f) * step, a1 = turn + (i + 0.5f) * step;
                engine::Color col = own_or(colours[i % 4], it.color);
                const int segs = 12;
                // Twelve thin triangles stand in for the sector's curved edge.
                for (int k = 0; k < segs; ++k)
                    dl->AddTriangleFilled(c, at(a0 + (a1 - a0) * k / segs, r), at(a0 + (a1 - a0) * (k + 1) / segs, r), rgba(col));
            }
            dl->AddCircle(c, r, IM_COL32(255, 255, 255, 220), 64, 3);
            dl->AddCircleFilled(c, r * 0.12f, IM_COL32(240, 240, 240, 255), 24);
            dl->AddTriangleFilled({c.x - r * 0.08f, c.y - r - r * 0.1f}, {c.x + r * 0.08f, c.y - r - r * 0.1f}, {c.x, c.y - r * 0.85f},
                                  IM_COL32(255, 255, 255, 255));
            break;
        }
        case UiItem::GuiTexture: {
            // Without usable pixels the record shows as an outline in its own colour.
            unsigned id = texture_of(it.texture);
            if (id)
                dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)), a, z);
            else
                dl->AddRect(a, z, rgba(it.color), 0, 0, 2);
            break;
        }
        case UiItem::GuiLabel: text(it, a, it.box.w, IM_COL32(255, 255, 255, 255)); break;
        }
        if (clipped) dl->PopClipRect();
        if (it.scrolls()) {
            // Where the visible part lies in the contents.
            float track = it.box.h - 4, knob = std::max(layout.unit * 0.5f, track * it.box.h / it.content);
            float top = it.box.y + 2 + (track - knob) * it.scroll / (it.content - it.box.h);
            float x = it.box.x + it.box.w - layout.unit * 0.2f;
            dl->AddRectFilled({x, top}, {x + layout.unit * 0.12f, top + knob}, IM_COL32(255, 255, 255, 150), 2);
        }
    }
}

}  // namespace viewer
