// Crawling insects: BugsHit (one insect crawling a looping path, turning to face where it goes, stopped by a tap)
// and LevelBugsController (counts the stopped insects and reports the win once).
#pragma once
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"

class BugsHit : public engine::Component {
public:
    /// The waypoints, crawled in order from where the insect stands, then again from the start (empty entries
    /// are skipped).
    std::vector<engine::Ref<engine::SceneObject>> Path;
    /// Crawling speed in world units per second.
    float duration = 10;
    std::string AnimIdle = "idle";
    std::string AnimIdleWin = "idle_win";
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
    engine::AnimationState* spineAnimationState = nullptr;
    engine::Ref<engine::Renderer2D> meshRenderer;
    bool isCompleted = false;
    engine::EventList actionSmash;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnPointerDown(const engine::PointerEventData& e) override;

    void DoPath();
    /// Turns the insect's head (its up axis) towards waypoint currentPathIndex.
    void MyCallback(int currentPathIndex);

    /// The waypoint positions of the running path (as taken when it started).
    const std::vector<engine::Vec3>& Waypoints() const { return points_; }
    /// The waypoint the insect crawls towards now (-1 before it starts).
    int CurrentWaypoint() const { return waypoint_; }

private:
    void TrackWaypoint();

    engine::TweenHandle pathTween_;
    std::vector<engine::Vec3> points_;
    std::vector<float> ends_;  // distance along one loop at which each waypoint is reached
    int waypoint_ = -1;
};

class LevelBugsController : public engine::Component {
public:
    inline static engine::Ref<LevelBugsController> instance;

    std::vector<engine::Ref<BugsHit>> ListBugs;
    int countTarget = 0;
    bool isCompleted = false;
    engine::EventList actionCompleted;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void CheckWin();
    void ShowWin();
    engine::Routine DelayShowWin();
    void ActionSpecialLevelCompleted();
};
