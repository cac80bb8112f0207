#include "kit/services/api_rate_game.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/input.h"
#include "engine/core/prefab.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/util/log.h"
#include "engine/util/prefs.h"
#include "engine/util/resources.h"
#include "kit/services/localization.h"
#include "kit/telemetry/zet_analytics.h"
#include "kit/telemetry/zet_remote_config.h"
#include "platform/android/android_services.h"

namespace ZetToolKit {

namespace {

template <class T>
void ReadIfPresent(const nlohmann::json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) it->get_to(out);
}

}  // namespace

void from_json(const nlohmann::json& j, DisplayConditions& c) {
    c = DisplayConditions{};
    ReadIfPresent(j, "useSessionsCount", c.useSessionsCount);
    ReadIfPresent(j, "minSessiosnCount", c.minSessiosnCount);
    ReadIfPresent(j, "useLevelCount", c.useLevelCount);
    ReadIfPresent(j, "firstLevelShowRate", c.firstLevelShowRate);
    ReadIfPresent(j, "numberLevelBetweenShowRate", c.numberLevelBetweenShowRate);
    ReadIfPresent(j, "levelShowNativeRateAfterRatedSend", c.levelShowNativeRateAfterRatedSend);
    ReadIfPresent(j, "mainText", c.mainText);
    ReadIfPresent(j, "minStarsToSend", c.minStarsToSend);
    ReadIfPresent(j, "rateType", c.rateType);
}

void to_json(nlohmann::json& j, const DisplayConditions& c) {
    j = {{"useSessionsCount", c.useSessionsCount},
         {"minSessiosnCount", c.minSessiosnCount},
         {"useLevelCount", c.useLevelCount},
         {"firstLevelShowRate", c.firstLevelShowRate},
         {"numberLevelBetweenShowRate", c.numberLevelBetweenShowRate},
         {"levelShowNativeRateAfterRatedSend", c.levelShowNativeRateAfterRatedSend},
         {"mainText", c.mainText},
         {"minStarsToSend", c.minStarsToSend},
         {"rateType", static_cast<int>(c.rateType)}};
}

void from_json(const nlohmann::json& j, RateGameData& d) {
    ReadIfPresent(j, "ratePopupCanvas", d.ratePopupCanvas);
    ReadIfPresent(j, "ratePopup", d.ratePopup);
    ReadIfPresent(j, "displayConditions", d.displayConditions);
}

// ---- manager ----

RateGameManager* RateGameManager::Instance() {
    if (!instance) {
        engine::SceneObject* o = engine::SceneObject::Create("RateGame");
        engine::SceneObject::DontDestroyOnLoad(o);
        instance = o->AddComponent<RateGameManager>();
        engine::Prefs::SetInt(SaveValues::kNrOfSessions, engine::Prefs::GetInt(SaveValues::kNrOfSessions, 0) + 1);
    }
    return instance.get();
}

void RateGameManager::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

const std::optional<RateGameData>& RateGameManager::RateGameSettings() {
    if (!settingsLoaded_) {
        settingsLoaded_ = true;
        if (std::filesystem::exists(engine::Resources::PathOf("settings/RateGameData.json")))
            settings_ = engine::Resources::Load<RateGameData>("RateGameData");
        if (!settings_) engine::Log::Warn("Rate Popup is not setup");
        else LoadRemoteConfigRateOrder();
    }
    return settings_;
}

void RateGameManager::LoadRemoteConfigRateOrder() {
    UpdateSettings(settings_ ? &settings_->displayConditions : nullptr);
    ZetRemoteConfig* remote = ZetRemoteConfig::Instance();
    if (!remote || !remote->RateOrderJson || remote->RateOrderJson->empty()) return;
    try {
        DisplayConditions remoteConditions = nlohmann::json::parse(*remote->RateOrderJson).get<DisplayConditions>();
        UpdateSettings(&remoteConditions);
    } catch (const std::exception& e) {
        // A damaged remote value keeps the shipped conditions.
        engine::Log::Error("RateGame: rate_order is not a valid condition set ({}); keeping the shipped one", e.what());
    }
}

void RateGameManager::UpdateSettings(const DisplayConditions* conditions) {
    displayConditions = DisplayConditions{};
    if (conditions) displayConditions = *conditions;
}

bool RateGameManager::CanShowRate(int level) {
    if (engine::Prefs::GetInt(SaveValues::kIsZetRated, 0) == 1) return false;
    if (!IsSessionCountReached(displayConditions)) return false;
    if (!IsLevelCountReached(displayConditions, level)) return false;
    return true;
}

bool RateGameManager::IsSessionCountReached(const DisplayConditions& conditions) {
    if (!conditions.useSessionsCount) return true;
    return engine::Prefs::GetInt(SaveValues::kNrOfSessions, 0) >= conditions.minSessiosnCount;
}

bool RateGameManager::IsLevelCountReached(const DisplayConditions& conditions, int level) {
    if (!conditions.useLevelCount) return true;
    int last = engine::Prefs::GetInt(SaveValues::kGetLastLevelShowRate, 0);
    if (conditions.firstLevelShowRate <= level && last < conditions.firstLevelShowRate) {
        engine::Prefs::SetInt(SaveValues::kGetLastLevelShowRate, level);
        return true;
    }
    if (last + conditions.numberLevelBetweenShowRate <= level) {
        engine::Prefs::SetInt(SaveValues::kGetLastLevelShowRate, level);
        return true;
    }
    return false;
}

void RateGameManager::ShowRatePopup(PopupClosed closed, int level) {
    if (!RateGameSettings()) return;
    popupClosed = std::move(closed);
    if (CanShowRate(level)) DisplayPopup();
}

void RateGameManager::ShowRatePopupWithCallback(PopupClosedWithParams closed, int level) {
    if (!RateGameSettings()) return;
    popupClosedWithParams = std::move(closed);
    if (CanShowRate(level)) DisplayPopup();
}

void RateGameManager::ForceShowRatePopup(PopupClosed closed) {
    if (!RateGameSettings()) return;
    popupClosed = std::move(closed);
    DisplayPopup();
}

void RateGameManager::ForceShowRatePopupWithCallback(PopupClosedWithParams closed) {
    if (!RateGameSettings()) return;
    engine::Log::Info("FORCE SHOW RATE");
    popupClosedWithParams = std::move(closed);
    DisplayPopup();
}

void RateGameManager::DisplayPopup() {
    if (displayConditions.rateType == RateType::RateNative) {
        engine::Log::Info("SHOW NATIVE RATE");
        ShowNativeRatePopup();
        return;
    }
    engine::Log::Info("SHOW LOCAL RATE");
    if (!popupLoader) {
        engine::Log::Warn("RateGame: no popup loader is installed; the rate popup cannot show");
        return;
    }
    popupLoader(*settings_, displayConditions);
}

int RateGameManager::IncreaseSortingOrder(int oldLayer) { return std::min(oldLayer + 1, 32767); }

engine::SceneObject* RateGameManager::LoadPopup(const std::string& canvas, const std::string& popup) {
    // One popup at a time: a canvas left from an earlier showing (hidden or not) goes, so showings never pile up.
    if (popupCanvas_) engine::SceneObject::Destroy(popupCanvas_.get());
    popupCanvas_.reset();

    bool anyCanvas = false;
    int highest = 0;
    for (engine::Canvas* c : engine::Canvas::allCanvases()) {
        if (!c->isActiveAndEnabled() || c->gameObject()->isPendingDestroy()) continue;
        highest = anyCanvas ? std::max(highest, c->sortingOrder) : c->sortingOrder;
        anyCanvas = true;
    }
    int order = anyCanvas ? IncreaseSortingOrder(highest) : 2;

    engine::SceneObject* canvasObject = engine::InstantiatePrefab(canvas);
    if (!canvasObject) {
        engine::Log::Error("RateGame: the popup canvas template '{}' could not be created", canvas);
        return nullptr;
    }
    popupCanvas_ = canvasObject;
    if (auto* c = canvasObject->GetComponent<engine::Canvas>()) c->sortingOrder = order;
    if (auto* scaler = canvasObject->GetComponent<engine::CanvasScaler>()) {
        engine::Vec2 screen = engine::Input::screenSize();
        scaler->referenceResolution = screen.x <= screen.y ? engine::Vec2{1080, 1920} : engine::Vec2{1920, 1080};
    }
    engine::SceneObject* popupObject = engine::InstantiatePrefab(popup, canvasObject->transform());
    if (!popupObject) engine::Log::Error("RateGame: the popup template '{}' could not be created", popup);
    return popupObject;
}

void RateGameManager::ShowRateNative(int ingameLevel) {
    if (!RateGameSettings()) return;
    if (engine::Prefs::GetInt(SaveValues::kIsZetRated, 0) != 1) return;
    if (engine::Prefs::GetInt(SaveValues::kNativeRated, 0) == 1) return;
    if (displayConditions.rateType != RateType::Both) return;
    if (ingameLevel - engine::Prefs::GetInt(SaveValues::kLevelRated, 0) >=
        displayConditions.levelShowNativeRateAfterRatedSend)
        ShowNativeRatePopup();
}

void RateGameManager::ShowNativeRatePopup() {
    std::shared_ptr<ReviewManager> reviewManager =
        reviewManagerFactory ? reviewManagerFactory() : std::make_unique<DesktopReviewManager>();
    if (!reviewManager) reviewManager = std::make_shared<DesktopReviewManager>();
    OpenReview(std::move(reviewManager));
}

void RateGameManager::OpenReview(std::shared_ptr<ReviewManager> reviewManager) {
    engine::Ref<RateGameManager> self(this);
    reviewManager->RequestReviewFlow([self, reviewManager](std::string error) {
        if (!self) return;
        if (!error.empty()) {
            self->RatePopupWasClosed(RateOptions::NativeFailed, error);
            return;
        }
        reviewManager->LaunchReviewFlow([self, reviewManager](std::string launchError) {
            if (!self) return;
            if (!launchError.empty()) {
                self->RatePopupWasClosed(RateOptions::NativeFailed, launchError);
                return;
            }
            engine::Prefs::SetInt(SaveValues::kNativeRated, 1);
            self->RatePopupWasClosed(RateOptions::NativeSuccess, "");
        });
    });
}

void RateGameManager::OpenUrl() {
    if ((displayConditions.rateType == RateType::RateNative || displayConditions.rateType == RateType::Both) &&
        displayConditions.levelShowNativeRateAfterRatedSend == 0) {
        ShowNativeRatePopup();
        return;
    }
    platform::AndroidServices& android = platform::Android::Instance();
    android.OpenUrl("market://details?id=" + android.PackageName());
}

void RateGameManager::NeverShowPopup() { engine::Prefs::SetInt(SaveValues::kIsZetRated, 1); }

void RateGameManager::RatePopupWasClosed(RateOptions result, const std::string& message) {
    if (popupClosed) {
        PopupClosed closed = std::move(popupClosed);
        popupClosed = nullptr;
        closed();
    }
    if (popupClosedWithParams) {
        if (result == RateOptions::Rated || result == RateOptions::NativeSuccess)
            engine::Prefs::SetInt(SaveValues::kIsZetRated, 1);
        PopupClosedWithParams closed = std::move(popupClosedWithParams);
        popupClosedWithParams = nullptr;
        closed(result, message);
    }
}

// ---- facade ----

void APIRateGame::ShowRatePopup(RateGameManager::PopupClosed popupClosed, int level) {
    RateGameManager::Instance()->ShowRatePopup(std::move(popupClosed), level);
}
void APIRateGame::ShowRatePopupWithCallback(RateGameManager::PopupClosedWithParams popupClosed) {
    RateGameManager::Instance()->ShowRatePopupWithCallback(std::move(popupClosed), 0);
}
void APIRateGame::ForceShowRatePopup(RateGameManager::PopupClosed popupClosed) {
    RateGameManager::Instance()->ForceShowRatePopup(std::move(popupClosed));
}
void APIRateGame::ForceShowRatePopupWithCallback(RateGameManager::PopupClosedWithParams popupClosed) {
    RateGameManager::Instance()->ForceShowRatePopupWithCallback(std::move(popupClosed));
}
void APIRateGame::ShowNativeRatedWithCondition(int level) { RateGameManager::Instance()->ShowRateNative(level); }
bool APIRateGame::CanShowRate(int level) {
    RateGameManager* manager = RateGameManager::Instance();
    // Conditions come with the settings; without them nothing is ever shown.
    if (!manager->RateGameSettings()) return false;
    return manager->CanShowRate(level);
}

// ---- popup ----

std::string PopupRateExample::NotNowPlacement(int level, bool special) {
    return "popup_rate|level_" + std::to_string(level) + "|" + (special ? "Special" : "Normal") + "|close_popup_rate";
}

void PopupRateExample::Awake() {
    engine::Ref<PopupRateExample> self(this);
    if (btnRate) btnRate->onClick.AddListener([self] {
        if (self) self->OnClickRate();
    });
    if (btnClose) btnClose->onClick.AddListener([self] {
        if (self) self->OnClickNotNow();
    });
    for (size_t i = 0; i < listButtons.size(); ++i) {
        if (!listButtons[i]) continue;
        int star = static_cast<int>(i) + 1;
        listButtons[i]->onClick.AddListener([self, star] {
            if (self) self->OnClickStar(star);
        });
    }
    if (hooks.addSoundForButtons) hooks.addSoundForButtons(transform());
}

void PopupRateExample::OnEnable() {
    if (hooks.setShowingPopup) hooks.setShowingPopup(true);
    if (auto* analytics = ZetAnalytics::Instance()) analytics->LogEvent("rate_show", "rate_position", ratePosition);
    if (txtMainText) {
        // The shipped question is asked in the player's language; a question set remotely shows as written.
        std::string text = RateGameManager::Instance()->displayConditions.mainText;
        if (text.empty() || text == DisplayConditions{}.mainText) {
            std::string local = API::GetText(WordIDs::IDRateQuestion);
            if (!local.empty()) text = local;
        }
        txtMainText->SetText(text);
    }
    // A fresh showing starts unrated: no star lit, nothing to send yet.
    ratedStar = 0;
    openUrl = false;
    ShowStars(0);
    if (btnRate) btnRate->SetInteractable(false);
}

void PopupRateExample::ShowStars(int lit) {
    for (size_t i = 0; i < listButtons.size(); ++i) {
        if (!listButtons[i]) continue;
        if (auto* image = listButtons[i]->GetComponent<engine::Image>())
            image->SetSprite(static_cast<int>(i) < lit ? sprtEnable : sprtDisable);
    }
}

void PopupRateExample::OnClickStar(int star) {
    ratedStar = star;
    int minStars = RateGameManager::Instance()->displayConditions.minStarsToSend;
    openUrl = star >= minStars;
    ShowStars(star);
    if (btnRate) btnRate->SetInteractable(true);
}

void PopupRateExample::OnClickRate() {
    if (auto* analytics = ZetAnalytics::Instance())
        analytics->LogEvent("rate_submit", "rate_star", std::to_string(ratedStar));
    if (openUrl) {
        result = RateOptions::Rated;
        Close();
        engine::Prefs::SetInt(SaveValues::kLevelRated, hooks.selectedLevel ? hooks.selectedLevel() : 0);
        engine::Prefs::SetInt(SaveValues::kIsZetRated, 1);
        RateGameManager::Instance()->OpenUrl();
    }
    Hide();
}

void PopupRateExample::OnClickNotNow() {
    int level = hooks.selectedLevel ? hooks.selectedLevel() : 0;
    bool special = hooks.isSpecialLevel && hooks.isSpecialLevel();
    engine::Ref<PopupRateExample> self(this);
    auto closed = [self] {
        if (!self) return;
        if (auto* analytics = ZetAnalytics::Instance())
            analytics->LogEvent("rate_notNow", "rate_position", self->ratePosition);
        self->result = RateOptions::NotNow;
        self->Close();
    };
    if (hooks.showInterstitial) hooks.showInterstitial(NotNowPlacement(level, special), closed);
    else closed();
}

void PopupRateExample::OnClickNever() {
    result = RateOptions::Never;
    Close();
    RateGameManager::Instance()->NeverShowPopup();
}

void PopupRateExample::Close() {
    RateGameManager::Instance()->RatePopupWasClosed(result, "");
    Hide();
}

void PopupRateExample::Hide() {
    gameObject()->SetActive(false);
    if (hooks.setShowingPopup) hooks.setShowingPopup(false);
}

}  // namespace ZetToolKit
