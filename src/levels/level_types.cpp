// Each mini-game family registers its behaviours here, one line per family.
#include "levels/level_types.h"

#include "levels/common/common_types.h"
#include "levels/cup_shuffle/cup_shuffle_types.h"
#include "levels/match_three/match_three_types.h"
#include "levels/pop_it/pop_it_types.h"
#include "levels/rotate/rotate_types.h"
#include "levels/scratch/scratch_types.h"
#include "levels/shooter/shooter_types.h"
#include "levels/sort_slots/sort_slots_types.h"
#include "levels/stack_sort/stack_sort_types.h"
#include "levels/tap_targets/tap_targets_types.h"
#include "levels/water_sort/water_sort_types.h"

void RegisterLevelTypes() {
    RegisterCommonLevelTypes();
    RegisterWaterSortTypes();
    RegisterPopItTypes();
    RegisterCupShuffleTypes();
    RegisterMatchThreeTypes();
    RegisterScratchTypes();
    RegisterShooterTypes();
    RegisterSortSlotsTypes();
    RegisterStackSortTypes();
    RegisterTapTargetsTypes();
    RegisterRotateTypes();
}
