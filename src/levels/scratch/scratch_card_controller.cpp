/*
 * Holds the two sides of a scratch level: a controller that sets up and measures the surface, and
 * a tool that tells it where to scratch. The controller waits briefly after Start, then brings the
 * card to the starting state of its mode. The tool works from touch: a press records its offsets,
 * each drag moves the body and tip, and the tip's screen position goes to the card. The two never
 * call each other; they meet at the ScratchCard they refer to, and EraserObject reads the
 * progress.
 */
#include "levels/scratch/scratch_card_controller.h"

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/render_system.h"
#include "engine/gfx/renderer2d.h"
#include "engine/gfx/sprite_asset.h"
#include "engine/physics/collider2d.h"
#include "engine/util/log.h"
#include "levels/common/drag_and_drop_object.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"

using namespace engine;

// ---- ScratchCardController ----

void ScratchCardController::Start() { StartRoutine(AwaitActiveTool()); }

Routine ScratchCardController::AwaitActiveTool() {
    // Puts the first fill or clear after Start, so a mode given to the card before then is
    // replaced by ScratchModel.
    co_await WaitForSeconds(0.001f);
    ScratchMode(ScratchModel, HideScratchCard);
}

void ScratchCardController::ScratchMode(platform::ScratchMode scratchMode, bool isHide) {
    if (CardManager) CardManager->mode = scratchMode;
    // Each mode begins at the opposite end from its goal: restoring starts fully scratched,
    // erasing starts fully covered.
    if (scratchMode == platform::ScratchMode::Restore)
        FillInstantly();
    else
        ClearInstantly();
    // Passing false does not show a surface that is already hidden; that takes HideSurface(false).
    if (isHide) HideSurface(true);
}

void ScratchCardController::ClearInstantly() {
    if (CardManager) CardManager->ClearInstantly();
    // Comes after the card has been cleared, so the recalculated progress describes the new
    // surface and not the old one.
    if (EraseProgress) {
        EraseProgress->ResetProgress();
        EraseProgress->UpdateProgress();
    }
}

void ScratchCardController::FillInstantly() {
    if (CardManager) CardManager->FillInstantly();
    if (EraseProgress) EraseProgress->UpdateProgress();
}

void ScratchCardController::HideSurface(bool isHide) {
    if (CardManager) CardManager->SetHidden(isHide);
}

bool ScratchCardController::IsScratching() const { return CardManager && CardManager->IsScratching(); }

void ScratchCardController::ChangeSizeScratch(float val) {
    // Replaces the scale instead of multiplying it, so calling this twice with 2 still gives (2,
    // 2).
    if (CardManager) CardManager->brushScale = Vec2{1, 1} * val;
}

void ScratchCardController::ChangeTexture(std::shared_ptr<Texture> texture) {
    if (CardManager) CardManager->SetBrushTexture(std::move(texture));
}

void ScratchCardController::ChangeTextureArt(std::string artPath) {
    RenderSystem* rs = RenderSystem::Instance();
    if (!rs || !CardManager) return;
    RenderContext ctx{rs->renderer(), rs->svg(), rs->shapes(), rs->text(), View{}};
    const SpriteAsset art = SpriteAsset::Svg(artPath, 64.0f);
    const Sprite s = art.Resolve(ctx, 64.0f);
    // Unreadable art keeps the previous brush, so the tool can still scratch.
    if (!s) {
        Log::Warn("ScratchCardController: brush art '{}' could not be read; the brush stays as it is", artPath);
        return;
    }
    ChangeTexture(s.texture);
}

float ScratchCardController::GetEraseProgress() const { return EraseProgress ? EraseProgress->GetProgress() : 0.0f; }

// ---- ToolEraser ----

void ToolEraser::Awake() {
    collider = GetComponent<BoxCollider2D>();
    cameraMain = Camera::main.get();
    _transform = transform();
    if (ScratchCard1) {
        ScratchCard1->SetDragTarget({0, 0, 0});
        ScratchCard1->inputEnabled = true;
    }
}

Vec3 ToolEraser::TipPosition() const { return OriginTool ? OriginTool->transform()->position() : transform()->position(); }
Vec3 ToolEraser::CenterPosition() const {
    return CenterPos ? CenterPos->transform()->position() : transform()->position();
}

void ToolEraser::OnPointerDown(const PointerEventData& e) {
    if (isLock || PlayGateClosed()) return;
    // Leaves isTouching false, so the drag events that follow a press on the interface are ignored
    // as well.
    if (LevelController::instance && LevelController::instance->IsPointerOverUIObject()) return;
    if (SoundController::instance) {
        SoundController::instance->VibrateMediumFeedBack();
        SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
    }
    isTouching = true;
    // Both offsets must be taken before the tool moves. With the tool at (0, 0), centre (1, 0) and
    // tip (-1, 2), they are (-1, 0) and (1, -2). A finger at (5, 5) then puts the tool at (4, 5)
    // and the tip at (3, 7).
    deltaPos = transform()->position() - CenterPosition();
    deltaPos1 = transform()->position() - TipPosition();
    // EraserObject::Update measures progress only while this is set.
    isOnDrag = true;
    _actionHolding.Invoke();
    _eventHolding.Invoke();
    if (UserData::soundOn()) _eventSoundOn.Invoke();
    // Undoes the disabling done at the last release; without it a second stroke would find the
    // card's input off.
    if (ScratchCard1) ScratchCard1->inputEnabled = true;
    // Moves the tool at once, so its centre jumps under the finger before any drag event arrives.
    Drag(e.worldPosition);
}

void ToolEraser::OnPointerDrag(const PointerEventData& e) {
    if (isLock || !isTouching || PlayGateClosed()) return;
    Drag(e.worldPosition);
}

void ToolEraser::Drag(Vec3 w) {
    toolPos = w + deltaPos;
    oriToolPos = toolPos - deltaPos1;
    transform()->SetPosition({toolPos.x, toolPos.y, 0});
    // Set after the body and from its own stored offset, so the tip lands in the right place even
    // if it is a child that has just moved with the tool.
    if (OriginTool) OriginTool->transform()->SetPosition({oriToolPos.x, oriToolPos.y, 0});
    // A completed tool can still be dragged about, but it no longer gives the card a target.
    if (!isComplete && ScratchCard1) ScratchCard1->SetDragTarget(DeltaPos());
}

void ToolEraser::OnPointerUp(const PointerEventData&) {
    if (isLock || PlayGateClosed()) return;
    isOnDrag = isTouching = false;
    _actionUnhold.Invoke();
    _eventUnhold.Invoke();
    _actionComplete.Invoke();
    _eventSoundOff.Invoke();
    if (!isComplete && ScratchCard1) {
        ScratchCard1->inputEnabled = false;
        ScratchCard1->SetDragTarget({0, 0, 0});
    }
}

// Takes the offsets again after the tool's pose has changed, since those from the press would no
// longer fit. The transform itself stays put until the next drag.
void ToolEraser::UpdateDeltaPos() {
    const Vec3 w = Input::ScreenToWorld(Input::PointerPosition());
    deltaPos = transform()->position() - CenterPosition();
    deltaPos1 = transform()->position() - TipPosition();
    toolPos = w + deltaPos;
}

Vec3 ToolEraser::DeltaPos() const {
    // The card's drag target is given in screen pixels, so the world position is converted here.
    const Vec2 s = Input::WorldToScreen(TipPosition());
    return {s.x, s.y, 0};
}
