// The pieces of a stack-sort level: SortBox (a box taking taps), SortSlots (one place of a box, a child of it) and
// SortItems (an item that sits on a place and travels between boxes).
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/gfx/renderer2d.h"

class SortSlots;
class SortItems;

class SortBox : public engine::Component {
public:
    /// Where a lifted item waits above the box.
    engine::Ref<engine::SceneObject> TopPos;
    /// The box's places, bottom first.
    std::vector<engine::Ref<SortSlots>> ListSortSlots;
    /// The place used by the current move.
    engine::Ref<SortSlots> currentSortSlot;

    /// Claims the listed places that do not know this box as theirs (a place placed outside its box in the scene).
    void Start() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    /// The highest place holding an item becomes currentSortSlot; false for an empty box.
    bool IsCanMoveUpSort();
    /// The lowest free place becomes currentSortSlot; false for a full box.
    bool IsCanMoveDownSort();
    /// The waiting point above the box (the box itself when the scene names none).
    engine::Vec3 TopPoint() const;
};

class SortSlots : public engine::Component {
public:
    engine::Ref<SortBox> sortBox;
    engine::Ref<engine::Renderer2D> meshRenderer;
    /// The renderer's sorting order as created; an item placed here is drawn at it.
    int sortOrder = 0;
    /// The kind held; -1 while the place is empty.
    int id = -1;
    engine::Ref<SortItems> currentSortItem;

    void Awake() override;
    void Start() override;
    /// Lifts this place's item to its box's waiting point and empties the place when it arrives.
    void MoveToTop();
};

class SortItems : public engine::Component {
public:
    /// The kind.
    int id = 0;
    engine::Ref<engine::Renderer2D> meshRenderer;

    void Awake() override;
    int SortOrder() const { return meshRenderer ? meshRenderer->sortingOrder : 0; }
    void SortOrder(int order) {
        if (meshRenderer) meshRenderer->sortingOrder = order;
    }
    /// Lowers the item onto `sortSlots`, first travelling over to its box when that is another box.
    void MoveToSlots(bool isSameBox, SortSlots* sortSlots);

private:
    void Land(SortSlots* sortSlots);
};
