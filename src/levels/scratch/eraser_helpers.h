// The erase levels' helpers: EraserSound (a sound trigger that follows the tool), BoxEraserCheck with
// ObjectEareaReference (areas that change the tool's pose), WindowEraser (the night window that fades at the end),
// ToolDragDrop (a press-and-hold area) and IntroTool (slides the tools in and out).
#pragma once
#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/util/math.h"

namespace engine {
// Forward declarations are enough here, because these types appear in this header only inside
// references or as pointers.
class BoxCollider2D;
class Camera;
class Collider2D;
class SpriteRenderer;
}  // namespace engine
// Defined in scratch_card_controller.h; a source file that reaches into a tool's members has to
// include that header.
class ToolEraser;

class EraserSound : public engine::Component {
public:
    engine::Ref<ToolEraser> toolEraser;
    engine::Ref<engine::Collider2D> collider;
    engine::EventList actionSoundOn;
    engine::EventList actionSoundOff;

    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;
    // Registered by name along with ActionUnHolding and SetCompleted, so a change to its signature
    // also has to fit RegisterScratchTypes.
    void ActionHolding();
    void ActionUnHolding();
    void SetCompleted();
};

class ObjectEareaReference : public engine::Component {
public:
    // Refers to a ToolEraser, the draggable tool, in spite of the field's name; EraserObject is a
    // separate component that watches the surface.
    engine::Ref<ToolEraser> eraserObject;
};

class BoxEraserCheck : public engine::Component {
public:
    // One on each axis is the neutral scale, so an area that sets nothing here describes an
    // unscaled tool.
    engine::Vec3 scale{1, 1, 1};
    /// Degrees.
    engine::Vec3 rotate;

    void OnTriggerEnter2D(engine::Collider2D* other) override;
};

class WindowEraser : public engine::Component {
public:
    engine::Ref<engine::SpriteRenderer> windowNight;

    // The capital O in the middle is part of the registered name too, so the spelling has to stay
    // the same in both places.
    void OnEraserCOmpleted();
};

class ToolDragDrop : public engine::Component {
public:
    engine::Ref<engine::SceneObject> fxStepComplete;
    engine::Vec3 deltaPos;
    engine::Vec3 startPosition;
    // A plain pointer that owns nothing and is null until it is assigned.
    engine::Transform* _transform = nullptr;
    engine::Ref<engine::Camera> cameraMain;
    engine::Ref<engine::SceneObject> OriginTool;
    bool isOnPreventDrag = false;
    bool isOnDrag = false;
    bool isDragNotBack = false;
    bool isDragBack = false;
    bool useDefaultSizeCollider = false;
    float _distanceX = 3;
    float _distanceY = 3;
    engine::Ref<engine::BoxCollider2D> collider;
    engine::Ref<engine::SceneObject> CenterPos;
    engine::EventList onHolding, onUnHold, _actionComplete;
    engine::Vec3 toolPos;

    void Awake() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
};

class IntroTool : public engine::Component {
public:
    // Both tools, their targets and their start positions are separate references that are
    // registered one by one, so each needs its own value in the scene data.
    engine::Ref<ToolEraser> Tool1, Tool2;
    engine::Ref<engine::SceneObject> target1, target2, startpos1, startpos2;
    engine::EventList actionCompleted;

    void Awake() override;
    void Start() override;
    void IntroTool1();
    void HideTool1();
    void IntroTool2();
    void HideTool2();
};
