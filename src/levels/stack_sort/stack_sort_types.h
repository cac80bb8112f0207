// Registers the stack-sort behaviours with the component registry.
#pragma once
void RegisterStackSortTypes();
