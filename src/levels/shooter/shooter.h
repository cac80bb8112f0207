// Shooter: an enemy that fires at the ship at a steady beat and dies after a number of hits; as the boss it also
// drifts after the ship and its death ends the level.
#pragma once
#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/gfx/particle_system.h"

class Shooter : public engine::Component {
public:
    /// Enemy bullets are not pooled; each is destroyed this many seconds after it was fired (long off screen).
    static constexpr float kEnemyBulletLifetime = 6.0f;

    engine::Ref<engine::ParticleSystem> hitEffect;
    /// Template of the enemy bullet (tagged "EnemyBullet", with a body and a trigger collider).
    engine::Ref<engine::SceneObject> bullet;
    float projectileSpeed = 10;
    float repeatTimeShoot = 1;
    int amountBulletToDie = 1;
    engine::Ref<engine::SceneObject> bulletPos;
    engine::Ref<engine::SceneObject> bulletRotation;
    /// +1 fires along the enemy's up axis, -1 against it.
    int direction = 1;
    int count = 0;
    bool allowShoot = true;
    bool isBoss = false;
    engine::EventList actionCompleted;

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    /// Fires first after 1 s, then every repeatTimeShoot seconds.
    void Shoot();
    void SpawnBullet();
    void OnDie(engine::Collider2D* collision);
    void PlayHitEffect();

    bool IsDead() const { return dead_; }

private:
    bool dead_ = false;  // the killing hit was taken; the object goes at the frame's end
};
