/*
 * Binds the sort-into-slots behaviours and a chosen set of their members to string names in the
 * engine registry. The compiler checks the member pointers but not the strings, so renaming a
 * member leaves its registered name as it was until that is edited too.
 */
#include "levels/sort_slots/sort_slots_types.h"

#include "engine/core/registry.h"
#include "engine/util/json_util.h"
#include "levels/sort_slots/cat_sort.h"
#include "levels/sort_slots/level_sort_controller.h"

using engine::Registry;

void RegisterSortSlotsTypes() {
    Registry::Type<LevelSortController>("LevelSortController")
        .Field("ListObject", &LevelSortController::ListObject)
        .Field("ListSortID", &LevelSortController::ListSortID)
        .Field("actionWin", &LevelSortController::actionWin)
        .Field("sortingOrder", &LevelSortController::sortingOrder)
        .Field("useIncreaseCheck", &LevelSortController::useIncreaseCheck)
        .Field("useDecreaseCheck", &LevelSortController::useDecreaseCheck)
        .Method("ShowWin", &LevelSortController::ShowWin)
        .Method("CheckWin", &LevelSortController::CheckWin);
    // SortObject and SortID each register only an integer id, while the lists and win methods
    // belong to LevelSortController.
    Registry::Type<SortObject>("SortObject").Field("id", &SortObject::id);
    Registry::Type<SortID>("SortID").Field("id", &SortID::id);
    Registry::Type<CatSort>("CatSort")
        .Field("TargetPos", &CatSort::TargetPos)
        .Field("distanceToRightPos", &CatSort::distanceToRightPos)
        .Field("actionCompleted", &CatSort::actionCompleted);
}
