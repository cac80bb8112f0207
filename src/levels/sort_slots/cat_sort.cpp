/*
 * Lets one finger drag a piece and locks it once it is dropped close enough to its target. A press
 * records the finger and the grab offset, drags move the piece by that offset, and the release
 * compares its position with TargetPos and fires actionCompleted on a match. A miss leaves the
 * piece where it was let go, ready for another try. Separately, trigger contacts raise and restore
 * its drawing order.
 */
#include "levels/sort_slots/cat_sort.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/sprite_renderer.h"
#include "engine/physics/collider2d.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/common/tag_name.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"

using engine::Ease;
using engine::Tween;
using engine::Vec3;

namespace {
// A drop read back through the camera lands a hair off the point the finger meant; the tolerance edge still counts.
constexpr float kEdgeSlack = 1e-4f;
}  // namespace

void CatSort::Start() {
    myCam = engine::Camera::main.get();
    obj = GetComponent<engine::SpriteRenderer>();
    // Remembered here because OnTriggerExit2D puts this value back after the raise.
    if (obj) originOrderLayer = obj->sortingOrder;
    // Asked when the piece lands, not now: the loader may take its level number after this Start.
    actionCompleted.AddListener([] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel() && LevelTimer::instance)
            LevelTimer::instance->OnWin();
    });
}

bool CatSort::IgnoresTouch() const { return PlayGateClosed() || isCompleted; }

void CatSort::OnPointerDown(const engine::PointerEventData& e) {
    if (isTouching || IgnoresTouch()) return;
    // Stops a tween left from an earlier touch before the new rotation starts.
    Tween::Kill(gameObject());
    if (SoundController::instance) {
        SoundController::instance->VibrateMediumFeedBack();
        SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
    }
    isTouching = true;
    pointerId_ = e.pointerId;
    // Keeps the grabbed point under the finger; without the offset the piece's origin would jump
    // to it.
    deltaPos = e.worldPosition - transform()->position();
    Tween::Rotate(transform(), Vec3(0, 0, 0), 0.1f).SetEase(Ease::Linear);
}

void CatSort::OnPointerDrag(const engine::PointerEventData& e) {
    if (!isTouching || e.pointerId != pointerId_ || IgnoresTouch()) return;
    transform()->SetPosition(e.worldPosition - deltaPos);
}

void CatSort::OnPointerUp(const engine::PointerEventData& e) {
    if (!isTouching || e.pointerId != pointerId_) return;
    // Cleared before the gate check, since a piece still marked as touched would refuse every
    // later press.
    isTouching = false;
    pointerId_ = -1;
    if (IgnoresTouch()) return;
    if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
    if (!TargetPos) return;
    const Vec3 p = transform()->position();
    const Vec3 t = TargetPos->transform()->position();
    // With the default 0.1 the limit is 0.1001 on each axis, so an offset of 0.1 on both x and y
    // still counts although the straight distance is about 0.141.
    const float reach = distanceToRightPos + kEdgeSlack;
    if (std::fabs(p.x - t.x) <= reach && std::fabs(p.y - t.y) <= reach) {
        // Set before the listeners run, so they already see a finished piece and further touches
        // are ignored.
        isCompleted = true;
        Tween::Move(transform(), t, 0.1f).SetEase(Ease::Linear);
        actionCompleted.Invoke();
    }
}

void CatSort::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!obj || !other || !other->gameObject()->CompareTag(TagText(TagName::SortObject))) return;
    obj->sortingOrder = kRaisedOrder;
}

void CatSort::OnTriggerExit2D(engine::Collider2D* other) {
    if (!obj || !other || !other->gameObject()->CompareTag(TagText(TagName::SortObject))) return;
    obj->sortingOrder = originOrderLayer;
}
