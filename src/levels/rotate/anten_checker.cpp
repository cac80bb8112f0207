#include "levels/rotate/anten_checker.h"

#include <cmath>

#include "engine/anim/animation_state.h"
#include "engine/core/transform.h"
#include "levels/rotate/rotate_sort.h"
#include "shell/session/level_controller.h"

using namespace engine;

void AntenChecker::Update() {
    if (LevelController::instance && !LevelController::instance->IsCanPlay) return;
    RotateSortController* controller = RotateSortController::instance.get();
    if (!controller || controller->IsCompleted || !anten || !antenStatic) return;
    const float d = std::fabs(anten->transform()->eulerAngles().z - antenStatic->transform()->eulerAngles().z);
    const float tolerance = controller->minDeltaRotate;
    isScreenon = d <= tolerance;
    if (d <= tolerance)
        PlayAnim(AnimIdleWin);
    else if (d < tolerance + 3)
        PlayAnim(AnimIdleAction);
    else
        PlayAnim(AnimIdle);
}

void AntenChecker::PlayAnim(const std::string& state) {
    if (state == currentState) return;
    currentState = state;
    if (!skeletonAnimation || state.empty()) return;
    if (AnimationState* s = skeletonAnimation->GetAnimationState()) s->SetAnimation(0, state, true);
}

void AntenChecker::PlayWin() { PlayAnim(AnimIdleWin); }
