/*
 * Fires an enemy's bullets on a repeating timer and counts the hits it takes until it dies. Shoot
 * sets up the timer, and SpawnBullet decides at each tick whether a bullet may leave. Player
 * bullets arrive through OnTriggerEnter2D and go to OnDie, which on the last hit stops the timer,
 * raises actionCompleted and, for a boss, takes the ship out of play.
 */
#include "levels/shooter/shooter.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/common/tag_name.h"
#include "levels/shooter/player_ship.h"
#include "levels/shooter/pooled_gun.h"
#include "levels/shooter/scene_effects.h"
#include "shell/session/level_controller.h"
#include "shell/ui/level_timer.h"

using namespace engine;

namespace {
constexpr const char* kSpawnBullet = "SpawnBullet";
}

void Shooter::Start() {
    if (allowShoot) Shoot();
}

void Shooter::Shoot() {
    allowShoot = true;
    // Cancelling by name first makes a second call restart the beat rather than add another.
    CancelInvoke(kSpawnBullet);
    InvokeRepeating([this] { SpawnBullet(); }, 1.0f, std::max(repeatTimeShoot, 0.05f), kSpawnBullet);
}

void Shooter::SpawnBullet() {
    PlayerShip* ship = PlayerShip::instance;
    // Only this tick is skipped; the timer runs on, so firing resumes by itself once the gate
    // opens.
    if ((ship && ship->isDie) || PlayGateClosed() || !bullet || dead_) return;
    const Vec3 at = bulletPos ? bulletPos->transform()->position() : transform()->position();
    const Quat rot = bulletRotation ? bulletRotation->transform()->rotation() : transform()->rotation();
    SceneObject* b = SceneObject::Instantiate(bullet, at, rot);
    b->SetActive(true);
    if (auto* body = b->GetComponent<Rigidbody2D>()) {
        // With up at (0, 1), direction -1 and speed 10, the bullet flies at (0, -10).
        const Vec3 v = transform()->up() * static_cast<float>(direction) * projectileSpeed;
        body->SetVelocity({v.x, v.y});
    }
    SceneObject::Destroy(b, kEnemyBulletLifetime);
}

void Shooter::Update() {
    PlayerShip* ship = PlayerShip::instance;
    if (!isBoss || !allowShoot || !ship || ship->isDie || dead_) return;
    Vec3 p = transform()->position();
    // Each frame closes a share of the gap: 3 units at 1/60 s moves 0.05. The cap at 1 keeps a
    // long frame from overshooting the ship.
    p.x += (ship->transform()->position().x - p.x) * std::min(Time::deltaTime, 1.0f);
    p.z = 0;
    transform()->SetPosition(p);
}

void Shooter::OnTriggerEnter2D(Collider2D* other) {
    if (other && other->gameObject()->CompareTag(TagText(TagName::PlayerBullet))) OnDie(other);
}

void Shooter::OnDie(Collider2D* collision) {
    // Two bullets can arrive in the step that kills: the second must not raise the completion again.
    if (dead_) return;
    count += 1;
    PlayHitEffect();
    VibrateMedium();
    PlayerShip* ship = PlayerShip::instance;
    if (count < amountBulletToDie || (ship && ship->isCompleted)) return;
    dead_ = true;
    CancelInvoke(kSpawnBullet);
    if (ship) {
        if (isBoss)
            ship->PlayDie2();
        else
            ship->PlayDie1();
    }
    if (collision) collision->gameObject()->SetActive(false);
    if (isBoss && CameraShake::instance) CameraShake::instance->Play();
    SceneObject::Destroy(gameObject());
    actionCompleted.Invoke();
    if (isBoss && ship) {
        ship->isCompleted = true;
        // The fire loop does not look at isCompleted, so it has to be stopped as well.
        ship->StopShooting();
    }
    // Beating the boss ends the level, so on a special level the countdown must not run out behind the win.
    if (isBoss && LevelController::instance && LevelController::instance->IsSpecialLevel() && LevelTimer::instance)
        LevelTimer::instance->OnWin();
}

void Shooter::PlayHitEffect() { PlayEffectAt(hitEffect, transform()->position()); }
