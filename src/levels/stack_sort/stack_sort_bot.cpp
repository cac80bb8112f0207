/*
 * Plays a stack-sort level by planning afresh before each lift. Step reads the boxes into solver
 * input, taps the source box of the plan's first move and remembers the destination in target_; a
 * later Step, once the item hangs in the air, taps that destination. Returning true means carry on
 * or wait, and false gives up with a reason in the context.
 */
#include "levels/stack_sort/stack_sort_bot.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "levels/stack_sort/sort_box.h"
#include "levels/stack_sort/sort_buddies_controller.h"
#include "shell/session/level_controller.h"

using namespace engine;

bool StackSortBot::Recognises() const { return static_cast<bool>(SortBuddiesController::instance); }

void StackSortBot::Begin() {
    target_ = nullptr;
    seen_.clear();
}

// Empty places are skipped, so a kind's index in its stack equals its place index only while a box
// is filled from the bottom without gaps. ReadGroups relies on that match. The boxes handed out
// keep the order of the state, which lets move indices be used on them directly.
StackSortState StackSortBot::ReadState(std::vector<SortBox*>* boxesOut) {
    StackSortState state;
    std::vector<SortBox*> boxes = SceneObject::FindObjectsOfType<SortBox>();
    for (SortBox* b : boxes) {
        std::vector<int> stack;
        for (auto& s : b->ListSortSlots)
            if (s && s->currentSortItem) stack.push_back(s->currentSortItem->id);
        state.boxes.push_back(std::move(stack));
        state.capacity.push_back(static_cast<int>(b->ListSortSlots.size()));
    }
    if (boxesOut) *boxesOut = std::move(boxes);
    return state;
}

StackSortGroups StackSortBot::ReadGroups(const std::vector<SortBox*>& boxes) {
    StackSortGroups groups;
    SortBuddiesController* c = SortBuddiesController::instance;
    if (!c) return groups;
    for (const auto* list : c->Groups()) {
        std::vector<StackSortPlace> g;
        for (const auto& s : *list) {
            // A place found in no box stays {-1, -1}, which the solver reads as an empty place.
            StackSortPlace place{-1, -1};
            for (size_t b = 0; s && b < boxes.size(); ++b) {
                const auto& slots = boxes[b]->ListSortSlots;
                auto it = std::find_if(slots.begin(), slots.end(), [&](const Ref<SortSlots>& x) { return x == s; });
                if (it != slots.end()) place = {static_cast<int>(b), static_cast<int>(it - slots.begin())};
            }
            g.push_back(place);
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

bool StackSortBot::Step(BotContext& ctx) {
    SortBuddiesController* c = SortBuddiesController::instance;
    if (!c || !ctx.Idle()) return true;
    if (c->isCompleted || c->isMoveing) return true;
    if (LevelController::instance && !LevelController::instance->IsCanPlay) return true;

    if (c->currentSortItem) {
        // An item waits in the air: down on the planned box, or back where it came from if there is no plan.
        SortBox* to = target_ ? target_ : c->currentSortBox.get();
        // Cleared as it is used, so a stale plan cannot steer a later drop.
        target_ = nullptr;
        if (!to) {
            ctx.reason = "an item is lifted but no box is known to take it";
            return false;
        }
        ctx.Tap(to->transform()->position());
        ctx.WaitFrames(2);
        return true;
    }

    std::vector<SortBox*> boxes;
    StackSortState state = ReadState(&boxes);
    StackSortSolution plan = SolveStackSort(state, ReadGroups(boxes));
    if (plan.verdict != StackSortVerdict::Solvable) {
        ctx.reason = plan.verdict == StackSortVerdict::Unsolvable ? "the boxes cannot be sorted from here"
                                                                  : "the solver ran out of states";
        return false;
    }
    if (plan.moves.empty()) return true;  // sorted: the last landing reports the win
    // Spells the layout as text: stacks {1, 2} and {3} give "1,2,|3,|".
    std::string key;
    for (const auto& b : state.boxes) {
        for (int k : b) key += std::to_string(k) + ",";
        key += "|";
    }
    // Counts looks at the same layout since Begin, not only consecutive ones. Four are allowed and
    // the fifth ends the run, so taps without effect cannot repeat for ever.
    if (++seen_[key] > 4) {
        ctx.reason = "a move was tapped but the boxes did not change";
        return false;
    }
    // Only the first move is used. The plan is a shortest one, so after the item lands the next
    // plan is one move shorter.
    const StackSortMove m = plan.moves.front();
    target_ = boxes[m.to];
    ctx.Tap(boxes[m.from]->transform()->position());
    ctx.WaitFrames(2);
    return true;
}
