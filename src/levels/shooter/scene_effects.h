// SpriteScroller (a background whose texture drifts) and CameraShake (the camera jolted about its resting place).
#pragma once
#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/gfx/renderer2d.h"
#include "engine/util/math.h"

class SpriteScroller : public engine::Component {
public:
    /// Texture sizes per second.
    engine::Vec2 moveSpeed;
    engine::Vec2 offset;
    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::Renderer2D> renderer_;
};

class CameraShake : public engine::Component {
public:
    inline static engine::Ref<CameraShake> instance;

    float shakeDuration = 1.0f;
    float shakeMagnitude = 0.5f;
    engine::EventList actionCompleted;
    engine::Vec3 initialPosition;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Play();
    engine::Routine Shake();

private:
    engine::RoutineHandle running_;
};
