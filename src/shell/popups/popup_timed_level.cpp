#include "shell/popups/popup_timed_level.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "shell/popups/animation_popup.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/ui/ad_places.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

void PopupSpecialLevel::Awake() { instance = this; }

void PopupSpecialLevel::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

std::string PopupSpecialLevel::LevelText(int n) { return n < 100 ? "0" + std::to_string(n) : std::to_string(n); }

void PopupSpecialLevel::OnEnable() {
    int n = UserData::SelectedLevel();
    if (txtLevel) txtLevel->SetText(LevelText(n));
    LevelController* lc = LevelController::instance.get();
    if (imgPreview && lc && n >= 1 && n <= lc->LevelCount()) imgPreview->SetSprite(lc->GetSpriteLevel(n));
    if (lc) lc->IsCanPlay = false;
    if (LevelTimer::instance && LevelTimer::instance->gameObject()->activeInHierarchy())
        LevelTimer::instance->StopView();
}

void PopupSpecialLevel::OnPlayTapped() {
    Ref<PopupSpecialLevel> self = this;
    ShellAds::ShowRewardedVideo(AdPlaces::SpecialOffer(UserData::SelectedLevel()), [self] {
        if (auto* lc = LevelController::instance.get()) lc->IsSkipToSpecialLevel = false;
        if (self) self->Hide();
        if (UIController::instance) UIController::instance->OnSpecialPlayTapped();
        if (self) self->showSpecialPopup = false;
        if (auto* lc = LevelController::instance.get()) lc->IsCanPlay = true;
    });
}

void PopupSpecialLevel::OnCloseTapped() {
    LevelController* lc = LevelController::instance.get();
    if (lc) {
        lc->IsSkipToSpecialLevel = false;
        lc->IsCanPlay = true;
    }
    int count = lc ? lc->LevelCount() : 0;
    int n = UserData::SelectedLevel();
    bool wasWayToNext = showSpecialPopup;
    showSpecialPopup = false;
    Hide();
    if (n >= count) {
        // The special level is the last one: there is nothing to pass on to, so the player goes home.
        if (wasWayToNext && UIController::instance) UIController::instance->OnMenuTapped();
        return;
    }
    UserData::SelectedLevel(n + 1);
    if (wasWayToNext && lc) {
        // The next level is entered like any other: the result popup gives way to the in-game one.
        if (UIController::instance) UIController::instance->ShowPopupInGame();
        lc->LoadToNextLevel();
    }
}

void PopupSpecialLevel::OnRefuse() { UserData::SelectedLevel(UserData::SelectedLevel() + 1); }

void PopupSpecialLevel::Hide() {
    if (auto* anim = GetComponent<AnimationPopup>(); anim && gameObject()->activeInHierarchy())
        anim->OnHide();
    else
        gameObject()->SetActive(false);
}
