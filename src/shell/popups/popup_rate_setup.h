// Installs the rate-the-game popup into the shell: the kit's rate service shows it through the game's templates
// and reaches the level state, the ad policy and the click sound through the popup's hooks.
#pragma once

/// Sets RateGameManager::popupLoader and PopupRateExample::hooks. Idempotent; called once at start-up.
void InstallRatePopup();

/// Clears what InstallRatePopup set (the shell's main controller going away: the app is ending), so a later app
/// in the same process starts without a loader that reaches a game that is gone.
void UninstallRatePopup();
