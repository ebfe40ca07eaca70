// A small physics scene for tests: an engine in a temporary folder, helpers that make boxes,
// balls and grounds, and a behaviour that records every contact it hears of.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace physics_test {

using namespace engine;

struct Heard {
    enum Kind { Collision, Trigger, Collision2D, Particle } kind;
    std::string other;
    std::string other_body;  // empty when none
    Vec3 point;
    Vec3 relative_velocity;
};

// Records contacts; optionally deactivates the other object (or its own) when it hears one.
class ContactProbe : public Component {
public:
    std::vector<Heard> heard;
    bool deactivate_other = false;
    bool deactivate_self = false;

    void on_collision_enter(const Collision& c) override { note(Heard::Collision, c); }
    void on_trigger_enter(const Collision& c) override { note(Heard::Trigger, c); }
    void on_collision_enter_2d(const engine::Collision2D& c) override {
        heard.push_back({Heard::Collision2D, c.other->name, "", {}, {}});
        react(*c.other);
    }
    void on_particle_collision(GameObject& other) override {
        heard.push_back({Heard::Particle, other.name, "", {}, {}});
        react(other);
    }
    int count(Heard::Kind k) const {
        int n = 0;
        for (auto& h : heard) n += h.kind == k;
        return n;
    }

private:
    void note(Heard::Kind k, const Collision& c) {
        heard.push_back({k, c.other->name, c.other_body ? c.other_body->name : "", c.point, c.relative_velocity});
        react(*c.other);
    }
    void react(GameObject& other) {
        if (deactivate_other) other.set_active(false);
        if (deactivate_self) game_object().set_active(false);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rs-physics-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        start_engine();
    }
    // A fresh engine on the same folder, for tests that play one thing twice and compare.
    void start_engine() {
        engine_.reset();
        EngineConfig cfg;
        cfg.data_dir = dir_.string();
        cfg.scenes_dir = dir_.string();
        engine_ = std::make_unique<Engine>(cfg);
    }
    void TearDown() override {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    GameObject& object(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject& go = engine_->create_object(name, parent);
        go.transform().set_local_position(position);
        return go;
    }
    GameObject& box(const std::string& name, Vec3 position, Vec3 size = Vec3::one(), bool body = false) {
        GameObject& go = object(name, position);
        go.add_component<BoxCollider>()->size = size;
        if (body) go.add_component<Rigidbody>();
        return go;
    }
    GameObject& ball(const std::string& name, Vec3 position, float radius = 0.5f, bool body = true) {
        GameObject& go = object(name, position);
        go.add_component<SphereCollider>()->radius = radius;
        if (body) go.add_component<Rigidbody>();
        return go;
    }
    GameObject& ground(float y = 0) { return box("Ground", {0, y - 0.5f, 0}, {40, 1, 40}); }
    ContactProbe& probe(GameObject& go) { return *go.add_component<ContactProbe>(); }

    // Frames at 60 fps; fixed steps of 0.02 s happen as game time accumulates.
    void run(double seconds) {
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine_->frame(1.0 / 60);
    }
    // Exactly one fixed step.
    void step() { engine_->frame(Time::kFixedDelta); }

    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace physics_test
