// PooledGun: what the player's ship and the gallery shooter share: the continuous fire of pooled bullets while
// the finger is down, the sound events, the idle/firing animations and the screen edges the gun is kept inside.
// Also the random interval both shots and enemy spawns wait.
#pragma once
#include <string>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/particle_system.h"
#include "engine/util/math.h"

/// Uniform in [base - variance, base + variance], never below `minimum`.
float RandomInterval(float base, float variance, float minimum);

/// Makes a copy of an effect template at a point (no rotation), plays it and destroys it when its last particle
/// is gone (duration plus the largest start lifetime). Nothing without a template.
void PlayEffectAt(engine::ParticleSystem* effect, engine::Vec3 position);

/// True when sound effects are on (the player's setting).
bool SoundIsOn();
void VibrateMedium();

class PooledGun : public engine::Component {
public:
    std::string AnimIdle = "idle";
    std::string AnimAction = "action";
    bool isCompleted = false;
    bool isTouching = false;
    engine::Vec3 deltaPos;
    engine::Ref<engine::Camera> myCam;
    engine::EventList actionCompleted;
    engine::EventList actionSoundOn;
    engine::EventList actionSoundOff;
    engine::EventList enemyDie1;
    engine::EventList enemyDie2;
    float shipRadius = 0.5f;
    float paddingLeft = 0;
    float paddingRight = 0;
    float projectileSpeed = 10;
    float projectileLifetime = 5;
    float baseFiringRate = 0.2f;
    float firingRateVariance = 0;
    float minimumFiringRate = 0.1f;
    /// The muzzle; the gun's own position without one.
    engine::Ref<engine::SceneObject> bulletPos;

    /// Takes the main camera and the screen's left and right edges.
    void Awake() override;

    /// Fires one pooled bullet (skipped when the pool is empty or missing), then waits the random interval; again.
    engine::Routine FireContinuously();
    /// Hides the bullet after projectileLifetime seconds, unless it was handed out again meanwhile.
    engine::Routine DeactivateProjectile(engine::SceneObject* bullet);
    void StartShooting();
    void StopShooting();
    bool IsShooting() const { return static_cast<bool>(fireLoop_); }
    void PlayDie1();
    void PlayDie2();
    /// Loops a named animation when the gun is a skeleton.
    void PlayAnimation(const std::string& name);

protected:
    /// The bullet's world position and the direction it flies.
    engine::Vec3 MuzzlePosition() const;

private:
    engine::RoutineHandle fireLoop_;
    // Each hand-out of a bullet gets a number so a stale timer cannot hide the bullet's next flight.
    std::unordered_map<const engine::SceneObject*, unsigned> shotSerial_;
    unsigned nextSerial_ = 0;
};
