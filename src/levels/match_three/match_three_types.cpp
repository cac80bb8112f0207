#include "levels/match_three/match_three_types.h"

#include "engine/anim/skeleton_animation.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/gfx/particle_system.h"
#include "engine/physics/rigidbody2d.h"
#include "levels/match_three/match_three.h"

using engine::Registry;

void RegisterMatchThreeTypes() {
    Registry::Type<MatchThreeSlot>("MatchThreeSlot").Field("targetPos", &MatchThreeSlot::targetPos);
    Registry::Type<MatchThreeItem>("MatchThreeItem")
        .Field("id", &MatchThreeItem::id)
        .Field("AnimIdle", &MatchThreeItem::AnimIdle)
        .Field("AnimClick", &MatchThreeItem::AnimClick)
        .Field("AnimComplete", &MatchThreeItem::AnimComplete)
        .Field("isCompleted", &MatchThreeItem::isCompleted);
    Registry::Type<MatchThreeController>("MatchThreeController")
        .Field("allowClick", &MatchThreeController::allowClick)
        .Field("ListMatchThreeSlots", &MatchThreeController::ListMatchThreeSlots)
        .Field("ListFx", &MatchThreeController::ListFx)
        .Field("countTarget", &MatchThreeController::countTarget)
        .Field("isCompleted", &MatchThreeController::isCompleted)
        .Field("speedMove", &MatchThreeController::speedMove)
        .Field("actionWin", &MatchThreeController::actionWin)
        .Method("CheckWin", &MatchThreeController::CheckWin)
        .Method("PlayFx", &MatchThreeController::PlayFx)
        .Method("ActionSpecialLevelCompleted", &MatchThreeController::ActionSpecialLevelCompleted);
}
