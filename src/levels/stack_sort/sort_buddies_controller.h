// SortBuddiesController: the stack-sort level's state (the lifted item, the box it came from, moves in flight) and
// its win test over the level's groups of places.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"

class SortBox;
class SortItems;
class SortSlots;

class SortBuddiesController : public engine::Component {
public:
    bool isCompleted = false;
    /// World units per second for lifting and lowering.
    float moveUpDownSpeed = 1.0f;
    /// World units per second for the travel over to another box.
    float moveToTargetSpeed = 2.0f;
    inline static engine::Ref<SortBuddiesController> instance;
    /// An item is moving; taps are refused.
    bool isMoveing = false;
    engine::Ref<SortItems> currentSortItem;
    engine::Ref<SortBox> currentSortBox;
    /// The six groups tested for the win; a group the level does not need names a single place.
    std::vector<engine::Ref<SortSlots>> ListSortSlots1;
    std::vector<engine::Ref<SortSlots>> ListSortSlots2;
    std::vector<engine::Ref<SortSlots>> ListSortSlots3;
    std::vector<engine::Ref<SortSlots>> ListSortSlots4;
    std::vector<engine::Ref<SortSlots>> ListSortSlots5;
    std::vector<engine::Ref<SortSlots>> ListSortSlots6;
    engine::EventList actionCompleted;

    void Awake() override;
    /// On a special level the win also stops the countdown, so time cannot run out on a won level.
    void Start() override;
    void OnDestroy() override;

    void CheckWin();
    /// True when the group has fewer than two places or every place reads the first place's id.
    static bool IsRightSort(const std::vector<engine::Ref<SortSlots>>& list);
    void ActionSpecialLevelCompleted();

    /// The six groups in order, for readers such as the bot.
    std::vector<const std::vector<engine::Ref<SortSlots>>*> Groups() const;
};
