#include "levels/match_three/match_three_bot.h"

#include <map>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "levels/match_three/match_three.h"
#include "shell/session/level_controller.h"

using namespace engine;

namespace {
std::vector<MatchThreeItem*> TablePieces() {
    std::vector<MatchThreeItem*> out;
    for (MatchThreeItem* p : SceneObject::FindObjectsOfType<MatchThreeItem>())
        if (!p->isCompleted && p->gameObject()->activeInHierarchy()) out.push_back(p);
    return out;
}
}  // namespace

bool MatchThreeBot::Recognises() const { return static_cast<bool>(MatchThreeController::instance); }

int MatchThreeBotChooseKind() {
    MatchThreeController* c = MatchThreeController::instance;
    if (!c) return -1;
    std::map<int, int> inBar, onTable;
    for (auto& s : c->ListMatchThreeSlots)
        if (s && s->currentItem && !s->currentItem->matched()) ++inBar[s->currentItem->id];
    for (MatchThreeItem* p : TablePieces()) ++onTable[p->id];
    int free = 0;
    for (auto& s : c->ListMatchThreeSlots)
        if (s && !s->currentItem) ++free;
    // Finish the kind closest to three that still fits in the free slots.
    int best = -1, bestNeed = 1 << 30;
    for (auto& [kind, n] : onTable) {
        const int need = 3 - inBar[kind] % 3;
        if (kind < 1 || kind > 6 || n < need || need > free) continue;
        if (need < bestNeed) best = kind, bestNeed = need;
    }
    return best;
}

bool MatchThreeBot::Step(BotContext& ctx) {
    MatchThreeController* c = MatchThreeController::instance;
    if (!c || c->isCompleted) return true;
    if (LevelController::instance && !LevelController::instance->IsCanPlay) return true;
    if (!ctx.Idle() || !c->allowClick) return true;
    // Only tap once the bar is still: a piece in flight may yet complete a match.
    for (auto& s : c->ListMatchThreeSlots)
        if (s && s->currentItem && (!s->currentItem->arrived() || s->currentItem->matched())) return true;
    const int kind = MatchThreeBotChooseKind();
    if (kind == -1) {
        ctx.reason = "no kind left with enough pieces to fill a triple";
        return false;
    }
    // The highest piece of the kind: pieces settle in a pile, so the top ones are the ones a finger reaches.
    MatchThreeItem* pick = nullptr;
    for (MatchThreeItem* p : TablePieces())
        if (p->id == kind && (!pick || p->transform()->position().y > pick->transform()->position().y)) pick = p;
    if (!pick) return true;
    ctx.Tap(pick->transform()->position());
    ctx.WaitFrames(3);
    return true;
}
