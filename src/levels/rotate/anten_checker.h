// AntenChecker: a figure that shows how close one turned piece is to its reference angle (far off, close, matched).
#pragma once
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

class AntenChecker : public engine::Component {
public:
    std::string AnimIdle;
    std::string AnimIdleAction;
    std::string AnimIdleWin;
    /// Optional: without it the state is only recorded.
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
    engine::Ref<engine::SceneObject> anten;
    engine::Ref<engine::SceneObject> antenStatic;
    bool isScreenon = false;
    std::string currentState;

    void Update() override;
    /// Starts `state` looping on track 0 unless it is already the one playing.
    void PlayAnim(const std::string& state);
    void PlayWin();
};
