/*
 * Moves the ship by pointer events and ends the attempt when an enemy or its bullet touches it. A
 * press stores the grab offset and starts the inherited fire, drags count only while isTouching,
 * and a release stops the fire. isCompleted is set both by death and by Shooter when the boss
 * falls, and it shuts out presses, drags and hits alike. Enemies reach the ship through the static
 * instance.
 */
#include "levels/shooter/player_ship.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/common/tag_name.h"
#include "levels/shooter/scene_effects.h"
#include "shell/session/level_loader.h"
#include "shell/sound/sound_controller.h"

using namespace engine;

void PlayerShip::Awake() {
    instance = this;
    PooledGun::Awake();
    if (!meshRenderer) meshRenderer = GetComponent<Renderer2D>();
}

void PlayerShip::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void PlayerShip::OnPointerDown(const PointerEventData& e) {
    if (isDie || isCompleted || PlayGateClosed()) return;
    isTouching = true;
    if (SoundController::instance) {
        SoundController::instance->VibrateMediumFeedBack();
        SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
    }
    // Keeping the grab offset stops the ship from jumping to the finger: pressed at x 2 with the
    // ship at 1.5, a drag to x 3 puts it at 2.5.
    deltaPos = e.worldPosition - transform()->position();
    StartShooting();
    PlayAnimation(AnimAction);
}

void PlayerShip::OnPointerDrag(const PointerEventData& e) {
    if (PlayGateClosed() || isCompleted || !isTouching || isDie) return;
    const Vec3 p = e.worldPosition - deltaPos;
    Vec3 pos = transform()->position();
    // Written as max/min rather than clamp: a play area narrower than the ship must not be undefined behaviour.
    pos.x = std::min(std::max(p.x, paddingLeft + shipRadius), paddingRight - shipRadius);
    pos.y = std::min(std::max(p.y, shipRadius + paddingBottom), paddingTop - shipRadius);
    transform()->SetPosition(pos);
}

void PlayerShip::OnPointerUp(const PointerEventData&) {
    isTouching = false;
    StopShooting();
    PlayAnimation(AnimIdle);
    actionSoundOff.Invoke();
}

void PlayerShip::OnTriggerEnter2D(Collider2D* other) {
    // A ship that has beaten the boss is out of play too: a last enemy bullet must not turn the win into a replay.
    if (!other || !IsInPlay()) return;
    SceneObject* o = other->gameObject();
    const bool enemy = o->CompareTag(TagText(TagName::Enemy));
    const bool enemyBullet = o->CompareTag(TagText(TagName::EnemyBullet));
    if (!enemy && !enemyBullet) return;
    if (SoundController::instance) SoundController::instance->PlaySound(SoundFX::sfx_bullet_explosion);
    // Hiding is enough here, since Shooter has already scheduled each of its bullets for
    // destruction.
    if (enemyBullet) o->SetActive(false);
    Die();
    PlayHitEffect();
    ShakeCamera();
}

void PlayerShip::Die() {
    // isCompleted is set too because Shooter::OnDie tests it: shots still in flight then kill no
    // more enemies.
    isCompleted = isDie = true;
    if (meshRenderer) meshRenderer->SetEnabled(false);
    StopShooting();
    if (LevelLoader::instance) LevelLoader::instance->ReplayDelay();
}

void PlayerShip::PlayHitEffect() { PlayEffectAt(hitEffect, transform()->position()); }

void PlayerShip::ShakeCamera() {
    if (CameraShake::instance) CameraShake::instance->Play();
    VibrateMedium();
}
