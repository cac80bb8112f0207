// Registration of the rotate-to-match behaviours with the component registry.
#pragma once

void RegisterRotateTypes();
