/*
 * Slides a gun sideways under the finger and counts fallen targets up to the win. Update polls
 * pointer 0: a press off the UI starts the fire, holding moves x alone, and a release stops it. A
 * RabbitFish struck by a player bullet leaves its path, falls and raises its own actionCompleted.
 * CheckWin has to be called once for each fallen target; the call that completes the count raises
 * the gun's actionCompleted, where Start's listener ends the countdown of a special level.
 */
#include "levels/shooter/rabbit_shoot.h"

#include <algorithm>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/common/tag_name.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"

using namespace engine;

void RabbitShoot::Awake() {
    instance = this;
    PooledGun::Awake();
}

void RabbitShoot::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void RabbitShoot::Start() {
    // Asked when the level is won, not now: the loader may take its level number after this Start.
    actionCompleted.AddListener([this] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel()) ActionSpecialLevelCompleted();
    });
}

void RabbitShoot::ActionSpecialLevelCompleted() {
    isCompleted = true;
    if (LevelTimer::instance) LevelTimer::instance->OnWin();
}

void RabbitShoot::Update() {
    // A release missed while the game was closed (a popup) still ends the fire; otherwise the gun would fire on
    // with no finger down.
    if (isTouching && !Input::GetPointer(0) && !Input::GetPointerUp(0)) {
        isTouching = false;
        StopShooting();
        PlayAnimation(AnimIdle);
        actionSoundOff.Invoke();
    }
    // This has to come after the missed-release check: with the gate closed, the ordinary release
    // at the end of the method is never reached.
    if (PlayGateClosed() || isCompleted) return;
    const Vec3 touch = Input::ScreenToWorld(Input::PointerPosition(0));
    if (Input::GetPointerDown(0)) {
        const bool overUi = LevelController::instance ? LevelController::instance->IsPointerOverUIObject()
                                                      : Input::IsPointerOverUI(0);
        if (!overUi) {
            isTouching = true;
            if (SoundController::instance) {
                SoundController::instance->VibrateMediumFeedBack();
                SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
            }
            deltaPos = touch - transform()->position();
            StartShooting();
            PlayAnimation(AnimAction);
        }
    }
    if (Input::GetPointer(0) && isTouching) {
        Vec3 p = transform()->position();
        // With edges at -5 and 5 and a radius of 0.5, x stays within -4.5 and 4.5.
        p.x = std::min(std::max(touch.x - deltaPos.x, paddingLeft + shipRadius), paddingRight - shipRadius);
        transform()->SetPosition(p);
    }
    if (Input::GetPointerUp(0) && isTouching) {
        isTouching = false;
        StopShooting();
        PlayAnimation(AnimIdle);
        actionSoundOff.Invoke();
    }
}

void RabbitShoot::CheckWin() {
    // Once every target is down a further notice (a target wired twice, or not listed) must not win again.
    if (isCompleted) return;
    count += 1;
    // With three targets listed the third call wins; with an empty list the first call does, as 1
    // >= 0.
    isCompleted = count >= static_cast<int>(ListRabbitFish.size());
    if (!isCompleted) return;
    // Cleared here so that Update does not end the fire a second time when the finger lifts.
    isTouching = false;
    StopShooting();
    PlayAnimation(AnimIdle);
    actionSoundOff.Invoke();
    actionCompleted.Invoke();
}

void RabbitFish::Awake() { PlayAnimation(AnimIdle); }

void RabbitFish::Start() { DoPath(); }

void RabbitFish::PlayAnimation(const std::string& name) {
    auto* skeleton = GetComponent<SkeletonAnimation>();
    if (!skeleton || name.empty()) return;
    if (AnimationState* state = skeleton->GetAnimationState()) state->SetAnimation(0, name, true);
}

void RabbitFish::DoPath() {
    // World positions are read once, so moving a path object later does not change the route.
    std::vector<Vec3> points;
    for (auto& p : Path)
        if (p) points.push_back(p->transform()->position());
    if (points.empty()) return;
    // Being speed based, the tween reads duration as units per second: at 10, a 20-unit path takes
    // 2 s. The floor of 0.01 keeps out a zero or negative speed.
    Tween::Path(transform(), points, std::max(duration, 0.01f))
        .SetSpeedBased()
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Restart);
}

void RabbitFish::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !other->gameObject()->CompareTag(TagText(TagName::PlayerBullet))) return;
    if (PlayGateClosed() || isCompleted) return;
    // Set before anything else so that a second bullet in the same step cannot report this target
    // twice.
    isCompleted = true;
    other->gameObject()->SetActive(false);
    // The path tween has to end before the body turns dynamic, or it would go on setting the
    // position against the fall.
    Tween::Kill(transform());
    if (fxHit) fxHit->Play();
    VibrateMedium();
    if (RabbitShoot::instance) RabbitShoot::instance->PlayDie1();
    if (auto* body = GetComponent<Rigidbody2D>()) body->SetBodyType(RigidbodyType2D::Dynamic);
    PlayAnimation(AnimDie);
    actionCompleted.Invoke();
}
