/*
 * Binds the stack-sort behaviours to registry names, limited to their settings, starting contents
 * and win methods. State that exists only during play, such as the lifted item and isMoveing, is
 * left out.
 */
#include "levels/stack_sort/stack_sort_types.h"

#include "engine/core/registry.h"
#include "levels/stack_sort/sort_box.h"
#include "levels/stack_sort/sort_buddies_controller.h"

using engine::Registry;

void RegisterStackSortTypes() {
    Registry::Type<SortBuddiesController>("SortBuddiesController")
        .Field("isCompleted", &SortBuddiesController::isCompleted)
        .Field("moveUpDownSpeed", &SortBuddiesController::moveUpDownSpeed)
        .Field("moveToTargetSpeed", &SortBuddiesController::moveToTargetSpeed)
        .Field("ListSortSlots1", &SortBuddiesController::ListSortSlots1)
        .Field("ListSortSlots2", &SortBuddiesController::ListSortSlots2)
        .Field("ListSortSlots3", &SortBuddiesController::ListSortSlots3)
        .Field("ListSortSlots4", &SortBuddiesController::ListSortSlots4)
        .Field("ListSortSlots5", &SortBuddiesController::ListSortSlots5)
        .Field("ListSortSlots6", &SortBuddiesController::ListSortSlots6)
        .Field("actionCompleted", &SortBuddiesController::actionCompleted)
        .Method("CheckWin", &SortBuddiesController::CheckWin)
        .Method("ActionSpecialLevelCompleted", &SortBuddiesController::ActionSpecialLevelCompleted);
    // currentSortSlot is not registered because taps choose it.
    Registry::Type<SortBox>("SortBox")
        .Field("TopPos", &SortBox::TopPos)
        .Field("ListSortSlots", &SortBox::ListSortSlots);
    // The box link and draw order are worked out in Awake, so they have no entry here. A
    // registered id is overwritten in Start, either from the item held or with -1.
    Registry::Type<SortSlots>("SortSlots")
        .Field("currentSortItem", &SortSlots::currentSortItem)
        .Field("id", &SortSlots::id);
    // This id is the kind that a place copies when it starts with the item or receives it.
    Registry::Type<SortItems>("SortItems").Field("id", &SortItems::id);
}
