#include "levels/tap_targets/tap_targets_bot.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "levels/tap_targets/bugs_hit.h"
#include "levels/tap_targets/smash_rabbit.h"
#include "shell/session/level_controller.h"

using namespace engine;

namespace {
constexpr int kMaxTapsPerTarget = 20;
}

bool TapTargetsBot::Recognises() const {
    return static_cast<bool>(SmashRabbitController::instance) || static_cast<bool>(LevelBugsController::instance);
}

Vec3 TapTargetsBot::RabbitAim(Vec3 rabbitPos) { return rabbitPos + Vec3{0, 0.9f, 0}; }

bool TapTargetsBot::Step(BotContext& ctx) {
    if (!ctx.Idle()) return true;
    if (LevelController::instance && !LevelController::instance->IsCanPlay) return true;
    if (SmashRabbitController* c = SmashRabbitController::instance) {
        if (c->isCompleted) return true;
        if (taps_ > kMaxTapsPerTarget * static_cast<int>(c->ListRabbits.size() + 1)) {
            ctx.reason = "too many taps without hitting every rabbit";
            return false;
        }
        // A rabbit that is up and not yet hit, as a player sees it poking out of its hole.
        for (auto& r : c->ListRabbits) {
            if (!r || r->isCompleted || !r->isAvailable || !r->gameObject()->activeInHierarchy()) continue;
            ctx.Tap(RabbitAim(r->transform()->position()));
            ctx.WaitFrames(2);
            ++taps_;
            return true;
        }
        return true;
    }
    if (LevelBugsController* c = LevelBugsController::instance) {
        if (c->isCompleted) return true;
        if (taps_ > kMaxTapsPerTarget * static_cast<int>(c->ListBugs.size() + 1)) {
            ctx.reason = "too many taps without stopping every insect";
            return false;
        }
        for (auto& b : c->ListBugs) {
            if (!b || b->isCompleted || !b->gameObject()->activeInHierarchy()) continue;
            ctx.Tap(b->transform()->position());
            ctx.WaitFrames(3);
            ++taps_;
            return true;
        }
    }
    return true;
}
