#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/Sprite.h"

namespace Engine {

/// A burst of sprites thrown from the object's position: each flies at
/// startSpeed in a random direction, falls with gravity and fades out over
/// its lifetime. The material (a sprite) can be swapped at any time.
class ParticleSystem : public Component {
public:
    static void RegisterType();

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0.0f;
        float rotation = 0.0f;
    };

    static constexpr float GRAVITY = 9.81f;

    std::shared_ptr<Sprite> material;
    int burstCount = 20;
    float startSpeed = 4.0f;
    float startLifetime = 1.0f;
    /// World units per particle side.
    float startSize = 0.4f;
    float gravityModifier = 1.0f;
    Color startColor = Color::White();
    bool fadeOut = true;
    bool playOnAwake = false;
    SortingLayer sortingLayer;
    int sortingOrder = 0;

    void Start() override;
    void Update() override;

    /// Emits one burst (adds to particles still in flight).
    void Play();
    /// Removes every particle.
    void Stop();
    bool IsPlaying() const { return !particles.empty(); }
    const std::vector<Particle>& Particles() const { return particles; }
    /// Advances the particles by `dt` seconds (Update does this every frame).
    void Simulate(float dt);
    /// Colour of a particle now (alpha fades with age when fadeOut).
    Color ColorOf(const Particle& p) const;

private:
    std::vector<Particle> particles;
};

}  // namespace Engine
