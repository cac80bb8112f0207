#include "levels/rotate/rotate_bot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "levels/rotate/floor_rotate.h"
#include "levels/rotate/rotate_sort.h"
#include "shell/session/level_controller.h"

using namespace engine;

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr int kMaxAttempts = 12;

float Signed(float a) {
    a = Mathf::Repeat360(a);
    return a > 180 ? a - 360 : a;
}

std::vector<FloorRotate*> OpenFloors() {
    std::vector<FloorRotate*> out;
    for (FloorRotate* f : SceneObject::FindObjectsOfType<FloorRotate>())
        if (!f->isCompleted) out.push_back(f);
    return out;
}

}  // namespace

bool RotateBot::Recognises() const {
    return static_cast<bool>(RotateSortController::instance) || SceneObject::FindObjectOfType<FloorRotate>();
}

void RotateBot::Begin() { attempts_.clear(); }

std::vector<float> RotateBot::ArcAngles(float from, float delta) {
    const int legs = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / 20.0f)));
    std::vector<float> out;
    for (int i = 0; i <= legs; ++i) out.push_back(from + delta * static_cast<float>(i) / static_cast<float>(legs));
    return out;
}

bool RotateBot::Step(BotContext& ctx) {
    if (!ctx.Idle()) return true;
    if (LevelController::instance && !LevelController::instance->IsCanPlay) return true;

    // Tap-turned pictures: one tap, then a look at the view it brought.
    for (FloorRotate* f : OpenFloors()) {
        if (++attempts_[f] > kMaxAttempts + static_cast<int>(f->ListFloorSprite.size())) {
            ctx.reason = "a tapped picture never reached its right view";
            return false;
        }
        ctx.Tap(f->transform()->position());
        ctx.Wait(0.3f);
        return true;
    }

    RotateSortController* c = RotateSortController::instance.get();
    if (!c || c->IsCompleted) return true;

    // The goal: the target angle, or else the way the fixed reference piece (or the first piece) points.
    const RotateSortObject* reference = nullptr;
    for (const auto& p : c->rotateSortObjects)
        if (p && p->isStatic && !reference) reference = p.get();
    if (!reference && !c->rotateSortObjects.empty()) reference = c->rotateSortObjects.front().get();
    const float goal = c->enableTargetRotate ? c->targetRotate : (reference ? reference->EulerAngles() : 0.0f);

    for (const auto& p : c->rotateSortObjects) {
        if (!p || p->isStatic || (!c->enableTargetRotate && p.get() == reference)) continue;
        const float now = p->EulerAngles();
        float delta = p->enableLimit ? Signed(goal) - Signed(now) : Signed(goal - now);
        // Aim for the middle of the tolerance: the raw comparison tells 359.9 from 0.1.
        if (std::fabs(delta) <= c->minDeltaRotate * 0.5f) continue;
        if (++attempts_[p.get()] > kMaxAttempts) {
            ctx.reason = "a piece would not turn to its goal";
            return false;
        }
        // A turn while held trails the finger by 10 degrees a second of frame time.
        delta += 10.0f / 60.0f;
        const Collider2D* col = p->col ? p->col.get() : p->GetComponent<Collider2D>();
        if (!col) {
            ctx.reason = "a piece has no collider to touch";
            return false;
        }
        const Vec2 size = col->bounds().size();
        const float radius = 0.25f * std::min(size.x, size.y);
        const Vec3 centre = p->transform()->position();
        std::vector<Vec3> path;
        for (float a : ArcAngles(90.0f, delta))
            path.push_back(centre + Vec3{radius * std::cos(a * kDegToRad), radius * std::sin(a * kDegToRad), 0});
        if (path.size() < 2) path.push_back(path.back());
        ctx.DragPath(path, 3, 3);
        ctx.Wait(0.2f);
        return true;
    }
    // Every piece points at the goal: the release check is on its way.
    ctx.Wait(0.1f);
    return true;
}
