// The bot of the stack-sort family: reads the boxes as a player sees them, plans the moves with the solver and taps
// the box to lift from, then the box to put down on.
#pragma once
#include <map>
#include <string>

#include "levels/common/level_bot.h"
#include "levels/stack_sort/stack_sort_solver.h"

class SortBox;

class StackSortBot : public LevelBot {
public:
    std::string Family() const override { return "stack sort"; }
    /// A SortBuddiesController is in the scene.
    bool Recognises() const override;
    void Begin() override;
    bool Step(BotContext& ctx) override;

    /// The loaded level's boxes (in scene order), their stacks and the win groups as solver input.
    static StackSortState ReadState(std::vector<SortBox*>* boxesOut = nullptr);
    static StackSortGroups ReadGroups(const std::vector<SortBox*>& boxes);

private:
    SortBox* target_ = nullptr;  // where the lifted item goes
    std::map<std::string, int> seen_;
};
