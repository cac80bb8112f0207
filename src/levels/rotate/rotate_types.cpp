#include "levels/rotate/rotate_types.h"

#include "engine/core/registry.h"
#include "levels/rotate/anten_checker.h"
#include "levels/rotate/floor_rotate.h"
#include "levels/rotate/rotate_sort.h"

using engine::Registry;

void RegisterRotateTypes() {
    Registry::Type<RotateSortController>("RotateSortController")
        .Field("rotateSortObjects", &RotateSortController::rotateSortObjects)
        .Field("IsCompleted", &RotateSortController::IsCompleted)
        .Field("actioncompleted", &RotateSortController::actioncompleted)
        .Field("actionSoundEnd", &RotateSortController::actionSoundEnd)
        .Field("minDeltaRotate", &RotateSortController::minDeltaRotate)
        .Field("enableTargetRotate", &RotateSortController::enableTargetRotate)
        .Field("targetRotate", &RotateSortController::targetRotate)
        .Field("isChecking", &RotateSortController::isChecking)
        .Field("timeDelay", &RotateSortController::timeDelay)
        .Method("CheckInUpdateCompleted", &RotateSortController::CheckInUpdateCompleted)
        .Method("CheckCompleted", &RotateSortController::CheckCompleted)
        .Method("CheckWin", &RotateSortController::CheckWin)
        .Method("ShowWin", &RotateSortController::ShowWin)
        .Method("PlaySoundEnd", &RotateSortController::PlaySoundEnd)
        .Method("DelaySoundOn", &RotateSortController::DelaySoundOn)
        .Method("ActionSpecialLevelCompleted", &RotateSortController::ActionSpecialLevelCompleted);
    Registry::Type<RotateSortObject>("RotateSortObject")
        .Field("myCam", &RotateSortObject::myCam)
        .Field("col", &RotateSortObject::col)
        .Field("isStatic", &RotateSortObject::isStatic)
        .Field("enableLimit", &RotateSortObject::enableLimit)
        .Field("maxRotate", &RotateSortObject::maxRotate)
        .Field("realAngle", &RotateSortObject::realAngle);
    Registry::Type<AntenChecker>("AntenChecker")
        .Field("AnimIdle", &AntenChecker::AnimIdle)
        .Field("AnimIdleAction", &AntenChecker::AnimIdleAction)
        .Field("AnimIdleWin", &AntenChecker::AnimIdleWin)
        .Field("skeletonAnimation", &AntenChecker::skeletonAnimation)
        .Field("anten", &AntenChecker::anten)
        .Field("antenStatic", &AntenChecker::antenStatic)
        .Field("isScreenon", &AntenChecker::isScreenon)
        .Method("PlayWin", &AntenChecker::PlayWin);
    Registry::Type<FloorRotate>("FloorRotate")
        .Field("startIndex", &FloorRotate::startIndex)
        .Field("rightIndex", &FloorRotate::rightIndex)
        .Field("spriteRendererFloor", &FloorRotate::spriteRendererFloor)
        .Field("ListFloorSprite", &FloorRotate::ListFloorSprite)
        .Field("actionCompleted", &FloorRotate::actionCompleted)
        .Field("isCompleted", &FloorRotate::isCompleted);
}
