/*
 * Runs the two-tap play of the boxes. The first tap lifts a box's highest item to the waiting
 * point; the next tap on a box with a free place lowers it there, travelling through that box's
 * waiting point when it is another box. SortBuddiesController holds the lifted item, its box and
 * the isMoveing flag, which goes up before a move and comes down when it ends, so two moves cannot
 * overlap. Renderers are fetched in Awake because Start already applies draw orders through them.
 */
#include "levels/stack_sort/sort_box.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/util/log.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/stack_sort/sort_buddies_controller.h"
#include "shell/sound/sound_controller.h"

using namespace engine;

namespace {

void Feedback() {
    if (!SoundController::instance) return;
    SoundController::instance->VibrateMediumFeedBack();
    SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
}

// A tween target at `p` that keeps the item's own depth, so an item always draws over the place marker it sits on.
Vec3 AtDepthOf(Vec3 p, const Transform* t) { return {p.x, p.y, t->position().z}; }

}  // namespace

// ---- SortBox ----

Vec3 SortBox::TopPoint() const { return TopPos ? TopPos->transform()->position() : transform()->position(); }

void SortBox::Start() {
    for (auto& s : ListSortSlots) {
        // Awake links a place to its parent's box. A listed place under some other parent must be
        // relinked, or its item would rise to the wrong waiting point.
        if (!s || s->sortBox.get() == this) continue;
        Log::Warn("SortBox {}: place {} is not a child of this box; it is taken as this box's place",
                  gameObject()->name, s->gameObject()->name);
        s->sortBox = this;
    }
}

void SortBox::OnPointerDown(const PointerEventData&) {
    if (PlayGateClosed()) return;
    SortBuddiesController* c = SortBuddiesController::instance;
    if (!c || c->isCompleted || c->isMoveing) return;

    // With nothing lifted the tap means "lift"; otherwise it means "put down". An empty box
    // ignores the first and a full box the second, leaving the controller unchanged.
    if (!c->currentSortItem) {
        if (!IsCanMoveUpSort()) return;
        c->currentSortItem = currentSortSlot->currentSortItem;
        c->currentSortBox = this;
        c->isMoveing = true;
        Feedback();
        currentSortSlot->MoveToTop();
        return;
    }
    if (!IsCanMoveDownSort()) return;
    c->isMoveing = true;
    Feedback();
    // Compared before currentSortBox is cleared below, since the route depends on it. The
    // controller's currentSortItem stays set until Land.
    const bool isSameBox = c->currentSortBox.get() == this;
    c->currentSortItem->MoveToSlots(isSameBox, currentSortSlot);
    c->currentSortBox = nullptr;
    currentSortSlot = nullptr;
}

bool SortBox::IsCanMoveUpSort() {
    // The size is cast to int so that an empty list starts at -1 and skips the loop instead of
    // wrapping around.
    for (int i = static_cast<int>(ListSortSlots.size()) - 1; i >= 0; --i) {
        SortSlots* s = ListSortSlots[i];
        if (s && s->currentSortItem) {
            currentSortSlot = s;
            return true;
        }
    }
    return false;
}

bool SortBox::IsCanMoveDownSort() {
    for (auto& s : ListSortSlots)
        if (s && !s->currentSortItem) {
            currentSortSlot = s;
            return true;
        }
    return false;
}

// ---- SortSlots ----

void SortSlots::Awake() {
    if (Transform* p = transform()->parent()) sortBox = p->gameObject()->GetComponent<SortBox>();
    meshRenderer = GetComponent<Renderer2D>();
    if (meshRenderer) sortOrder = meshRenderer->sortingOrder;
}

void SortSlots::Start() {
    // A place that starts empty reads -1 like an emptied one: a default of 0 would pass for the first kind and let
    // a half-filled group count as sorted.
    if (!currentSortItem) {
        id = -1;
        return;
    }
    id = currentSortItem->id;
    // Gives the starting item the same draw order that a later arrival receives in MoveToSlots.
    currentSortItem->SortOrder(sortOrder);
}

void SortSlots::MoveToTop() {
    SortItems* item = currentSortItem;
    if (!item || !sortBox) {
        if (SortBuddiesController::instance) SortBuddiesController::instance->isMoveing = false;
        return;
    }
    const float speed = SortBuddiesController::instance ? SortBuddiesController::instance->moveUpDownSpeed : 1.0f;
    Transform* t = item->transform();
    Tween::Kill(t);
    Tween::Move(t, AtDepthOf(sortBox->TopPoint(), t), speed)
        .SetEase(Ease::Linear)
        .SetSpeedBased()
        .OnComplete([this] {
            // The place gives up its item only on arrival. From then on it counts as free, so a
            // tap on the same box can put the item back there.
            currentSortItem = nullptr;
            id = -1;
            if (SortBuddiesController::instance) SortBuddiesController::instance->isMoveing = false;
        });
}

// ---- SortItems ----

void SortItems::Awake() { meshRenderer = GetComponent<Renderer2D>(); }

void SortItems::Land(SortSlots* sortSlots) {
    SortBuddiesController* c = SortBuddiesController::instance;
    // The place takes both the item and its kind, because the win test reads the place's id and
    // not the item's. The controller is released even when there is no place.
    if (sortSlots) {
        sortSlots->currentSortItem = this;
        sortSlots->id = id;
    }
    if (c) {
        c->currentSortItem = nullptr;
        c->isMoveing = false;
    }
}

void SortItems::MoveToSlots(bool isSameBox, SortSlots* sortSlots) {
    SortBuddiesController* c = SortBuddiesController::instance;
    if (!sortSlots) {
        if (c) c->isMoveing = false;
        return;
    }
    // The destination's draw order applies from the start of the journey, not from the landing.
    SortOrder(sortSlots->sortOrder);
    const float upDown = c ? c->moveUpDownSpeed : 1.0f;
    const float across = c ? c->moveToTargetSpeed : 2.0f;
    Transform* t = transform();
    Tween::Kill(t);
    Ref<SortSlots> place = sortSlots;
    const Vec3 slotPoint = AtDepthOf(sortSlots->transform()->position(), t);
    // Back in its own box the item is already at the waiting point, so one downward move is
    // enough. No win test follows, as the item only returns to the box it left.
    if (isSameBox) {
        Tween::Move(t, slotPoint, upDown).SetEase(Ease::Linear).SetSpeedBased().OnComplete([this, place] {
            Land(place);
        });
        return;
    }
    const Vec3 top = AtDepthOf(sortSlots->sortBox ? sortSlots->sortBox->TopPoint() : slotPoint, t);
    // The tweens are speed based: at speed 2, a distance of 3 units takes 1.5 seconds. The descent
    // is created only once the item is above the box, and waits 0.12 seconds there.
    Tween::Move(t, top, across).SetEase(Ease::Linear).SetSpeedBased().OnComplete([this, place, slotPoint, upDown] {
        Tween::Move(transform(), slotPoint, upDown)
            .SetEase(Ease::Linear)
            .SetSpeedBased()
            .SetDelay(0.12f)
            .OnComplete([this, place] {
                // Land must come before CheckWin, which would otherwise still read this place as
                // empty.
                Land(place);
                if (SortBuddiesController::instance) SortBuddiesController::instance->CheckWin();
            });
    });
}
