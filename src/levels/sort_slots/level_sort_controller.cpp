// Drag, snap, swap and judge the row: a piece dropped on the stage settles on the nearest slot, the piece it
// displaces takes the dropped piece's old slot (or the nearest free one), and every drop asks whether the row is
// now in order.
#include "levels/sort_slots/level_sort_controller.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/sprite_renderer.h"
#include "engine/physics/collider2d.h"
#include "engine/util/log.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/common/tag_name.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Ease;
using engine::Tween;
using engine::Vec3;

namespace {
// Depth is left out, so pieces and slots at different z still compare by what the player sees.
float PlanarDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// ---- SortObject ----

void SortObject::Start() {
    myCam = engine::Camera::main.get();
    obj = GetComponent<engine::SpriteRenderer>();
    // Home is wherever the piece stands when Start runs; GoHome and a drag cut short both return
    // to it.
    startPos = transform()->position();
}

bool SortObject::IgnoresTouch() const {
    if (PlayGateClosed()) return true;
    return LevelSortController::instance && LevelSortController::instance->isCompleted;
}

void SortObject::OnPointerDown(const engine::PointerEventData& e) {
    if (isTouching || IgnoresTouch()) return;
    isTouching = true;
    pointerId_ = e.pointerId;
    // An unfinished glide would keep pulling the piece away from the finger, and the grab offset
    // below must be measured from a position that no longer moves.
    Tween::Kill(gameObject());
    if (SoundController::instance) {
        SoundController::instance->VibrateMediumFeedBack();
        SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
    }
    deltaPos = e.worldPosition - transform()->position();
    // Every pick-up takes a fresh order, so the piece touched last is drawn above those touched
    // before: 21 for the first pick-up with the default start, 22 for the next.
    if (obj && LevelSortController::instance) obj->sortingOrder = LevelSortController::instance->SortingOrder();
}

void SortObject::OnPointerDrag(const engine::PointerEventData& e) {
    // Only the finger that picked the piece up may move it; a second finger is ignored.
    if (!isTouching || e.pointerId != pointerId_ || IgnoresTouch()) return;
    transform()->SetPosition(e.worldPosition - deltaPos);
}

void SortObject::OnPointerUp(const engine::PointerEventData& e) {
    if (!isTouching || e.pointerId != pointerId_) return;
    // The touch is released even when the gate has closed; otherwise OnPointerDown would reject
    // this piece from then on.
    isTouching = false;
    pointerId_ = -1;
    if (IgnoresTouch()) {
        // The gate closed mid-drag: the piece goes back where it belongs instead of hanging where it was let go.
        if (sortID)
            Tween::Move(transform(), sortID->transform()->position(), kGlideSeconds).SetEase(Ease::Linear);
        else if (!isBlockOnState)
            Tween::Move(transform(), startPos, kGlideSeconds).SetEase(Ease::Linear);
        return;
    }
    if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
    Tween::Kill(gameObject());
    // Must come before CheckWin, which judges the ids and the isOnState flags that this call may
    // change.
    FindMinTargetOnStage();
    if (LevelSortController::instance) LevelSortController::instance->CheckWin();
}

void SortObject::OnTriggerEnter2D(engine::Collider2D* other) {
    // Once the piece has been dropped on the stage, trigger contacts no longer change isOnState,
    // so dragging it outside does not take it out of the row.
    if (isBlockOnState || !other || !other->gameObject()->CompareTag(TagText(TagName::Stage))) return;
    isOnState = true;
}

void SortObject::OnTriggerExit2D(engine::Collider2D* other) {
    if (isBlockOnState || !other || !other->gameObject()->CompareTag(TagText(TagName::Stage))) return;
    isOnState = false;
}

void SortObject::GoHome() { Tween::Move(transform(), startPos, kGlideSeconds).SetEase(Ease::Linear); }

// Settles a dropped piece. For a swap, say A holds slot 1 and is dropped on slot 3, held by B: B
// is given slot 1 and its id, then A is given slot 3 and its id. The slot's sortObject and the
// piece's sortID must be updated together, because the occupant search reads the pieces while the
// free-slot search reads the slots.
void SortObject::FindMinTargetOnStage() {
    if (!isOnState) {
        GoHome();
        return;
    }
    SortID* target = FindMinSort();
    if (!target) {
        // With no slot in reach, "the piece that holds no slot" would match every piece still at home; the piece
        // is treated as dropped off the stage instead.
        if (!isBlockOnState) {
            engine::Log::Warn("SortObject: no slot within reach of the stage drop; the piece goes home");
            GoHome();
        } else if (sortID) {
            Tween::Move(transform(), sortID->transform()->position(), kGlideSeconds).SetEase(Ease::Linear);
        }
        return;
    }
    isBlockOnState = true;
    // Taken before sortID is overwritten below, since the displaced piece is to receive this slot.
    SortID* previous = sortID.get();
    SortObject* occupant = FindSortObjectToSwap(target);
    if (occupant && occupant != this) {
        // A piece coming from home has no old slot to give away, so the displaced one gets the
        // free slot nearest to the drop point, measured from the dropped piece and not from the
        // displaced one.
        SortID* place = previous ? previous : FindMinSortWithCondiations(target);
        if (place) {
            place->sortObject = occupant;
            occupant->sortID = place;
            occupant->id = place->id;
            // The displaced piece jumps to its place at once; a glide still running would drag it
            // off again.
            Tween::Kill(occupant->gameObject());
            occupant->transform()->SetPosition(place->transform()->position());
        } else {
            // Every other slot is taken (a row with fewer slots than pieces): the displaced piece goes home and
            // counts as off the stage again, so the level can still be finished by bringing it back.
            engine::Log::Warn("SortObject: no free slot for the displaced piece; it goes home");
            // Clearing both flags lets the stage trigger work for this piece again, and isOnState
            // at false keeps the row from being judged complete while it is away.
            occupant->sortID = nullptr;
            occupant->isBlockOnState = false;
            occupant->isOnState = false;
            Tween::Kill(occupant->gameObject());
            occupant->GoHome();
        }
    } else if (!occupant && previous) {
        // A move to an empty slot frees the old one. When the piece is dropped back on its own
        // slot, neither branch runs and the links below are simply written again.
        previous->sortObject = nullptr;
    }
    sortID = target;
    target->sortObject = this;
    id = target->id;
    Tween::Move(transform(), target->transform()->position(), kGlideSeconds).SetEase(Ease::Linear);
}

SortID* SortObject::FindMinSort() const {
    LevelSortController* c = LevelSortController::instance.get();
    if (!c) return nullptr;
    const Vec3 p = transform()->position();
    SortID* best = nullptr;
    // Starting from the reach with a strict comparison means a slot at exactly 100 units is not
    // chosen.
    float bestDistance = kSlotReach;
    for (const auto& slot : c->ListSortID) {
        if (!slot) continue;
        const float d = PlanarDistance(p, slot->transform()->position());
        if (d < bestDistance) best = slot.get(), bestDistance = d;
    }
    return best;
}

SortObject* SortObject::FindSortObjectToSwap(const SortID* slot) const {
    LevelSortController* c = LevelSortController::instance.get();
    if (!c || !slot) return nullptr;
    for (const auto& o : c->ListObject)
        if (o && o->sortID.get() == slot) return o.get();
    return nullptr;
}

SortID* SortObject::FindMinSortWithCondiations(const SortID* slot) const {
    LevelSortController* c = LevelSortController::instance.get();
    if (!c) return nullptr;
    const Vec3 p = transform()->position();
    SortID* best = nullptr;
    float bestDistance = kSlotReach;
    for (const auto& s : c->ListSortID) {
        // Skips the slot being contested and those already holding a piece, so handing out the
        // result never displaces a third piece.
        if (!s || s.get() == slot || s->sortObject) continue;
        const float d = PlanarDistance(p, s->transform()->position());
        if (d < bestDistance) best = s.get(), bestDistance = d;
    }
    return best;
}

// ---- LevelSortController ----

void LevelSortController::Awake() { instance = this; }

void LevelSortController::OnDestroy() {
    // Clears the pointer only if it still names this controller, so destroying an old one does not
    // wipe out a newer one that has already run Awake.
    if (instance.get() == this) instance = nullptr;
}

void LevelSortController::Start() {
    // Asked when the level is won, not now: the loader may take its level number after this Start.
    actionWin.AddListener([] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel() && LevelTimer::instance)
            LevelTimer::instance->OnWin();
    });
    if (ListSortID.size() < ListObject.size())
        engine::Log::Warn("LevelSortController: fewer slots than pieces; a displaced piece may have to go home");
}

void LevelSortController::CheckWin() {
    // A won row is not judged again, which keeps actionWin from firing twice.
    if (isCompleted) return;
    bool result;
    // Increasing takes precedence if both flags are set; with neither set, either direction wins.
    if (useIncreaseCheck)
        result = IsIncrease();
    else if (useDecreaseCheck)
        result = IsDecrease();
    else
        result = IsIncrease() || IsDecrease();
    // Stored before the listeners run, so a nested CheckWin returns at once and the pieces already
    // refuse touches.
    isCompleted = result;
    if (isCompleted) actionWin.Invoke();
}

namespace {
// Compares neighbours in list order by the slot ids they hold: 1, 2, 3 passes as increasing, 3, 2,
// 1 as decreasing, and 1, 3, 2 as neither. Fewer than two pieces, a null entry or a piece off the
// stage means no win.
template <class Ok>
bool RowInOrder(const std::vector<engine::Ref<SortObject>>& row, Ok inOrder) {
    if (row.size() < 2) return false;
    for (const auto& o : row)
        if (!o || !o->isOnState) return false;
    for (size_t i = 1; i < row.size(); ++i)
        if (!inOrder(row[i - 1]->id, row[i]->id)) return false;
    return true;
}
}  // namespace

bool LevelSortController::IsIncrease() const {
    // Equal ids are accepted here and in IsDecrease, so two slots sharing a rank do not block the
    // win.
    return RowInOrder(ListObject, [](int earlier, int later) { return later >= earlier; });
}

bool LevelSortController::IsDecrease() const {
    return RowInOrder(ListObject, [](int earlier, int later) { return later <= earlier; });
}

int LevelSortController::SortingOrder() { return ++sortingOrder; }

void LevelSortController::ShowWin() {
    if (SoundController::instance) SoundController::instance->PlaySound(SoundFX::sfx_win);
    StartRoutine(DelayShowWin());
}

engine::Routine LevelSortController::DelayShowWin() {
    co_await engine::WaitForSeconds(0.2f);
    // Looked up after the wait, because the UI may have changed during the delay.
    if (UIController::instance) UIController::instance->ShowPopupWin(ZetToolKit::LevelTrackingResult::win);
}
