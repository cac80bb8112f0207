/*
 * Keeps a gun firing pooled bullets and holds the small helpers for effects, sound and vibration.
 * StartShooting runs a single loop that takes an inactive bullet, places it, activates it and
 * gives it a velocity along the gun's up axis. Each shot then gets a timer routine of its own,
 * which hides the bullet and so returns it to the pool. ObjectPool's instance is looked up anew
 * for each shot, so the loop copes with a pool that comes late or goes away.
 */
#include "levels/shooter/pooled_gun.h"

#include <algorithm>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/util/random.h"
#include "levels/shooter/object_pool.h"
#include "shell/progress/user_data.h"
#include "shell/sound/sound_controller.h"

using namespace engine;

float RandomInterval(float base, float variance, float minimum) {
    const float r = Random::Range(base - variance, base + variance);
    // With base 0.2, variance 0.15 and minimum 0.1 the draw spans 0.05 to 0.35, and anything under
    // 0.1 becomes exactly 0.1.
    return std::max(r, minimum);
}

void PlayEffectAt(ParticleSystem* effect, Vec3 position) {
    if (!effect) return;
    SceneObject* copy = SceneObject::Instantiate(effect->gameObject(), position, Quat::identity());
    copy->SetActive(true);
    auto* ps = copy->GetComponent<ParticleSystem>();
    if (!ps) return;
    ps->Play();
    SceneObject::Destroy(copy, ps->duration + ps->startLifetime.Max());
}

bool SoundIsOn() { return UserData::soundOn(); }

void VibrateMedium() {
    if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
}

void PooledGun::Awake() {
    myCam = Camera::main.get();
    if (myCam) {
        paddingLeft = myCam->ViewportToWorldPoint({0, 0, 0}).x;
        paddingRight = myCam->ViewportToWorldPoint({1, 0, 0}).x;
    }
}

Vec3 PooledGun::MuzzlePosition() const {
    return bulletPos ? bulletPos->transform()->position() : transform()->position();
}

void PooledGun::StartShooting() {
    // Stopping first keeps a repeated start from leaving two loops firing at once.
    StopShooting();
    fireLoop_ = StartRoutine(FireContinuously());
}

void PooledGun::StopShooting() {
    if (fireLoop_) StopRoutine(fireLoop_);
    fireLoop_ = {};
}

Routine PooledGun::FireContinuously() {
    // The loop has no exit of its own and ends through StopShooting.
    while (true) {
        ObjectPool* pool = ObjectPool::SharedInstance.get();
        if (SceneObject* bullet = pool ? pool->GetPooledObject() : nullptr) {
            bullet->transform()->SetPosition(MuzzlePosition());
            bullet->transform()->SetRotation(transform()->rotation());
            bullet->SetActive(true);
            if (auto* body = bullet->GetComponent<Rigidbody2D>()) {
                const Vec3 up = transform()->up() * projectileSpeed;
                body->SetVelocity({up.x, up.y});
            }
            if (SoundIsOn()) actionSoundOn.Invoke();
            shotSerial_[bullet] = ++nextSerial_;
            StartRoutine(DeactivateProjectile(bullet));
        }
        co_await WaitForSeconds(RandomInterval(baseFiringRate, firingRateVariance, minimumFiringRate));
    }
}

Routine PooledGun::DeactivateProjectile(SceneObject* bullet) {
    const unsigned serial = shotSerial_[bullet];
    Ref<SceneObject> held = bullet;
    co_await WaitForSeconds(projectileLifetime);
    // A target may hide the bullet early: shot 3 hits at 1 s, the same bullet flies again as shot
    // 7, and shot 3's timer finds 7 and leaves it alone.
    if (held && shotSerial_[held.get()] == serial) held->SetActive(false);
}

void PooledGun::PlayDie1() {
    if (SoundIsOn()) enemyDie1.Invoke();
}

void PooledGun::PlayDie2() {
    if (SoundIsOn()) enemyDie2.Invoke();
}

void PooledGun::PlayAnimation(const std::string& name) {
    auto* skeleton = GetComponent<SkeletonAnimation>();
    if (!skeleton || name.empty()) return;
    if (AnimationState* state = skeleton->GetAnimationState()) state->SetAnimation(0, name, true);
}
