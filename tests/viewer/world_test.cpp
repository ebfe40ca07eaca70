#include <cmath>

#include "fixture.h"
#include "viewer/world.h"

namespace viewer_test {
namespace {

using viewer::Shape;
namespace palette = viewer::palette;

engine::Vec3 translation(const Shape& s) { return {s.model[12], s.model[13], s.model[14]}; }
float column_length(const Shape& s, int c) {
    return std::sqrt(s.model[c * 4] * s.model[c * 4] + s.model[c * 4 + 1] * s.model[c * 4 + 1] +
                     s.model[c * 4 + 2] * s.model[c * 4 + 2]);
}
std::vector<Shape> of_color(const std::vector<Shape>& all, engine::Color c) {
    std::vector<Shape> out;
    for (const Shape& s : all)
        if (s.color == c) out.push_back(s);
    return out;
}

struct WorldTest : ViewerTest {
    std::vector<Shape> shapes;
    void SetUp() override {
        load("ViewerWorld");
        viewer::collect_world(e, shapes);
    }
};

// Each collider by its kind, in world space (the object's scale applies to size and centre).
TEST_F(WorldTest, CollidersBecomeShapesInTheirOwnColours) {
    struct Row {
        const char* why;
        engine::Color color;
        Shape::Kind kind;
        engine::Vec3 at;
        engine::Vec3 size;
    } rows[] = {
        {"the ground", palette::ground, Shape::Box, {0, -0.5f, 0}, {500, 1, 500}},
        {"a traffic car, scaled, centre offset", palette::traffic, Shape::Box, {4, 1, 10}, {2, 1, 3}},
        {"a trigger, see-through", palette::trigger, Shape::Box, {0, 0, 30}, {1, 1, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto found = of_color(shapes, r.color);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, r.kind);
        engine::Vec3 t = translation(found[0]);
        EXPECT_NEAR(t.x, r.at.x, 1e-4);
        EXPECT_NEAR(t.y, r.at.y, 1e-4);
        EXPECT_NEAR(t.z, r.at.z, 1e-4);
        EXPECT_NEAR(column_length(found[0], 0), r.size.x, 1e-4);
        EXPECT_NEAR(column_length(found[0], 1), r.size.y, 1e-4);
        EXPECT_NEAR(column_length(found[0], 2), r.size.z, 1e-4);
    }
    // The sphere, and the capsule along Z: a body and two caps one radius short of its ends.
    auto plain = of_color(shapes, palette::collider);
    ASSERT_EQ(plain.size(), 4u);  // the ball; the capsule's body and caps. The inactive box is absent.
    EXPECT_EQ(plain[0].kind, Shape::Sphere);
    EXPECT_NEAR(column_length(plain[0], 0), 1, 1e-4);
    EXPECT_EQ(plain[1].kind, Shape::Cylinder);
    EXPECT_NEAR(column_length(plain[1], 1), 2, 1e-4);  // 3 long, less the two caps' radii
    EXPECT_NEAR(translation(plain[2]).z, 19, 1e-4);
    EXPECT_NEAR(translation(plain[3]).z, 21, 1e-4);
}

TEST_F(WorldTest, AFormIsDrawnInItsColourAndOnlyWhileActive) {
    auto leopard = of_color(shapes, palette::robotleopard);
    EXPECT_GE(leopard.size(), 3u);
    EXPECT_TRUE(of_color(shapes, palette::robo).empty());

    at("Player/robotleopard").set_active(false);
    at("Player/robo").set_active(true);
    at("Player/robo").transform().set_position({5, 0, 0});
    std::vector<Shape> after;
    viewer::collect_world(e, after);
    EXPECT_TRUE(of_color(after, palette::robotleopard).empty());
    auto robo = of_color(after, palette::robo);
    ASSERT_FALSE(robo.empty());
    for (const Shape& s : robo) EXPECT_NEAR(translation(s).x, 5, 1);  // its blocks follow the object
}

// A wheel of 2D colliders is drawn flat, and its pegs go round as it turns.
TEST_F(WorldTest, TwoDimensionalCollidersTurnWithTheirWheel) {
    auto flat = of_color(shapes, palette::collider_2d);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].kind, Shape::Cylinder);
    EXPECT_NEAR(column_length(flat[0], 0), 4, 1e-4);  // the disc's diameter
    EXPECT_NEAR(translation(flat[1]).y, 42, 1e-4);   // the peg above the hub
    at("Wheel").transform().set_euler_angles({0, 0, 90});
    std::vector<Shape> turned;
    viewer::collect_world(e, turned);
    engine::Vec3 peg = translation(of_color(turned, palette::collider_2d)[1]);
    EXPECT_NEAR(peg.x, -2, 1e-4);  // a quarter turn anticlockwise about Z
    EXPECT_NEAR(peg.y, 40, 1e-4);
}

// The camera looks along its forward axis with X to the right: no mirror image, no upside down.
TEST_F(WorldTest, TheMainCameraProjectsAheadToTheCentreAndRightToTheRight) {
    viewer::CameraView cam = viewer::camera_view(e, static_cast<float>(kW) / kH);
    ASSERT_TRUE(cam.from_scene);
    const engine::Transform& t = at("Main Camera").transform();
    float sx, sy;
    ASSERT_TRUE(viewer::project(cam, t.position() + t.forward() * 10, kW, kH, sx, sy));
    EXPECT_NEAR(sx, kW / 2.f, 0.5f);
    EXPECT_NEAR(sy, kH / 2.f, 0.5f);
    ASSERT_TRUE(viewer::project(cam, {4, 1, 10}, kW, kH, sx, sy));  // the car, to the right
    EXPECT_GT(sx, kW / 2.f);
    ASSERT_TRUE(viewer::project(cam, {0, 10, 10}, kW, kH, sx, sy));  // above: nearer the top
    EXPECT_LT(sy, kH / 2.f);
    EXPECT_FALSE(viewer::project(cam, t.position() - t.forward() * 5, kW, kH, sx, sy));  // behind
}

TEST_F(WorldTest, WithoutACameraADefaultViewLooksAtTheOrigin) {
    at("Main Camera").set_active(false);
    viewer::CameraView cam = viewer::camera_view(e, 16.f / 9);
    EXPECT_FALSE(cam.from_scene);
    float sx, sy;
    ASSERT_TRUE(viewer::project(cam, {0, 0, 0}, kW, kH, sx, sy));
    EXPECT_NEAR(sx, kW / 2.f, 0.5f);
    EXPECT_NEAR(sy, kH / 2.f, 0.5f);
}

}  // namespace
}  // namespace viewer_test
