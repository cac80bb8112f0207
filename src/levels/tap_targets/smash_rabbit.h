// Whack-a-mole: RabbitHole (a spot rabbits pop out of), SmashRabbit (one rabbit with its normal and teasing
// appearances) and SmashRabbitController (picks a rabbit and a hole every 1.8 s, swings the hammer, counts hits).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

class RabbitHole : public engine::Component {
public:
    /// Sorting order of a rabbit standing in this hole, below the hole's front edge.
    int SortOrder = 0;
};

class SmashRabbit : public engine::Component {
public:
    std::string Level05_death = "death";
    std::string Level05_down = "down";
    std::string Level05_idle = "idle";
    std::string Level05_joke_down = "joke_down";
    std::string Level05_joke_idle = "joke_idle";
    std::string Level05_joke_up = "joke_up";
    std::string Level05_up = "up";

    engine::Ref<engine::Renderer2D> meshRenderer;
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
    /// Owned by skeletonAnimation; null when its data could not be loaded.
    engine::AnimationState* spineAnimationState = nullptr;

    bool isCompleted = false;
    bool isAvailable = false;
    /// Index in the controller's ListHolePos of the hole the rabbit stands in (-1: none, or its hole was removed).
    int indexHole = -1;
    engine::EventList actionSmash;
    engine::EventList actionUp;
    engine::EventList actionDown;

    void Awake() override;
    void OnPointerDown(const engine::PointerEventData& e) override;

    void PlayAction();
    void PlayNormal();
    void PlayJoke();
    void PlayDeath();
    void PlayAnim(const std::string& anim, bool loop, std::function<void()> actionCompleted);
    void SortOder(int sortOrder);
    engine::Routine DelayAnim(std::string anim, bool loop, std::function<void()> actionCompleted);

    /// True while a teasing appearance runs (for the look of the level; it is hit like a normal one).
    bool isJoke() const { return joke_; }

private:
    /// Drawn whole (up) or only inside its hole's mask (down, hidden below the rim).
    void SetMasked(bool insideOnly);
    bool joke_ = false;
};

class SmashRabbitController : public engine::Component {
public:
    inline static engine::Ref<SmashRabbitController> instance;

    static constexpr float kFirstStart = 1.0f;
    static constexpr float kStartEvery = 1.8f;
    /// How far below the hole's centre a rabbit stands.
    static constexpr float kRabbitDrop = 0.18f;

    std::string AnimIdle = "idle";
    std::string AnimHit = "hit";
    engine::Ref<engine::SkeletonAnimation> skeletonAnimationHammer;
    engine::AnimationState* spineAnimationState = nullptr;
    std::vector<engine::Ref<SmashRabbit>> ListRabbits;
    std::vector<engine::Ref<RabbitHole>> ListHolePos;
    bool isCompleted = false;
    int count = 0;
    engine::EventList actionCompleted;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void StartGame();
    int GetRandomRabbit();
    void CheckWin();
    /// Swings the hammer onto hole `indexRabbit` of ListHolePos (as it stands now); actionCompleted runs after
    /// the blow.
    void PlayAnimHit(int indexRabbit, std::function<void()> actionCompleted);
    void RemoveHoleUIndex(int removeIndex);
    /// Removes the hole wherever it stands in ListHolePos now (nothing if it is gone already).
    void RemoveHole(RabbitHole* hole);
    engine::Routine DelayAnim(std::string anim, bool loop, std::function<void()> actionCompleted);

    /// The hole at `index` of ListHolePos, or null.
    RabbitHole* Hole(int index) const;
    int RabbitsLeft() const;

private:
    void ShowHammer(bool shown);
};
