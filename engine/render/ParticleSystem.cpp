/*
 * Emits bursts of particles and ages, moves and removes them on the CPU. Start may call Play,
 * which appends to the shared particle list; Update passes the frame's time to Simulate, which
 * drops expired entries. ColorOf computes a tint on request and stores nothing.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/random/Random.h"

namespace Engine {

void ParticleSystem::Start() {
    if (playOnAwake) Play();
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Play() {
    // Read once per burst: particles keep their own positions and do not follow the object
    // afterwards.
    const Vector3 origin = transform ? transform->Position() : Vector3{};
    for (int i = 0; i < burstCount; ++i) {
        const float angle = Random::Range(0.0f, 2.0f * Mathf::PI);
        Particle p;
        p.position = origin;
        // The direction lies in the XY plane, so every particle starts at the same speed; angle 0
        // at speed 4 gives (4, 0, 0).
        p.velocity = {std::cos(angle) * startSpeed, std::sin(angle) * startSpeed, 0.0f};
        p.rotation = Random::Range(0.0f, 360.0f);
        particles.push_back(p);
    }
}

void ParticleSystem::Stop() { particles.clear(); }

void ParticleSystem::Simulate(float dt) {
    if (particles.empty() || dt <= 0.0f) return;
    for (Particle& p : particles) {
        p.age += dt;
        // Velocity changes before position, so this step's gravity already counts. With dt 0.1 and
        // modifier 1, an upward speed of 4 becomes 3.019 and the particle rises 0.3019.
        p.velocity.y -= GRAVITY * gravityModifier * dt;
        p.position += p.velocity * dt;
    }
    // Read at each step, so changing startLifetime also affects particles in flight.
    const float life = startLifetime;
    particles.erase(
        std::remove_if(particles.begin(), particles.end(), [life](const Particle& p) { return p.age >= life; }),
        particles.end());
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    Color c = startColor;
    // At age 0.25 of lifetime 1, alpha is multiplied by 0.75. The lifetime check avoids dividing
    // by zero.
    if (fadeOut && startLifetime > 0.0f) c.a *= Mathf::Clamp01(1.0f - p.age / startLifetime);
    return c;
}

void ParticleSystem::RegisterType() {
    TypeRegistry::Register<ParticleSystem>("ParticleSystem")
        .Field("material", &ParticleSystem::material)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("fadeOut", &ParticleSystem::fadeOut)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("sortingLayer", &ParticleSystem::sortingLayer)
        .Field("sortingOrder", &ParticleSystem::sortingOrder)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop);
}

}  // namespace Engine
