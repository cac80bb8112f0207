// Registration of the shooter behaviours (space shooter and gallery shooter).
#pragma once

void RegisterShooterTypes();
