#include "shell/popups/popup_rate_setup.h"

#include "kit/services/api_rate_game.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/ad_places.h"

void InstallRatePopup() {
    using ZetToolKit::PopupRateExample;
    using ZetToolKit::RateGameManager;

    RateGameManager::popupLoader = [](const ZetToolKit::RateGameData& settings, const ZetToolKit::DisplayConditions&) {
        RateGameManager::Instance()->LoadPopup(settings.ratePopupCanvas, settings.ratePopup);
    };

    PopupRateExample::Hooks hooks;
    hooks.selectedLevel = [] { return UserData::SelectedLevel(); };
    hooks.isSpecialLevel = [] { return LevelController::instance && LevelController::instance->IsSpecialLevel(); };
    hooks.setShowingPopup = [](bool showing) {
        if (LevelController* lc = LevelController::instance.get()) {
            lc->IsCanPlay = !showing;
            lc->IsShowingPopup = showing;
        }
    };
    hooks.showInterstitial = [](const std::string& placement, std::function<void()> closed) {
        ShellAds::ShowInterstitial(placement, std::move(closed));
    };
    hooks.addSoundForButtons = [](engine::Transform* popup) {
        if (SoundController::instance) SoundController::instance->AddSoundForButtons(popup);
    };
    PopupRateExample::hooks = std::move(hooks);
}

void UninstallRatePopup() {
    ZetToolKit::RateGameManager::popupLoader = nullptr;
    ZetToolKit::PopupRateExample::hooks = {};
}
