// EraserObject: watches a scratch surface while its tool works it: the working sound, the tool's animation, and
// the one completion when the scratched share passes the level's threshold.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "platform/scratch_card/scratch_card.h"

namespace engine {
class AnimationState;
class SkeletonAnimation;
}  // namespace engine
class ScratchCardController;
class ToolEraser;

class EraserObject : public engine::Component {
public:
    platform::ScratchMode scratchMode = platform::ScratchMode::Erase;
    std::string AnimIdle;
    std::string AnimAction;
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
    // Borrowed from the skeleton in Awake. It stays null without one, and the animation calls then
    // do nothing.
    engine::AnimationState* animationState = nullptr;
    engine::Ref<ScratchCardController> scratchCardController;
    engine::Ref<ToolEraser> toolEraser;
    // A share of the surface that progress must exceed when erasing and fall below when restoring.
    float ProcessCompleteValue = 0.9f;
    bool isCompleted = false;
    engine::EventList actionCompleted;
    engine::EventList _eventHolding;
    engine::EventList _eventUnhold;
    // Moves the holding event from the moment of touch to the moment progress changes.
    bool useEventHoldOnUpdate = false;
    bool useVibrateHoleOnUpdate = false;
    float timeScatchSound = 1.0f;
    // Overwritten by each Awake, so it suits a scene with one such object.
    inline static engine::Ref<EraserObject> instance;
    float currentProgess = 0;
    // Progress at the opening of the latest timing window, not the best value reached.
    float saveprogress = 0;
    // True while a window's routine is pending, which keeps CheckScratchAvailable from starting a
    // second one.
    bool isScratchAvailable = false;
    // Lets the holding event through once per window; DelayCheckScratch clears it.
    bool isPlayingSound = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void ActionHolding();
    void ActionUnHolding();
    void ActionSpecialLevelCompleted();
    void CheckScratchAvailable();
    void ShowWin();
    engine::Routine DelayCheckScratch();
    engine::Routine DelayShowWin();

private:
    void PlayAnim(const std::string& name);
};
