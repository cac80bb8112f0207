// Ordering levels: SortObject (a piece the player drags from its home onto the stage, where it snaps into the
// nearest slot, swapping with the piece already there), SortID (one slot of the row) and LevelSortController
// (declares the win once every piece is on the stage and the row reads in order).
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/util/math.h"

namespace engine {
class Camera;
class SpriteRenderer;
}  // namespace engine

class SortObject;

class SortID : public engine::Component {
public:
    /// The slot's rank in the row.
    int id = 0;
    engine::Ref<SortObject> sortObject;
};

class SortObject : public engine::Component {
public:
    /// Slots farther than this (world units) from a drop point are never chosen.
    static constexpr float kSlotReach = 100.0f;
    static constexpr float kGlideSeconds = 0.1f;

    /// The id of the slot it occupies (the scene gives the value it starts with).
    int id = 0;
    bool isTouching = false;
    engine::Vec3 deltaPos;
    engine::Ref<engine::Camera> myCam;
    engine::Ref<engine::SpriteRenderer> obj;
    /// Over the stage; frozen at true once the piece has been dropped there.
    bool isOnState = false;
    bool isBlockOnState = false;
    engine::Ref<SortID> sortID;
    /// Home off the stage.
    engine::Vec3 startPos;

    void Start() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;

    void FindMinTargetOnStage();
    /// The slot nearest to the piece (x/y), within reach; the earlier listed slot wins a tie. Null if none.
    SortID* FindMinSort() const;
    /// The first listed piece holding `slot` (possibly this one), or null.
    SortObject* FindSortObjectToSwap(const SortID* slot) const;
    /// The free slot other than `slot` nearest to this piece, within reach, or null.
    SortID* FindMinSortWithCondiations(const SortID* slot) const;

private:
    bool IgnoresTouch() const;
    void GoHome();
    int pointerId_ = -1;
};

class LevelSortController : public engine::Component {
public:
    inline static engine::Ref<LevelSortController> instance;

    /// The pieces, in the order the row must show.
    std::vector<engine::Ref<SortObject>> ListObject;
    std::vector<engine::Ref<SortID>> ListSortID;
    bool isCompleted = false;
    /// Invoked once, at the win.
    engine::EventList actionWin;
    /// The last drawing order handed out.
    int sortingOrder = 20;
    bool useIncreaseCheck = false;
    bool useDecreaseCheck = false;

    void Awake() override;
    /// On a special level the win also stops the countdown.
    void Start() override;
    void OnDestroy() override;

    void CheckWin();
    bool IsIncrease() const;
    bool IsDecrease() const;
    /// One above the last call.
    int SortingOrder();
    /// sfx_win, 0.2 s, then the win popup.
    void ShowWin();
    engine::Routine DelayShowWin();
};
