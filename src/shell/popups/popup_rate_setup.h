// Installs the rate-the-game popup into the shell: the kit's rate service shows it through the game's templates
// and reaches the level state, the ad policy and the click sound through the popup's hooks.
#pragma once

/// Sets RateGameManager::popupLoader and PopupRateExample::hooks. Idempotent; called once at start-up.
void InstallRatePopup();
