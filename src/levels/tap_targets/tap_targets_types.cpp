#include "levels/tap_targets/tap_targets_types.h"

#include "engine/core/registry.h"
#include "levels/tap_targets/bugs_hit.h"
#include "levels/tap_targets/smash_rabbit.h"

using engine::Registry;

void RegisterTapTargetsTypes() {
    Registry::Type<RabbitHole>("RabbitHole").Field("SortOrder", &RabbitHole::SortOrder);
    Registry::Type<SmashRabbit>("SmashRabbit")
        .Field("Level05_death", &SmashRabbit::Level05_death)
        .Field("Level05_down", &SmashRabbit::Level05_down)
        .Field("Level05_idle", &SmashRabbit::Level05_idle)
        .Field("Level05_joke_down", &SmashRabbit::Level05_joke_down)
        .Field("Level05_joke_idle", &SmashRabbit::Level05_joke_idle)
        .Field("Level05_joke_up", &SmashRabbit::Level05_joke_up)
        .Field("Level05_up", &SmashRabbit::Level05_up)
        .Field("meshRenderer", &SmashRabbit::meshRenderer)
        .Field("skeletonAnimation", &SmashRabbit::skeletonAnimation)
        .Field("isCompleted", &SmashRabbit::isCompleted)
        .Field("isAvailable", &SmashRabbit::isAvailable)
        .Field("indexHole", &SmashRabbit::indexHole)
        .Field("actionSmash", &SmashRabbit::actionSmash)
        .Field("actionUp", &SmashRabbit::actionUp)
        .Field("actionDown", &SmashRabbit::actionDown)
        .Method("PlayAction", &SmashRabbit::PlayAction)
        .Method("PlayNormal", &SmashRabbit::PlayNormal)
        .Method("PlayJoke", &SmashRabbit::PlayJoke)
        .Method("PlayDeath", &SmashRabbit::PlayDeath)
        .Method("SortOder", &SmashRabbit::SortOder);
    Registry::Type<SmashRabbitController>("SmashRabbitController")
        .Field("AnimIdle", &SmashRabbitController::AnimIdle)
        .Field("AnimHit", &SmashRabbitController::AnimHit)
        .Field("skeletonAnimationHammer", &SmashRabbitController::skeletonAnimationHammer)
        .Field("ListRabbits", &SmashRabbitController::ListRabbits)
        .Field("ListHolePos", &SmashRabbitController::ListHolePos)
        .Field("isCompleted", &SmashRabbitController::isCompleted)
        .Field("count", &SmashRabbitController::count)
        .Field("actionCompleted", &SmashRabbitController::actionCompleted)
        .Method("StartGame", &SmashRabbitController::StartGame)
        .Method("CheckWin", &SmashRabbitController::CheckWin)
        .Method("RemoveHoleUIndex", &SmashRabbitController::RemoveHoleUIndex);
    Registry::Type<BugsHit>("BugsHit")
        .Field("Path", &BugsHit::Path)
        .Field("duration", &BugsHit::duration)
        .Field("AnimIdle", &BugsHit::AnimIdle)
        .Field("AnimIdleWin", &BugsHit::AnimIdleWin)
        .Field("skeletonAnimation", &BugsHit::skeletonAnimation)
        .Field("meshRenderer", &BugsHit::meshRenderer)
        .Field("isCompleted", &BugsHit::isCompleted)
        .Field("actionSmash", &BugsHit::actionSmash)
        .Method("DoPath", &BugsHit::DoPath)
        .Method("MyCallback", &BugsHit::MyCallback);
    Registry::Type<LevelBugsController>("LevelBugsController")
        .Field("ListBugs", &LevelBugsController::ListBugs)
        .Field("countTarget", &LevelBugsController::countTarget)
        .Field("isCompleted", &LevelBugsController::isCompleted)
        .Field("actionCompleted", &LevelBugsController::actionCompleted)
        .Method("CheckWin", &LevelBugsController::CheckWin)
        .Method("ShowWin", &LevelBugsController::ShowWin)
        .Method("ActionSpecialLevelCompleted", &LevelBugsController::ActionSpecialLevelCompleted);
}
