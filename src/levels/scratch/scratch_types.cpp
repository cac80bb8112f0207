/*
 * Publishes the members of the scratch components under text names, so that scene data can fill
 * their fields and events can call their methods. RegisterScratchTypes has to run before anything
 * looks these types up. Members left out of the lists are set up in code, for example in Awake.
 * The quoted names are separate from the C++ ones: renaming a member does not rename its entry,
 * and changing an entry breaks the data that uses it.
 */
#include "levels/scratch/scratch_types.h"

#include "engine/anim/skeleton_animation.h"
#include "engine/core/registry.h"
#include "engine/gfx/sprite_renderer.h"
#include "engine/util/json_util.h"
#include "levels/scratch/eraser_helpers.h"
#include "levels/scratch/eraser_object.h"
#include "levels/scratch/scratch_card_controller.h"
#include "platform/scratch_card/scratch_card.h"

using engine::Registry;

void RegisterScratchTypes() {
    using platform::EraseProgress;
    using platform::ScratchCard;
    // A mode set here lasts only until a ScratchCardController that refers to the card applies its
    // own ScratchModel. Fill and clear called directly on the card skip the progress update that
    // the controller's methods of the same names perform.
    Registry::Type<ScratchCard>("ScratchCard")
        .Field("size", &ScratchCard::size)
        .Field("resolution", &ScratchCard::resolution)
        .Field("mode", &ScratchCard::mode)
        .Field("brushRadius", &ScratchCard::brushRadius)
        .Field("brushScale", &ScratchCard::brushScale)
        .Field("inputEnabled", &ScratchCard::inputEnabled)
        .Method("FillInstantly", &ScratchCard::FillInstantly)
        .Method("ClearInstantly", &ScratchCard::ClearInstantly)
        .Method("SetHidden", &ScratchCard::SetHidden);
    // The controller calls these two as a pair after clearing a card, reset first and then update;
    // an event that clears a card directly needs the same order.
    Registry::Type<EraseProgress>("EraseProgress")
        .Field("card", &EraseProgress::card)
        .Method("ResetProgress", &EraseProgress::ResetProgress)
        .Method("UpdateProgress", &EraseProgress::UpdateProgress);

    // The entry "ChangeTexture" is bound to ChangeTextureArt, so it takes an art path as text,
    // while the C++ method called ChangeTexture takes a loaded texture. ClearRenderTexture has an
    // empty body, so calling it has no effect. ScratchMode is not listed: data chooses the mode
    // through ScratchModel, which is applied shortly after Start.
    Registry::Type<ScratchCardController>("ScratchCardController")
        .Field("CardManager", &ScratchCardController::CardManager)
        .Field("EraseProgress", &ScratchCardController::EraseProgress)
        .Field("ScratchModel", &ScratchCardController::ScratchModel)
        .Field("HideScratchCard", &ScratchCardController::HideScratchCard)
        .Method("ClearInstantly", &ScratchCardController::ClearInstantly)
        .Method("FillInstantly", &ScratchCardController::FillInstantly)
        .Method("HideSurface", &ScratchCardController::HideSurface)
        .Method("ChangeSizeScratch", &ScratchCardController::ChangeSizeScratch)
        .Method("ChangeTexture", &ScratchCardController::ChangeTextureArt)
        .Method("ClearRenderTexture", &ScratchCardController::ClearRenderTexture);
    // The four _event lists are open to scene data, while _actionHolding, _actionUnhold and
    // _actionComplete are left to subscribers in code, such as EraserObject::Start. A tool can
    // begin locked through isLock and be released later by SetUnLock. OriginTool and CenterPos may
    // stay empty, in which case the tool's own position stands in for the tip or the centre.
    Registry::Type<ToolEraser>("ToolEraser")
        .Field("ScratchCard1", &ToolEraser::ScratchCard1)
        .Field("OriginTool", &ToolEraser::OriginTool)
        .Field("CenterPos", &ToolEraser::CenterPos)
        .Field("_eventHolding", &ToolEraser::_eventHolding)
        .Field("_eventUnhold", &ToolEraser::_eventUnhold)
        .Field("_eventSoundOn", &ToolEraser::_eventSoundOn)
        .Field("_eventSoundOff", &ToolEraser::_eventSoundOff)
        .Field("isLock", &ToolEraser::isLock)
        .Method("SetLock", &ToolEraser::SetLock)
        .Method("SetUnLock", &ToolEraser::SetUnLock)
        .Method("UpdateDeltaPos", &ToolEraser::UpdateDeltaPos);
    // toolEraser is not listed because Awake takes it from the same object, so the two components
    // belong together. scratchMode has to agree with the controller's ScratchModel, as nothing
    // here copies one to the other. If this says Restore while the card starts covered, progress
    // near 0 is already below a threshold of 0.9 and the level completes on the first dragged
    // frame.
    Registry::Type<EraserObject>("EraserObject")
        .Field("scratchMode", &EraserObject::scratchMode)
        .Field("AnimIdle", &EraserObject::AnimIdle)
        .Field("AnimAction", &EraserObject::AnimAction)
        .Field("skeletonAnimation", &EraserObject::skeletonAnimation)
        .Field("scratchCardController", &EraserObject::scratchCardController)
        .Field("ProcessCompleteValue", &EraserObject::ProcessCompleteValue)
        .Field("actionCompleted", &EraserObject::actionCompleted)
        .Field("_eventHolding", &EraserObject::_eventHolding)
        .Field("_eventUnhold", &EraserObject::_eventUnhold)
        .Field("useEventHoldOnUpdate", &EraserObject::useEventHoldOnUpdate)
        .Field("useVibrateHoleOnUpdate", &EraserObject::useVibrateHoleOnUpdate)
        .Field("timeScatchSound", &EraserObject::timeScatchSound)
        .Method("ShowWin", &EraserObject::ShowWin)
        .Method("CheckScratchAvailable", &EraserObject::CheckScratchAvailable);
    // The trigger's collider is not listed, so it cannot be assigned through this registration;
    // the tool and the two sound events can.
    Registry::Type<EraserSound>("EraserSound")
        .Field("toolEraser", &EraserSound::toolEraser)
        .Field("actionSoundOn", &EraserSound::actionSoundOn)
        .Field("actionSoundOff", &EraserSound::actionSoundOff)
        .Method("ActionHolding", &EraserSound::ActionHolding)
        .Method("ActionUnHolding", &EraserSound::ActionUnHolding)
        .Method("SetCompleted", &EraserSound::SetCompleted);
    Registry::Type<BoxEraserCheck>("BoxEraserCheck")
        .Field("scale", &BoxEraserCheck::scale)
        .Field("rotate", &BoxEraserCheck::rotate);
    Registry::Type<ObjectEareaReference>("ObjectEareaReference")
        .Field("eraserObject", &ObjectEareaReference::eraserObject);
    // The entry repeats the member's unusual capital O, and an event has to use exactly that
    // spelling.
    Registry::Type<WindowEraser>("WindowEraser")
        .Field("windowNight", &WindowEraser::windowNight)
        .Method("OnEraserCOmpleted", &WindowEraser::OnEraserCOmpleted);
    // Just these four settings are published. The drag flags, distances and event lists keep their
    // defaults unless code changes them.
    Registry::Type<ToolDragDrop>("ToolDragDrop")
        .Field("fxStepComplete", &ToolDragDrop::fxStepComplete)
        .Field("isDragBack", &ToolDragDrop::isDragBack)
        .Field("useDefaultSizeCollider", &ToolDragDrop::useDefaultSizeCollider)
        .Field("CenterPos", &ToolDragDrop::CenterPos);
    // The intro and hide steps are separate entries, so a level's events can put them in the order
    // it needs.
    Registry::Type<IntroTool>("IntroTool")
        .Field("Tool1", &IntroTool::Tool1)
        .Field("Tool2", &IntroTool::Tool2)
        .Field("target1", &IntroTool::target1)
        .Field("target2", &IntroTool::target2)
        .Field("startpos1", &IntroTool::startpos1)
        .Field("startpos2", &IntroTool::startpos2)
        .Field("actionCompleted", &IntroTool::actionCompleted)
        .Method("IntroTool1", &IntroTool::IntroTool1)
        .Method("HideTool1", &IntroTool::HideTool1)
        .Method("IntroTool2", &IntroTool::IntroTool2)
        .Method("HideTool2", &IntroTool::HideTool2);
}
