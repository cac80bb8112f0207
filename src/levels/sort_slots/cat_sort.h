// CatSort: a single piece that must be dropped on its one target point; it is drawn above the scene's art while
// it passes through the areas tagged for that.
#pragma once
#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/util/math.h"

namespace engine {
class Camera;
class SceneObject;
class SpriteRenderer;
}  // namespace engine

class CatSort : public engine::Component {
public:
    static constexpr int kRaisedOrder = 20;

    bool isTouching = false;
    engine::Vec3 deltaPos;
    engine::Ref<engine::Camera> myCam;
    engine::Ref<engine::SpriteRenderer> obj;
    /// The point the piece must be dropped on.
    engine::Ref<engine::SceneObject> TargetPos;
    /// Tolerance on each axis, world units, inclusive.
    float distanceToRightPos = 0.1f;
    bool isCompleted = false;
    int originOrderLayer = 0;
    engine::EventList actionCompleted;

    /// On a special level the landing also stops the countdown.
    void Start() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;

private:
    bool IgnoresTouch() const;
    int pointerId_ = -1;
};
