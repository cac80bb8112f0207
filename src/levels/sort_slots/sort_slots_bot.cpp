/*
 * Plays the sorting levels through simulated drags, one per step, re-reading the scene before
 * each. If a row controller exists, pieces are ordered by visible size and matched to slots
 * ordered by rank; otherwise each unfinished single piece is dragged to its target. Both paths
 * share the moves_ counter, which Begin resets and which stops endless retries. A step returns
 * true to carry on, and false with ctx.reason filled in to give up.
 */
#include "levels/sort_slots/sort_slots_bot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gfx/renderer2d.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/sort_slots/cat_sort.h"
#include "levels/sort_slots/level_sort_controller.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

/// Frames to let a glide (0.1 s) and the stage trigger settle after a drop.
constexpr int kSettleFrames = 12;
// A piece this close to its slot counts as placed, so tiny position differences do not cause
// another drag.
constexpr float kOnSlot = 0.05f;

/// A point of the object's collider where a press reaches that object first, searched from the centre outwards.
bool PressPoint(SceneObject* o, Vec3& out) {
    auto* col = o ? o->GetComponent<engine::Collider2D>() : nullptr;
    if (!col) return false;
    const engine::Bounds2D b = col->bounds();
    const Vec2 c = b.center(), e = b.extents();
    // Fractions of the half size, tried row by row. With centre (2, 1) and extents (1, 0.5) the
    // first points are (2, 1), (2.3, 1) and (1.7, 1), and the second row lies at y = 1.15.
    // Stopping at 0.6 stays away from the edges.
    static const float kSteps[] = {0.0f, 0.3f, -0.3f, 0.6f, -0.6f};
    for (float fy : kSteps)
        for (float fx : kSteps) {
            const Vec2 p(c.x + e.x * fx, c.y + e.y * fy);
            // The bounds are a box, so a point inside them can still miss a collider of another
            // shape.
            if (!col->OverlapPoint(p)) continue;
            engine::Collider2D* front = engine::Physics2D::FrontMost(engine::Physics2D::OverlapPointAll(p));
            if (front && front->gameObject() == o) {
                out = Vec3(p.x, p.y, 0);
                return true;
            }
        }
    return false;
}

/// How big a piece looks: the area its picture covers.
float VisibleSize(SceneObject* o) {
    auto* r = o->GetComponent<engine::Renderer2D>();
    if (!r) return 0;
    const Vec3 s = r->bounds().size();
    return s.x * s.y;
}

float Planar(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// Drags `o` so that its origin lands on `to`.
bool DragOnto(BotContext& ctx, SceneObject* o, Vec3 to) {
    Vec3 press;
    if (!PressPoint(o, press)) return false;
    const Vec3 pos = o->transform()->position();
    // The pieces keep their grab offset while dragged, so the release is shifted by the same
    // amount. A piece at (0, 0) pressed at (0.3, 0) and meant for (5, 2) is released at (5.3, 2).
    Vec3 release = to + (press - pos);
    release.z = 0;
    ctx.Drag(press, release, 14, 4);
    ctx.WaitFrames(kSettleFrames);
    return true;
}

}  // namespace

bool SortSlotsBot::Recognises() const {
    return LevelSortController::instance || SceneObject::FindObjectOfType<CatSort>();
}

void SortSlotsBot::Begin() { moves_ = 0; }

bool SortSlotsBot::Step(BotContext& ctx) {
    // Waits for the previous drag and its settling frames, as positions read in mid-glide would
    // look misplaced.
    if (!ctx.Idle() || PlayGateClosed()) return true;
    return LevelSortController::instance ? StepRow(ctx) : StepSingle(ctx);
}

bool SortSlotsBot::StepRow(BotContext& ctx) {
    LevelSortController* c = LevelSortController::instance.get();
    if (c->isCompleted) return true;
    std::vector<SortObject*> pieces;
    for (auto& o : c->ListObject)
        if (o && o->gameObject()->activeInHierarchy()) pieces.push_back(o.get());
    std::vector<SortID*> slots;
    for (auto& s : c->ListSortID)
        if (s) slots.push_back(s.get());
    // Also guarantees that slots[i] exists for every piece in the loop below.
    if (pieces.size() < 2 || slots.size() < pieces.size()) {
        ctx.reason = "the row has fewer than two pieces or fewer slots than pieces";
        return false;
    }
    // The row reads along the slots' ranks; the pieces go smallest first unless the level asks for the other way.
    std::stable_sort(slots.begin(), slots.end(), [](SortID* a, SortID* b) {
        // Slots with equal rank are read from left to right.
        if (a->id != b->id) return a->id < b->id;
        return a->transform()->position().x < b->transform()->position().x;
    });
    // If both flags are set the order is increasing, matching the precedence in CheckWin.
    const bool decreasing = c->useDecreaseCheck && !c->useIncreaseCheck;
    std::stable_sort(pieces.begin(), pieces.end(), [decreasing](SortObject* a, SortObject* b) {
        const float sa = VisibleSize(a->gameObject()), sb = VisibleSize(b->gameObject());
        return decreasing ? sa > sb : sa < sb;
    });
    // Only the first misplaced piece is dragged. The drop may swap another piece, so the rest is
    // judged afresh on the next step.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Vec3 slotPos = slots[i]->transform()->position();
        if (Planar(pieces[i]->transform()->position(), slotPos) < kOnSlot) continue;
        // Three drags per piece are allowed: with 3 pieces the tenth attempt gives up.
        if (++moves_ > 3 * static_cast<int>(pieces.size())) {
            ctx.reason = "too many drags without the row coming out in order";
            return false;
        }
        if (!DragOnto(ctx, pieces[i]->gameObject(), slotPos)) {
            ctx.reason = "a piece cannot be pressed: something covers it";
            return false;
        }
        return true;
    }
    // Every piece sits where it should and the level did not end.
    ctx.reason = "the row is in order but the level did not end";
    return false;
}

bool SortSlotsBot::StepSingle(BotContext& ctx) {
    for (CatSort* piece : SceneObject::FindObjectsOfType<CatSort>()) {
        if (piece->isCompleted || !piece->TargetPos || !piece->gameObject()->activeInHierarchy()) continue;
        // The limit of six drags covers all single pieces together, not each one.
        if (++moves_ > 6) {
            ctx.reason = "the piece did not settle on its target";
            return false;
        }
        if (!DragOnto(ctx, piece->gameObject(), piece->TargetPos->transform()->position())) {
            ctx.reason = "the piece cannot be pressed: something covers it";
            return false;
        }
        return true;
    }
    // Nothing is left to drag, so the bot keeps waiting for the level to end.
    return true;
}
