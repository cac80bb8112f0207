// Registration of the tap-target behaviours (whack-a-mole rabbits, crawling insects).
#pragma once

void RegisterTapTargetsTypes();
