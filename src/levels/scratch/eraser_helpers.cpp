#include "levels/scratch/eraser_helpers.h"

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/sprite_renderer.h"
#include "engine/physics/collider2d.h"
#include "levels/common/tag_name.h"
#include "levels/scratch/scratch_card_controller.h"
#include "shell/progress/user_data.h"
#include "shell/sound/sound_controller.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

// ---- EraserSound ----

void EraserSound::Awake() {
    collider = GetComponent<Collider2D>();
    if (collider) collider->SetEnabled(false);
}

void EraserSound::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !other->gameObject()->CompareTag(TagText(TagName::Enemy))) return;
    if (toolEraser && toolEraser->isComplete) return;
    if (UserData::soundOn()) actionSoundOn.Invoke();
}

void EraserSound::OnTriggerExit2D(Collider2D* other) {
    if (!other || !other->gameObject()->CompareTag(TagText(TagName::Enemy))) return;
    actionSoundOff.Invoke();
}

void EraserSound::ActionHolding() {
    if (collider) collider->SetEnabled(true);
}

void EraserSound::ActionUnHolding() {
    if (collider) collider->SetEnabled(false);
}

void EraserSound::SetCompleted() {
    actionSoundOff.Invoke();
    if (collider) collider->SetEnabled(false);
}

// ---- BoxEraserCheck ----

void BoxEraserCheck::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !other->gameObject()->CompareTag(TagText(TagName::Eraser))) return;
    auto* ref = other->GetComponent<ObjectEareaReference>();
    if (!ref || !ref->eraserObject) return;
    ToolEraser* tool = ref->eraserObject.get();
    tool->transform()->SetLocalScale(scale);
    tool->transform()->SetLocalEulerAngles(rotate);
    tool->UpdateDeltaPos();
}

// ---- WindowEraser ----

void WindowEraser::OnEraserCOmpleted() {
    auto finish = [] {
        if (SoundController::instance) SoundController::instance->PlaySound(SoundFX::sfx_win);
        if (UIController::instance) UIController::instance->ShowPopupWin(ZetToolKit::LevelTrackingResult::win);
    };
    if (!windowNight) {
        finish();
        return;
    }
    SpriteRenderer* sr = windowNight.get();
    Tween::ToAlpha(
        sr, [sr] { return sr->color; }, [sr](Color c) { sr->color = c; }, 0.0f, 1.2f)
        .SetEase(Ease::Linear)
        .OnComplete(finish);
}

// ---- ToolDragDrop ----

void ToolDragDrop::Awake() {
    collider = GetComponent<BoxCollider2D>();
    cameraMain = Camera::main.get();
    _transform = transform();
    if (!useDefaultSizeCollider && collider) collider->size = {100, 100};
    isOnPreventDrag = true;
    startPosition = transform()->position();
    if (transform()->childCount() > 0) OriginTool = transform()->GetChild(0)->gameObject();
    if (OriginTool) deltaPos = transform()->position() - OriginTool->transform()->position();
}

void ToolDragDrop::OnPointerDown(const PointerEventData& e) {
    onHolding.Invoke();
    isOnDrag = true;
    if (!isOnPreventDrag) {
        deltaPos = transform()->position() - e.worldPosition;
        deltaPos.z = 0;
    }
}

void ToolDragDrop::OnPointerDrag(const PointerEventData& e) {
    if (!isOnDrag || isOnPreventDrag) return;
    toolPos = e.worldPosition + deltaPos;
    transform()->SetPosition({toolPos.x, toolPos.y, 0});
}

void ToolDragDrop::OnPointerUp(const PointerEventData&) {
    isOnDrag = false;
    onUnHold.Invoke();
    _actionComplete.Invoke();
    if (isDragBack) transform()->SetPosition(startPosition);
}

// ---- IntroTool ----

namespace {
void EnableToolCollider(ToolEraser* tool, bool on) {
    if (auto* c = tool->GetComponent<Collider2D>()) c->SetEnabled(on);
}
}  // namespace

void IntroTool::Awake() {
    if (Tool1) Tool1->SetLock();
    if (Tool2) Tool2->SetLock();
}

void IntroTool::Start() { IntroTool1(); }

void IntroTool::IntroTool1() {
    if (!Tool1 || !target1) return;
    ToolEraser* tool = Tool1.get();
    Tween::Move(tool->transform(), target1->transform()->position(), 0.5f).SetEase(Ease::Linear).OnComplete([tool] {
        EnableToolCollider(tool, true);
        tool->SetUnLock();
    });
}

void IntroTool::HideTool1() {
    if (!Tool1 || !startpos1) return;
    Tool1->SetLock();
    EnableToolCollider(Tool1.get(), false);
    Tween::Move(Tool1->transform(), startpos1->transform()->position(), 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
}

void IntroTool::IntroTool2() {
    if (!Tool2 || !target2) return;
    ToolEraser* tool = Tool2.get();
    Tween::Move(tool->transform(), target2->transform()->position(), 0.5f)
        .SetDelay(0.5f)
        .SetEase(Ease::Linear)
        .OnComplete([tool] {
            EnableToolCollider(tool, true);
            tool->SetUnLock();
        });
}

void IntroTool::HideTool2() {
    if (!Tool2 || !startpos2) {
        actionCompleted.Invoke();
        return;
    }
    Tool2->SetLock();
    EnableToolCollider(Tool2.get(), false);
    Tween::Move(Tool2->transform(), startpos2->transform()->position(), 0.5f)
        .SetDelay(0.5f)
        .SetEase(Ease::Linear)
        .OnComplete([this] { actionCompleted.Invoke(); });
}
