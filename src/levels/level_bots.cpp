// Every family's bot joins the registry here, one line per family. Find asks them in this order, so add family
// lines ABOVE the drag-and-drop bot: the shared drag/tap objects also appear inside other families' scenes, and a
// family's own bot knows those scenes better.
#include "levels/common/drag_drop_bot.h"
#include "levels/common/level_bot.h"
#include "levels/cup_shuffle/cup_shuffle_bot.h"
#include "levels/match_three/match_three_bot.h"
#include "levels/pop_it/pop_it_bot.h"
#include "levels/rotate/rotate_bot.h"
#include "levels/scratch/scratch_bot.h"
#include "levels/shooter/shooter_bot.h"
#include "levels/sort_slots/sort_slots_bot.h"
#include "levels/stack_sort/stack_sort_bot.h"
#include "levels/tap_targets/tap_targets_bot.h"
#include "levels/water_sort/water_sort_bot.h"

void RegisterLevelBots() {
    LevelBots::Clear();
    LevelBots::Register(std::make_unique<WaterSortBot>());
    LevelBots::Register(std::make_unique<PopItBot>());
    LevelBots::Register(std::make_unique<CupShuffleBot>());
    LevelBots::Register(std::make_unique<MatchThreeBot>());
    LevelBots::Register(std::make_unique<ScratchBot>());
    LevelBots::Register(std::make_unique<ShooterBot>());
    LevelBots::Register(std::make_unique<SortSlotsBot>());
    LevelBots::Register(std::make_unique<StackSortBot>());
    LevelBots::Register(std::make_unique<TapTargetsBot>());
    LevelBots::Register(std::make_unique<RotateBot>());
    LevelBots::Register(std::make_unique<DragDropBot>());
}
