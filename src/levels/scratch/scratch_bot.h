// The bot of the scratch-and-erase family: takes the tool where a finger holds it and sweeps its tip in rows over
// the parts of the surface that still need work, until the surface is done.
#pragma once
#include <string>
#include <vector>

#include "engine/util/math.h"
#include "levels/common/level_bot.h"

class ToolEraser;

class ScratchBot : public LevelBot {
public:
    std::string Family() const override { return "scratch and erase"; }
    /// An EraserObject with a tool and a surface is in the scene.
    bool Recognises() const override;
    void Begin() override { passes_ = 0; }
    bool Step(BotContext& ctx) override;

    /// The tip's way over what is left of the tool's surface, in rows (world points; empty when nothing is left).
    static std::vector<engine::Vec3> PlanSweep(const ToolEraser& tool);

    static constexpr int kMaxPasses = 12;

private:
    int passes_ = 0;
};
