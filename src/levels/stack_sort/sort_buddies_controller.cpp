/*
 * Keeps the shared state of a stack-sort level and decides when it is won. An item landing in
 * another box calls CheckWin, which compares the ids within each group and raises actionCompleted
 * once; the listener added in Start then stops the countdown on a special level.
 */
#include "levels/stack_sort/sort_buddies_controller.h"

#include "levels/stack_sort/sort_box.h"
#include "shell/session/level_controller.h"
#include "shell/ui/level_timer.h"

using namespace engine;

void SortBuddiesController::Awake() { instance = this; }

void SortBuddiesController::Start() {
    // Asked at the win, not now: the level's loader may take its level number after this Start.
    actionCompleted.AddListener([this] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel()) ActionSpecialLevelCompleted();
    });
}

void SortBuddiesController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

// The pointers refer to this controller's own lists, so they must not outlive it.
std::vector<const std::vector<Ref<SortSlots>>*> SortBuddiesController::Groups() const {
    return {&ListSortSlots1, &ListSortSlots2, &ListSortSlots3, &ListSortSlots4, &ListSortSlots5, &ListSortSlots6};
}

void SortBuddiesController::CheckWin() {
    if (isCompleted) return;  // the win is reported once
    for (const auto* group : Groups())
        if (!IsRightSort(*group)) return;
    // Set before the listeners run, so a CheckWin called from one of them returns at once.
    isCompleted = true;
    actionCompleted.Invoke();
}

bool SortBuddiesController::IsRightSort(const std::vector<Ref<SortSlots>>& list) {
    if (list.size() < 2) return true;
    auto idOf = [](const Ref<SortSlots>& s) { return s ? s->id : -1; };
    // Ids 2, 2, -1 fail, while a wholly empty group reads -1 throughout and passes.
    const int first = idOf(list[0]);
    for (const auto& s : list)
        if (idOf(s) != first) return false;
    return true;
}

void SortBuddiesController::ActionSpecialLevelCompleted() {
    isCompleted = true;
    if (LevelTimer::instance) LevelTimer::instance->OnWin();
}
