#include "levels/rotate/floor_rotate.h"

#include "engine/core/scene_object.h"
#include "engine/util/log.h"
#include "levels/common/drag_and_drop_object.h"
#include "shell/sound/sound_controller.h"

using namespace engine;

void FloorRotate::Start() {
    if (!spriteRendererFloor) spriteRendererFloor = GetComponent<SpriteRenderer>();
    const int count = static_cast<int>(ListFloorSprite.size());
    // Views never wrap, so a picture that starts on or past its right view, or whose list stops short of it,
    // could be tapped forever without a result.
    if (rightIndex >= count) {
        Log::Warn("FloorRotate on '{}': the right view {} is past its {} views; the last view wins", gameObject()->name,
                  rightIndex, count);
        rightIndex = count - 1;
    }
    if (startIndex < 0 || (startIndex >= rightIndex && rightIndex > 0)) {
        Log::Warn("FloorRotate on '{}': the start view {} is not below the right view {}; starting from the first",
                  gameObject()->name, startIndex, rightIndex);
        startIndex = 0;
    }
    ShowView();
}

void FloorRotate::ShowView() {
    if (spriteRendererFloor && startIndex >= 0 && startIndex < static_cast<int>(ListFloorSprite.size()))
        spriteRendererFloor->sprite = ListFloorSprite[startIndex];
}

void FloorRotate::OnPointerDown(const PointerEventData&) {
    if (PlayGateClosed() || isCompleted) return;
    if (SoundController::instance) {
        SoundController::instance->VibrateMediumFeedBack();
        SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
    }
    Turn();
}

void FloorRotate::Turn() {
    if (isCompleted || startIndex >= rightIndex) return;
    startIndex += 1;
    ShowView();
    isCompleted = startIndex == rightIndex;
    if (isCompleted) actionCompleted.Invoke();
}
