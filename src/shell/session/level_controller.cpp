// LevelController: catalogue lookups, level navigation and the level tracking payloads.
#include "shell/session/level_controller.h"

#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/util/log.h"
#include "kit/telemetry/zet_analytics.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/popups/fade_controller.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"

using ZetToolKit::LevelTrackingEvent;
using ZetToolKit::LevelTrackingMode;
using ZetToolKit::LevelTrackingResult;

namespace {
std::string Name(LevelTrackingEvent e) { return ZetToolKit::EnumUtils::ToString(e); }
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void LevelController::Awake() {
    // The newest controller wins: a reloaded Loading scene brings its own, with that scene's settings.
    if (LevelController* old = instance.get(); old && old != this) engine::SceneObject::Destroy(old);
    instance = this;
    engine::SceneObject::DontDestroyOnLoad(gameObject());
}

void LevelController::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

int LevelController::LevelCount() const { return gameData ? gameData->Count() : 0; }

std::string LevelController::GetCurrentLevel() {
    const int selected = UserData::SelectedLevel();
    const int count = LevelCount();
    // A stored selection past the end (a remote catalogue shorter than the one the player progressed in) must
    // still lead somewhere: the nearest level of the current catalogue.
    if (count > 0 && (selected < 1 || selected > count)) {
        const int nearest = selected < 1 ? 1 : count;
        engine::Log::Warn("LevelController: level {} is not in the catalogue of {}; playing level {}", selected, count,
                          nearest);
        return LevelID(nearest - 1);
    }
    return LevelID(selected - 1);
}

void LevelController::LoadToNextLevel() {
    std::string scene = GetCurrentLevel();
    auto load = [scene] {
        if (scene.empty() || !engine::SceneManager::LoadScene(scene))
            engine::Log::Error("LevelController: cannot load the level scene '{}'", scene);
    };
    if (FadeController* fade = FadeController::instance.get())
        fade->OnFadeInOut(load);
    else
        load();  // no fade in this run (tests of the session alone): load at once
}

void LevelController::UpdateLevel() {
    int selected = UserData::SelectedLevel();
    if (selected < LevelCount()) {
        UserData::SelectedLevel(selected + 1);
        UserData::SetLevelUnlock(selected + 1, 1);
    }
}

engine::SpriteAsset LevelController::GetSpriteLevel(int level) {
    int index = level - 1;
    if (!gameData || index < 0 || index >= gameData->Count()) return {};
    return gameData->LevelDatas[index].icon;
}

bool LevelController::IsSpecialLevel() {
    // A loader reads the selection in its Start; level behaviours may ask earlier, in their Awake or Start.
    LevelLoader* loader = LevelLoader::instance.get();
    int level = loader && loader->level > 0 ? loader->level : UserData::SelectedLevel();
    return IsSpecialLevel(level - 1);
}

bool LevelController::IsSpecialLevel(int level) { return gameData && gameData->IsSpecialLevel(level); }

bool LevelController::ShowEndGame(int level) { return gameData && gameData->ShowEndGame(level); }

std::string LevelController::LevelID(int level) {
    if (!gameData) {
        engine::Log::Warn("LevelController: no catalogue");
        return {};
    }
    return gameData->LevelID(level);
}

bool LevelController::IsCanCheckInternet() {
    return totalLevelCompletedFromStart >= UserData::interval_level_check_internet_from_start() &&
           UserData::MaxLevelReach() >= UserData::level_start_check_internet();
}

bool LevelController::IsPointerOverUIObject() {
    return engine::UiSystem::IsPointerOverUI(engine::Input::PointerPosition());
}

std::vector<engine::UiRaycastResult> LevelController::GetEventSystemRaycastResults() {
    return engine::UiSystem::RaycastAll(engine::Input::PointerPosition());
}

void LevelController::LogCustomLevelStart(int _levelName, const std::string& level_id, LevelTrackingMode _levelMode,
                                          int /*_resourceAmount*/, int /*_resourceAmountType2*/) {
    ZetToolKit::ZetLevelTracking* tracking = ZetToolKit::ZetLevelTracking::Instance();
    if (!tracking) return;  // services not started (tracking is optional)
    // The resource amounts are not tracked by this game: always -1, whatever the caller passed.
    tracking->LogCustomLevelStart(_levelName, _levelMode, -1, -1, [level_id] {
        ZetToolKit::ZetLevelTracking* t = ZetToolKit::ZetLevelTracking::Instance();
        ZetToolKit::ZetAnalytics* analytics = ZetToolKit::ZetAnalytics::Instance();
        if (!t || !analytics) return;
        ZetToolKit::ZetParams params{
            {Name(LevelTrackingEvent::level_name), t->levelName()},
            {Name(LevelTrackingEvent::level_id), level_id},
            {Name(LevelTrackingEvent::level_mode), t->levelMode()},
            {Name(LevelTrackingEvent::is_first_time), TrueFalse(t->isFirstTimeStart())},
        };
        analytics->LogEvent(Name(LevelTrackingEvent::level_start), params);
    });
}

void LevelController::LogCustomLevelEnd(LevelTrackingResult _result, const std::string& level_id) {
    ZetToolKit::ZetLevelTracking* tracking = ZetToolKit::ZetLevelTracking::Instance();
    if (!tracking) return;
    tracking->LogCustomLevelEnd(_result, [level_id] {
        ZetToolKit::ZetLevelTracking* t = ZetToolKit::ZetLevelTracking::Instance();
        ZetToolKit::ZetAnalytics* analytics = ZetToolKit::ZetAnalytics::Instance();
        if (!t || !analytics) return;
        ZetToolKit::ZetParams params{
            {Name(LevelTrackingEvent::level_name), t->levelName()},
            {Name(LevelTrackingEvent::level_id), level_id},
            {Name(LevelTrackingEvent::level_mode), t->levelMode()},
            {Name(LevelTrackingEvent::result), t->result()},
            {Name(LevelTrackingEvent::is_first_time), TrueFalse(t->isFirstTimeEnd())},
            {Name(LevelTrackingEvent::is_win), t->isWin()},
            {Name(LevelTrackingEvent::play_time), t->playTime()},
            {Name(LevelTrackingEvent::inter_show), t->interShow()},
            {Name(LevelTrackingEvent::video_reward), t->videoReward()},
            {Name(LevelTrackingEvent::banner_show), t->bannerShow()},
            {Name(LevelTrackingEvent::native_show), t->nativeShow()},
            {Name(LevelTrackingEvent::mrec_show), t->mrecShow()},
            {Name(LevelTrackingEvent::aoa_show), t->aoaShow()},
            {Name(LevelTrackingEvent::revenue_in_level), t->revenueInLevel()},
        };
        analytics->LogEvent(Name(LevelTrackingEvent::level_end), params);
    });
}
