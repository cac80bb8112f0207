/*
 * Scrolls a background's texture by speed times frame time, and shakes the camera about the
 * position it had at Start, setting it back there before the listeners are told.
 */
#include "levels/shooter/scene_effects.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/util/random.h"

using namespace engine;

void SpriteScroller::Awake() { renderer_ = GetComponent<Renderer2D>(); }

void SpriteScroller::Update() {
    offset = moveSpeed * Time::deltaTime;
    if (renderer_) renderer_->material.mainTextureOffset = renderer_->material.mainTextureOffset + offset;
}

void CameraShake::Awake() { instance = this; }

void CameraShake::Start() { initialPosition = transform()->position(); }

void CameraShake::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void CameraShake::Play() {
    // A second shake while one runs restarts it rather than adding to it, so the camera always ends at rest.
    if (running_) StopRoutine(running_);
    running_ = StartRoutine(Shake());
}

Routine CameraShake::Shake() {
    float elapsed = 0;
    while (elapsed < shakeDuration) {
        Vec2 p;
        // Points outside the unit circle are redrawn so the jolts spread evenly over a disc: (0.9,
        // 0.9) gives 1.62 and is refused, while (0.6, 0.6) gives 0.72 and, at magnitude 0.5,
        // shifts the camera by 0.3 on each axis.
        do {
            p = {Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
        } while (p.x * p.x + p.y * p.y > 1.0f);
        transform()->SetPosition(initialPosition + Vec3{p.x * shakeMagnitude, p.y * shakeMagnitude, 0});
        elapsed += Time::deltaTime;
        co_await EndOfFrame();
    }
    transform()->SetPosition(initialPosition);
    running_ = {};
    actionCompleted.Invoke();
}
