// Registers the scratch-and-erase behaviours and their scratch-card surface with the component registry.
#pragma once

void RegisterScratchTypes();
