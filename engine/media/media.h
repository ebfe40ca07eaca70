// Audio sources, animators and particle systems. Headless, they keep what happened in the journal.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/component.h"
#include "engine/core/asset.h"

namespace engine {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;
    bool play_on_awake = false;

    void play();
    void stop();
    void pause() { playing_ = false; }
    // Plays over whatever the source is playing; is_playing does not change.
    void play_one_shot(const std::shared_ptr<AudioClip>& c, float volume_scale = 1);
    // Playing until the clip's length has passed in real time, or until stopped when looping.
    bool is_playing() const;
    static void play_clip_at_point(const std::shared_ptr<AudioClip>& c, Vec3 point, float volume = 1);

    void awake() override;

private:
    bool playing_ = false;
    double started_ = 0;
};

class Animator : public Component {
public:
    using Param = std::variant<bool, float, int32_t>;
    float speed = 1;

    void set_bool(const std::string& name, bool v);
    void set_float(const std::string& name, float v);
    void set_integer(const std::string& name, int32_t v);
    void set_trigger(const std::string& name);
    void reset_trigger(const std::string& name);
    bool get_bool(const std::string& name) const;
    float get_float(const std::string& name) const;
    int32_t get_integer(const std::string& name) const;
    // Absent parameters answer nothing.
    const Param* param(const std::string& name) const;
    void play(const std::string& state);
    const std::string& state() const { return state_; }

private:
    void journal_set(const std::string& name, const std::string& value);
    std::map<std::string, Param> params_;
    std::map<std::string, bool> triggers_;
    std::string state_;
};

// Emits particles along its object's forward axis. With collisions on, the physics finds what
// they hit and reports it to both sides (see engine/physics).
class ParticleSystem : public Component {
public:
    bool play_on_awake = true;
    bool loop = true;
    bool collisions = false;
    float duration = 1;         // seconds of one emission cycle
    float rate = 10;            // particles per second; used up to kMaxRate, NaN or below 0 as 0
    float start_speed = 10;     // units per second
    float start_lifetime = 1;   // seconds
    float spread_degrees = 0;   // cone half-angle

    // Caps that keep a scene value from exhausting memory: the rate used, and the particles alive
    // at once in one system (emission stops at it until some expire).
    static constexpr float kMaxRate = 10000;
    static constexpr int kMaxParticles = 10000;

    void play();
    void stop();
    void emit(int count);
    bool is_playing() const { return playing_; }
    // Particles emitted and not yet taken by the physics; each is (origin, velocity, age).
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
    };
    std::vector<Particle>& particles() { return particles_; }
    int emitted() const { return emitted_; }

    void awake() override;
    void on_enable() override;
    void update() override;
    void on_disable() override;

    // Every enabled system on an object active in hierarchy, in the order they became so.
    static const std::vector<Ref<ParticleSystem>>& live();

private:
    bool playing_ = false;
    float elapsed_ = 0;
    float carry_ = 0;
    int emitted_ = 0;
    std::vector<Particle> particles_;
};

}  // namespace engine
