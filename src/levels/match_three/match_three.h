// The tile-match levels: a pile of pieces, a bar of slots along the bottom; three pieces of a kind in the bar
// gather at its front and vanish, and the level is won after as many matches as the bar has slots.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "engine/util/math.h"

namespace engine {
class AnimationState;
class Collider2D;
class ParticleSystem;
class Rigidbody2D;
class SceneObject;
class SkeletonAnimation;
class Transform;
}  // namespace engine

class MatchThreeItem;

class MatchThreeSlot : public engine::Component {
public:
    /// The piece resting in this slot or travelling to it; null when the slot is free.
    engine::Ref<MatchThreeItem> currentItem;
    /// Where a piece rests: the slot's first child (the slot itself when it has none).
    engine::Ref<engine::SceneObject> targetPos;

    void Awake() override;
    engine::Vec3 TargetPos() const;
};

class MatchThreeItem : public engine::Component {
public:
    /// The kind; only 1 to 6 can match.
    int id = 1;
    std::string AnimIdle = "idle";
    std::string AnimClick = "click";
    std::string AnimComplete = "complete";
    engine::Ref<engine::Rigidbody2D> rigid;
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
    engine::AnimationState* animationState = nullptr;
    /// Already sent to the bar.
    bool isCompleted = false;

    void Awake() override;
    void OnPointerDown(const engine::PointerEventData& e) override;

    /// Joins the front of the bar for its match, plays the completion and hides.
    void MoveToTargetRightPos(engine::Vec3 target);
    /// Moves along the bar; the slot takes this piece when it arrives.
    void MoveToTarget(engine::Vec3 target, MatchThreeSlot* matchThreeSlot);
    engine::Routine PlayAnim(std::function<void()> actionCompleted);

    /// Picked for a match: on its way out of the bar.
    bool matched() const { return matched_; }
    /// Reached the bar after its tap (its arrival check has run).
    bool arrived() const { return arrived_; }

private:
    friend class MatchThreeController;
    void PlayLoop(const std::string& anim);
    void SendToSlot(MatchThreeSlot* slot);
    engine::TweenRef moveTween_;
    bool matched_ = false;
    bool arrived_ = false;
};

class MatchThreeController : public engine::Component {
public:
    inline static engine::Ref<MatchThreeController> instance;

    bool allowClick = true;
    std::vector<engine::Ref<MatchThreeSlot>> ListMatchThreeSlots;
    std::vector<engine::Ref<engine::ParticleSystem>> ListFx;
    int countTarget = 0;
    bool isCompleted = false;
    float speedMove = 30;
    engine::EventList actionWin;
    int countHead1 = 0, countHead2 = 0, countHead3 = 0, countHead4 = 0, countHead5 = 0, countHead6 = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    std::pair<bool, MatchThreeSlot*> IsAvailableSlots() const;
    MatchThreeSlot* GetSlotAvailable() const;
    MatchThreeSlot* AvailableSlot() const { return GetSlotAvailable(); }
    void CheckSlotItemId();
    int IdMatchThree() const;
    void MergeMatch3();
    void CheckWin();
    bool IsLose() const;
    void PlayFx();
    void ResetCount();
    void ActionSpecialLevelCompleted();
    /// The count of kind 1..6 (0 for any other id).
    int CountOf(int kind) const;
    /// The slot's index in the bar, or -1.
    int IndexOf(const MatchThreeSlot* slot) const;

private:
    /// countHead1..6 from the pieces the bar holds (landed or in flight), leaving out pieces already matched.
    void RecountBar();
    engine::Routine DelayCheck();
    engine::Routine DelayAllowClick(float time);
};
