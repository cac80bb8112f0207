// SkeletonGraphic: an animated skeleton drawn as an interface element (the result popup's capybara, the
// special-level timer's alarm clock), in its canvas's draw order.
#pragma once
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/ui/graphic.h"

class SkeletonGraphic : public engine::Graphic {
public:
    /// Assets-relative path of the skeleton file.
    std::string skeletonDataAsset;
    /// Empty: the default skin only.
    std::string initialSkinName;
    /// Played on track 0 when it wakes (empty: none).
    std::string startingAnimation;
    bool startingLoop = true;
    float timeScale = 1;
    bool unscaledTime = false;
    /// Canvas units per skeleton unit.
    float unitScale = 100;

    engine::AnimationState* GetAnimationState();
    engine::Skeleton* GetSkeleton();
    bool SetSkin(const std::string& skinName);

    void Awake() override;
    void Update() override;
    void Draw(engine::UiDrawContext& ctx) override;
    /// Skeletons are decoration: they never take the pointer.
    bool Raycast(engine::Vec2) const override { return false; }

private:
    bool EnsureLoaded();

    engine::SkeletonInstance instance_;
};
