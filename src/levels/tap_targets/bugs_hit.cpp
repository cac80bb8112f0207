/*
 * Moves insects along looping paths and counts the ones tapped. DoPath turns the waypoints into
 * positions and running distances and starts the tween, whose updates let TrackWaypoint notice a
 * new target and turn the insect through MyCallback. A tap stops the insect for good and reports
 * to LevelBugsController, which raises actionCompleted when the count reaches the list's size.
 * ShowWin separately plays the win sound and opens the popup.
 */
#include "levels/tap_targets/bugs_hit.h"

#include <cmath>
#include <numbers>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/util/log.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "levels/common/drag_and_drop_object.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

// ---------------------------------------------------------------- BugsHit

void BugsHit::Awake() {
    if (!skeletonAnimation) skeletonAnimation = GetComponent<SkeletonAnimation>();
    if (!meshRenderer && skeletonAnimation) meshRenderer = static_cast<Renderer2D*>(skeletonAnimation.get());
    spineAnimationState = skeletonAnimation ? skeletonAnimation->GetAnimationState() : nullptr;
    if (spineAnimationState) spineAnimationState->SetAnimation(0, AnimIdle, true);
}

void BugsHit::Start() { DoPath(); }

// The tween's update callback holds this object's pointer, so it must not outlive the insect.
void BugsHit::OnDestroy() { pathTween_.Kill(); }

void BugsHit::DoPath() {
    points_.clear();
    ends_.clear();
    for (const auto& p : Path)
        if (p) points_.push_back(p->transform()->position());
    if (points_.empty()) return;
    if (duration <= 0) {
        Log::Warn("BugsHit '{}': crawling speed {} is not positive; the insect stays where it is", gameObject()->name,
                  duration);
        return;
    }
    Vec3 from = transform()->position();
    float total = 0;
    for (const Vec3& p : points_) {
        // Distances add up from the insect's own position: starting at x = 0 with waypoints at x =
        // 3 and x = 7, ends_ becomes {3, 7}.
        total += Vec3::Distance(from, p);
        ends_.push_back(total);
        from = p;
    }
    // With all waypoints on the starting point there is nothing to crawl.
    if (total <= 0) return;
    pathTween_ = Tween::Path(transform(), points_, duration)
                     .SetSpeedBased(true)
                     .SetEase(Ease::Linear)
                     .SetLoops(-1, LoopType::Restart)
                     .OnUpdate([this] { TrackWaypoint(); });
    // No real index equals -1, so the call below is sure to turn the insect towards its first
    // target.
    waypoint_ = -1;
    TrackWaypoint();
}

// The tween tells how far into the loop it is; the waypoint is the first one not yet reached.
void BugsHit::TrackWaypoint() {
    if (ends_.empty()) return;
    // The field duration is a speed, so time multiplied by it gives distance. With ends_ {3, 7}
    // and speed 10, 0.5 seconds is 5 units, past the first waypoint, so the index is 1. After a
    // restart the distance is small again and the index returns to 0.
    const float travelled = pathTween_.IsActive() ? pathTween_.Elapsed(false) * duration : 0;
    int i = 0;
    while (i + 1 < static_cast<int>(ends_.size()) && travelled >= ends_[i]) ++i;
    if (i != waypoint_) {
        waypoint_ = i;
        MyCallback(i);
    }
}

void BugsHit::MyCallback(int currentPathIndex) {
    if (currentPathIndex < 0 || currentPathIndex >= static_cast<int>(points_.size())) return;
    const Vec3 local = transform()->InverseTransformPoint(points_[currentPathIndex]);
    // A target at the insect's own position has no direction; atan2 would give 0 and cause a false
    // turn of -90 degrees.
    if (std::abs(local.x) < 1e-6f && std::abs(local.y) < 1e-6f) return;
    // The angle is measured from the local x axis, but the head points along y, hence the 90
    // degrees taken off. A target at local (1, 0) gives -90, a clockwise quarter turn added to the
    // present rotation.
    const float degrees = std::atan2(local.y, local.x) * 180.0f / std::numbers::pi_v<float> - 90.0f;
    transform()->Rotate({0, 0, degrees});
}

void BugsHit::OnPointerDown(const PointerEventData&) {
    if (isCompleted || PlayGateClosed()) return;
    // Set first, so one insect adds to the controller's count only once.
    isCompleted = true;
    if (meshRenderer) meshRenderer->sortingOrder = 0;
    pathTween_.Kill();
    Tween::Kill(transform());
    if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
    // Listeners of actionSmash run only with sound on, so nothing the level's progress needs
    // should depend on them.
    if (UserData::soundOn()) actionSmash.Invoke();
    if (spineAnimationState) spineAnimationState->SetAnimation(0, AnimIdleWin, true);
    if (LevelBugsController::instance) LevelBugsController::instance->CheckWin();
}

// ---------------------------------------------------------------- LevelBugsController

void LevelBugsController::Awake() { instance = this; }

void LevelBugsController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void LevelBugsController::Start() {
    // The list's size is the number of taps needed to win. An empty entry can't be tapped and
    // would put the win out of reach.
    std::erase_if(ListBugs, [](const Ref<BugsHit>& b) { return !b; });
    if (ListBugs.empty()) Log::Warn("LevelBugsController: the level lists no insects");
    // On a special level the win also stops the countdown. The scene's own completion (the win popup) is kept:
    // with only the countdown stopped, the level would sit won with no result. Asked at the win, not now: the
    // loader may take its level number after this Start.
    actionCompleted.AddListener([this] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel()) ActionSpecialLevelCompleted();
    });
}

void LevelBugsController::CheckWin() {
    countTarget += 1;
    if (isCompleted) return;
    if (countTarget >= static_cast<int>(ListBugs.size())) {
        // Set before the listeners run, so the win is raised once even if CheckWin is called
        // again.
        isCompleted = true;
        actionCompleted.Invoke();
    }
}

void LevelBugsController::ActionSpecialLevelCompleted() {
    isCompleted = true;
    if (LevelTimer::instance) LevelTimer::instance->OnWin();
}

void LevelBugsController::ShowWin() { StartRoutine(DelayShowWin()); }

Routine LevelBugsController::DelayShowWin() {
    if (SoundController::instance) SoundController::instance->PlaySound(SoundFX::sfx_win);
    // The popup follows the sound by 0.2 seconds, and the UI instance is looked up only after the
    // wait.
    co_await WaitForSeconds(0.2f);
    if (UIController::instance) UIController::instance->ShowPopupWin(ZetToolKit::LevelTrackingResult::win);
}
