/*
 * Plays an erase level by planning a zigzag over the unfinished cells and dragging the tool along
 * it. Step finds the level through EraserObject::instance, asks PlanSweep for tip positions,
 * shifts them to finger positions and sends the drag. Each call plans again from the card's
 * current cells, so a later pass covers just what earlier ones missed. The pass count ends the
 * attempt if the surface never finishes.
 */
#include "levels/scratch/scratch_bot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/scratch/eraser_object.h"
#include "levels/scratch/scratch_card_controller.h"
#include "platform/scratch_card/scratch_card.h"

using namespace engine;

bool ScratchBot::Recognises() const {
    EraserObject* e = EraserObject::instance.get();
    return e && e->toolEraser && e->toolEraser->ScratchCard1;
}

std::vector<Vec3> ScratchBot::PlanSweep(const ToolEraser& tool) {
    std::vector<Vec3> path;
    const platform::ScratchCard* card = tool.ScratchCard1.get();
    if (!card || card->cellsX() == 0) return path;
    // What is left to do: covered cells when erasing, bare ones when painting back.
    const bool wantScratched = card->mode == platform::ScratchMode::Erase;
    const Vec3 scale = card->transform()->lossyScale();
    const float cellH = card->size.y / card->cellsY() * std::fabs(scale.y);
    const float radius = card->brushRadius * std::min(std::fabs(card->brushScale.x * scale.x),
                                                      std::fabs(card->brushScale.y * scale.y));
    // A zero vertical scale makes both cellH and radius zero, so this return also comes before the
    // divisions by cellH.
    if (radius <= 0) return path;
    // With cells 0.1 high and a radius of 0.55, band is 4 and stride is 6. Rows 4 and 10 then look
    // at cells 0 to 8 and 6 to 14, so neighbouring bands overlap and no cell row is skipped.
    const int band = std::max(1, static_cast<int>(radius * 0.8f / cellH));   // cells either side of a row
    const int stride = std::max(1, static_cast<int>(radius * 1.2f / cellH));  // cells between rows
    bool leftToRight = true;
    for (int row = std::min(band, card->cellsY() - 1);; row += stride) {
        // Pulls the last stride back onto the surface: with 20 rows the sweep visits 4, 10, 16 and
        // then 19 instead of 22, where the loop ends.
        row = std::min(row, card->cellsY() - 1);
        int minX = card->cellsX(), maxX = -1;
        for (int y = std::max(0, row - band); y <= std::min(card->cellsY() - 1, row + band); ++y)
            for (int x = 0; x < card->cellsX(); ++x)
                if (card->CellScratched(x, y) != wantScratched) minX = std::min(minX, x), maxX = std::max(maxX, x);
        // A band with no work adds no points and keeps the direction, so the zigzag continues from
        // the side where the last stroke ended.
        if (maxX >= 0) {
            const Vec3 a = card->CellCenter(minX, row), b = card->CellCenter(maxX, row);
            path.push_back(leftToRight ? a : b);
            path.push_back(leftToRight ? b : a);
            leftToRight = !leftToRight;
        }
        if (row >= card->cellsY() - 1) break;
    }
    return path;
}

bool ScratchBot::Step(BotContext& ctx) {
    EraserObject* e = EraserObject::instance.get();
    if (!e || e->isCompleted) return true;
    ToolEraser* tool = e->toolEraser.get();
    // True means the bot carries on, so a locked or busy level is simply tried again at a later
    // step.
    if (!tool || !ctx.Idle() || tool->isLock || PlayGateClosed()) return true;
    std::vector<Vec3> tips = PlanSweep(*tool);
    if (tips.empty()) {
        ctx.WaitFrames(2);
        return true;
    }
    // Counted after the early returns, so waiting uses up no passes. The thirteenth sweep is
    // refused.
    if (++passes_ > kMaxPasses) {
        ctx.reason = "the surface was swept " + std::to_string(kMaxPasses) + " times without finishing";
        return false;
    }
    // The finger holds the tool at its centre point; the tip keeps its offset from the finger through the drag.
    const Vec3 center = tool->CenterPos ? tool->CenterPos->transform()->position() : tool->transform()->position();
    const Vec3 tip = tool->OriginTool ? tool->OriginTool->transform()->position() : tool->transform()->position();
    // Turns a tip position into a finger position. With the centre at (2, 3) and the tip at (1, 5)
    // the offset is (1, -2), so bringing the tip to (4, 4) needs the finger at (5, 2).
    const Vec3 offset{center.x - tip.x, center.y - tip.y, 0};
    // The drag starts at the tool's centre so that the press lands on the tool before any
    // movement.
    std::vector<Vec3> path{Vec3{center.x, center.y, 0}};
    for (const Vec3& t : tips) path.push_back(Vec3{t.x, t.y, 0} + offset);
    ctx.DragPath(path, 16, 4);
    ctx.WaitFrames(6);
    return true;
}
