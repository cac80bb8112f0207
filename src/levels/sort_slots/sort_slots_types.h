// Registration of the sort-into-slots behaviours.
#pragma once

void RegisterSortSlotsTypes();
