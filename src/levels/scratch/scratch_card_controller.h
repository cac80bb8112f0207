// ScratchCardController (drives one scratch surface: its mode, instant fill and clear, brush, progress) and
// ToolEraser (the draggable tool whose tip is where the brush acts).
#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/util/math.h"
#include "platform/scratch_card/scratch_card.h"

namespace engine {
class BoxCollider2D;
class Camera;
class Texture;
}  // namespace engine

class ScratchCardController : public engine::Component {
public:
    engine::Ref<platform::ScratchCard> CardManager;
    engine::Ref<platform::EraseProgress> EraseProgress;
    platform::ScratchMode ScratchModel = platform::ScratchMode::Erase;
    bool HideScratchCard = false;

    void Start() override;
    void ScratchMode(platform::ScratchMode scratchMode, bool isHide);
    void ClearInstantly();
    void FillInstantly();
    void HideSurface(bool isHide);
    bool IsScratching() const;
    /// Brush scale := (1, 1) x val.
    void ChangeSizeScratch(float val);
    void ChangeTexture(std::shared_ptr<engine::Texture> texture);
    /// Scene form: the brush's shape from an SVG under assets/ (rasterised at 64 px).
    void ChangeTextureArt(std::string artPath);
    void ClearRenderTexture() {}
    float GetEraseProgress() const;
    engine::Routine AwaitActiveTool();
};

class ToolEraser : public engine::Component {
public:
    engine::Ref<engine::BoxCollider2D> collider;
    engine::Transform* _transform = nullptr;
    engine::Ref<engine::Camera> cameraMain;
    engine::Vec3 deltaPos;
    engine::Vec3 deltaPos1;
    engine::Ref<platform::ScratchCard> ScratchCard1;
    engine::Ref<engine::SceneObject> OriginTool;
    bool isOnDrag = false;
    bool isTouching = false;
    engine::Ref<engine::SceneObject> CenterPos;
    /// Code subscribers: touch down, touch up, and touch up again (completion of a stroke).
    engine::EventList _actionHolding, _actionUnhold, _actionComplete;
    engine::EventList _eventHolding, _eventUnhold, _eventSoundOn, _eventSoundOff;
    bool isComplete = false;
    bool isLock = false;
    engine::Vec3 toolPos;
    engine::Vec3 oriToolPos;

    void Awake() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;

    void SetLock() { isLock = true; }
    void SetUnLock() { isLock = false; }
    void UpdateDeltaPos();
    /// Screen position of OriginTool (pixels, bottom-left origin).
    engine::Vec3 DeltaPos() const;

private:
    void Drag(engine::Vec3 world);
    engine::Vec3 TipPosition() const;
    engine::Vec3 CenterPosition() const;
};
