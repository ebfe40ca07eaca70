/*
 * Keeps sound, animation and particles as state and journal entries; nothing is played or drawn
 * here. Whether a source is playing is worked out from its start time when asked, and an animator
 * stores typed parameters and journals each value set. A particle system moves and expires its
 * particles each update, then emits new ones, and is listed for other code while enabled.
 */
#include "engine/media/media.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/text.h"

namespace engine {

void AudioSource::awake() {
    if (play_on_awake && clip) play();
}

void AudioSource::play() {
    playing_ = true;
    // Calling play() again restarts the count of the clip's length from now.
    started_ = engine().time().real_time;
    std::string name = clip ? clip->name : "";
    // Starting a source writes two entries, Sound and Play, while a one-shot writes Sound alone.
    // Without a clip both carry an empty name.
    journal().add(JournalKind::Sound, name, game_object().id());
    journal().add(JournalKind::Play, name, game_object().id());
}

void AudioSource::stop() { playing_ = false; }

bool AudioSource::is_playing() const {
    if (!playing_ || !clip) return false;
    // playing_ stays true after a clip runs out; the clock decides. A 3 s clip started at 10 is
    // playing at 12.9 and not at 13.
    return loop || engine().time().real_time - started_ < clip->length;
}

void AudioSource::play_one_shot(const std::shared_ptr<AudioClip>& c, float) {
    if (!c) throw std::invalid_argument("play_one_shot: the clip is empty");
    journal().add(JournalKind::Sound, c->name, game_object().id());
}

void AudioSource::play_clip_at_point(const std::shared_ptr<AudioClip>& c, Vec3, float) {
    if (!c) throw std::invalid_argument("play_clip_at_point: the clip is empty");
    // A static call has no game object to name, so the entry carries id 0.
    journal().add(JournalKind::Sound, c->name, 0);
}

void Animator::journal_set(const std::string& name, const std::string& value) {
    journal().add(JournalKind::Animator, name + "=" + value, game_object().id());
}
void Animator::set_bool(const std::string& n, bool v) {
    // The value's type is stored with it: setting the same name as a float later replaces the
    // bool, and get_bool then answers false.
    params_[n] = v;
    journal_set(n, v ? "true" : "false");
}
void Animator::set_float(const std::string& n, float v) {
    params_[n] = v;
    journal_set(n, to_text(v));
}
void Animator::set_integer(const std::string& n, int32_t v) {
    params_[n] = v;
    journal_set(n, to_text(v));
}
void Animator::set_trigger(const std::string& n) {
    triggers_[n] = true;
    journal().add(JournalKind::Trigger, n, game_object().id());
}
// Unlike setting a trigger, resetting one leaves no journal entry.
void Animator::reset_trigger(const std::string& n) { triggers_[n] = false; }
const Animator::Param* Animator::param(const std::string& n) const {
    auto it = params_.find(n);
    return it == params_.end() ? nullptr : &it->second;
}
bool Animator::get_bool(const std::string& n) const {
    auto* p = param(n);
    return p && std::holds_alternative<bool>(*p) && std::get<bool>(*p);
}
float Animator::get_float(const std::string& n) const {
    auto* p = param(n);
    // No conversion is made: an integer parameter read as a float gives 0, the same as an absent
    // one.
    return p && std::holds_alternative<float>(*p) ? std::get<float>(*p) : 0.f;
}
int32_t Animator::get_integer(const std::string& n) const {
    auto* p = param(n);
    return p && std::holds_alternative<int32_t>(*p) ? std::get<int32_t>(*p) : 0;
}
void Animator::play(const std::string& s) { state_ = s; }

void ParticleSystem::awake() {
    if (play_on_awake) play();
}
namespace {
std::vector<Ref<ParticleSystem>>& live_systems() {
    thread_local std::vector<Ref<ParticleSystem>> v;
    return v;
}
}  // namespace
const std::vector<Ref<ParticleSystem>>& ParticleSystem::live() {
    // Systems destroyed with an engine (without on_disable) read empty: drop them here.
    std::erase_if(live_systems(), [](const Ref<ParticleSystem>& r) { return !r; });
    // This is the list itself, not a copy, so enabling or disabling a system while walking it
    // invalidates the iterators.
    return live_systems();
}
void ParticleSystem::on_enable() { live_systems().push_back(Ref<ParticleSystem>(this)); }
void ParticleSystem::on_disable() {
    std::erase_if(live_systems(), [this](const Ref<ParticleSystem>& r) { return r.get() == this || !r; });
}

void ParticleSystem::play() {
    playing_ = true;
    // Only the cycle's clock restarts; live particles and the fraction in carry_ are kept.
    elapsed_ = 0;
}
void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::emit(int count) {
    // With 9990 alive, a request for 25 gives 10. At the cap, or for a negative count, the loop
    // does not run.
    count = std::min(count, kMaxParticles - static_cast<int>(particles_.size()));
    Transform& t = transform();
    for (int i = 0; i < count; ++i) {
        Vec3 dir = t.forward();
        if (spread_degrees > 0) {
            // Pitch and yaw are drawn separately in the object's own axes, then turned into world
            // space. With no spread, no random numbers are used up.
            Quat q = Quat::euler(random::range(-spread_degrees, spread_degrees),
                                 random::range(-spread_degrees, spread_degrees), 0);
            dir = t.rotation() * (q * Vec3::forward());
        }
        particles_.push_back({t.position(), dir * start_speed, 0});
        ++emitted_;
    }
}

void ParticleSystem::update() {
    float dt = time::delta();
    // This runs before the playing check, so particles already out go on flying and expiring after
    // stop(). New ones are added later in the update and first move in the next.
    for (auto& p : particles_) {
        p.position += p.velocity * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= start_lifetime; });
    if (!playing_) return;
    elapsed_ += dt;
    const float used_rate = rate > 0 ? std::min(rate, kMaxRate) : 0.f;  // NaN too
    // The fraction left over is carried to the next frame: at rate 10 and a dt of 0.25, 2.5 emits
    // 2 and keeps 0.5, and the next frame's 3.0 emits 3.
    carry_ += used_rate * dt;
    int n = saturate_int(carry_);
    carry_ -= static_cast<float>(n);
    // An infinite or NaN carry would spoil every later sum, so it starts again from 0.
    if (!std::isfinite(carry_)) carry_ = 0;
    if (n > 0) emit(n);
    // Checked after emitting, so the frame that ends the cycle still gives its particles.
    if (!loop && elapsed_ >= duration) playing_ = false;
}

RS_REFLECT(AudioSource) {
    r.field("clip", &AudioSource::clip);
    r.field("loop", &AudioSource::loop);
    r.field("volume", &AudioSource::volume);
    r.field("play_on_awake", &AudioSource::play_on_awake);
    r.property("is_playing", &AudioSource::is_playing);
    r.op("play", &AudioSource::play);
    r.op("stop", &AudioSource::stop);
}
RS_REFLECT(Animator) { r.field("speed", &Animator::speed); }
RS_REFLECT(ParticleSystem) {
    r.field("play_on_awake", &ParticleSystem::play_on_awake);
    r.field("loop", &ParticleSystem::loop);
    r.field("collisions", &ParticleSystem::collisions);
    r.field("duration", &ParticleSystem::duration);
    r.field("rate", &ParticleSystem::rate);
    r.field("start_speed", &ParticleSystem::start_speed);
    r.field("start_lifetime", &ParticleSystem::start_lifetime);
    r.field("spread_degrees", &ParticleSystem::spread_degrees);
    r.op("play", &ParticleSystem::play);
    r.op("stop", &ParticleSystem::stop);
}

}  // namespace engine
