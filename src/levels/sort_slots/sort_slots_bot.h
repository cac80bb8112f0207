// The bot of the sort-into-slots family: looks at the pieces' sizes, works out the row the level asks for, and
// places the pieces slot by slot with drags (a selection sort; a drop on a taken slot swaps). A single-target
// piece is dragged onto its target.
#pragma once
#include <string>

#include "levels/common/level_bot.h"

class SortSlotsBot : public LevelBot {
public:
    std::string Family() const override { return "sort into slots"; }
    /// A LevelSortController or a CatSort is in the scene.
    bool Recognises() const override;
    void Begin() override;
    bool Step(BotContext& ctx) override;

private:
    bool StepRow(BotContext& ctx);
    bool StepSingle(BotContext& ctx);
    int moves_ = 0;
};
