// Registration of the tile-match behaviours.
#pragma once

void RegisterMatchThreeTypes();
