/*
 * Turns the dragging of a tool over a scratch surface into feedback and a single completion. The
 * tool's touch events drive the animation and vibration, while Update polls the surface's progress
 * during a drag. When the event follows progress, CheckScratchAvailable and DelayCheckScratch
 * divide the stroke into timed windows that share saveprogress and two flags. Once progress
 * crosses the threshold, both the tool and this object are marked complete, the surface is snapped
 * to its final state and the listeners are told.
 */
#include "levels/scratch/eraser_object.h"

#include "engine/anim/animation_state.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/scene_object.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/scratch/scratch_card_controller.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

void EraserObject::Awake() {
    // The last object to wake takes this slot, and ScratchBot works on whichever one that is.
    instance = this;
    toolEraser = GetComponent<ToolEraser>();
    if (skeletonAnimation) animationState = skeletonAnimation->GetAnimationState();
}

void EraserObject::Start() {
    if (LevelController::instance && LevelController::instance->IsSpecialLevel())
        actionCompleted.AddListener([this] { ActionSpecialLevelCompleted(); });
    if (toolEraser) {
        toolEraser->_actionHolding.AddListener([this] { ActionHolding(); });
        toolEraser->_actionUnhold.AddListener([this] { ActionUnHolding(); });
    }
}

void EraserObject::PlayAnim(const std::string& name) {
    // Plays on track 0 as a loop. An empty name leaves the current animation running, so a level
    // may omit either one.
    if (animationState && !name.empty()) animationState->SetAnimation(0, name, true);
}

void EraserObject::ActionHolding() {
    if (animationState) {
        if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
        PlayAnim(AnimAction);
    }
    // With useEventHoldOnUpdate set, touching the tool is not enough: Update raises the event once
    // progress has really changed.
    if (!useEventHoldOnUpdate) _eventHolding.Invoke();
}

void EraserObject::ActionUnHolding() {
    if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
    PlayAnim(AnimIdle);
    _eventUnhold.Invoke();
}

void EraserObject::ActionSpecialLevelCompleted() {
    // Already true when Update raised actionCompleted; setting it here covers a call that comes by
    // another route.
    isCompleted = true;
    if (LevelTimer::instance) LevelTimer::instance->OnWin();
}

void EraserObject::Update() {
    if (isCompleted || PlayGateClosed() || !toolEraser || !toolEraser->isOnDrag || !scratchCardController) return;
    currentProgess = scratchCardController->GetEraseProgress();
    if (scratchCardController->IsScratching()) {
        if (_eventHolding.GetPersistentEventCount() > 0 || _eventHolding.ListenerCount() > 0) {
            if (useVibrateHoleOnUpdate && SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
            // Compares with the progress saved when the last window opened. If 0.30 was saved and
            // progress is now 0.31, the event fires once, and isPlayingSound then holds it back
            // until the window's routine clears the flag.
            if (useEventHoldOnUpdate && currentProgess != saveprogress && !isPlayingSound) {
                isPlayingSound = true;
                _eventHolding.Invoke();
            }
        }
        // Has to follow the comparison above, because opening a window overwrites saveprogress
        // with the current value and would hide the change.
        CheckScratchAvailable();
    } else if (useEventHoldOnUpdate) {
        _eventUnhold.Invoke();
    }

    // Restore counts downwards and the other mode upwards. With a threshold of 0.9, erasing ends
    // at 0.91 but not at exactly 0.9; with 0.1, restoring ends at 0.09.
    const bool done = scratchMode == platform::ScratchMode::Restore ? currentProgess < ProcessCompleteValue
                                                                     : currentProgess > ProcessCompleteValue;
    if (!done) return;
    // Both flags are set before the listeners run, so they see a finished state, and the next
    // Update returns at its first test.
    toolEraser->isComplete = true;
    isCompleted = true;
    if (scratchMode == platform::ScratchMode::Restore)
        scratchCardController->ClearInstantly();
    else
        scratchCardController->FillInstantly();
    actionCompleted.Invoke();
    _eventUnhold.Invoke();
}

void EraserObject::CheckScratchAvailable() {
    if (isScratchAvailable) return;
    isScratchAvailable = true;
    saveprogress = currentProgess;
    StartRoutine(DelayCheckScratch());
}

Routine EraserObject::DelayCheckScratch() {
    co_await WaitForSeconds(timeScatchSound);
    isScratchAvailable = false;
    isPlayingSound = false;
    // No change over the whole window means the tool is resting on the surface, so the working
    // event is switched off even though the finger is still down.
    if (useEventHoldOnUpdate && currentProgess == saveprogress) _eventUnhold.Invoke();
}

void EraserObject::ShowWin() {
    PlayAnim(AnimIdle);
    _eventUnhold.Invoke();
    StartRoutine(DelayShowWin());
}

Routine EraserObject::DelayShowWin() {
    if (SoundController::instance) SoundController::instance->PlaySound(SoundFX::sfx_win);
    co_await WaitForSeconds(0.2f);
    // Raised a second time so that a holding event fired during the wait does not outlast the win
    // popup.
    _eventUnhold.Invoke();
    if (UIController::instance) UIController::instance->ShowPopupWin(ZetToolKit::LevelTrackingResult::win);
}
