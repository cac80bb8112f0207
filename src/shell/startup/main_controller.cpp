// MainController: service start, the remote values' hand-over and the deferred ad continuations.
#include "shell/startup/main_controller.h"

#include <SDL2/SDL.h>

#include "engine/core/time.h"
#include "engine/util/log.h"
#include "kit/ads/zor_mobile_ad_implement.h"
#include "kit/services/zet_common.h"
#include "kit/telemetry/zet_firebase.h"
#include "kit/telemetry/zet_remote_config.h"
#include "shell/popups/popup_rate_setup.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/startup/loading_screen_controller.h"

MainController::MainController() = default;
MainController::~MainController() = default;

void MainController::Awake() {
    if (MainController* live = instance.get(); live && live != this) {
        duplicate_ = true;
        engine::SceneObject::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::SceneObject::DontDestroyOnLoad(gameObject());
}

void MainController::OnDestroy() {
    if (duplicate_) return;
    if (ZetToolKit::ZetFirebase* firebase = ZetToolKit::ZetFirebase::instance.get()) {
        firebase->OnFirebaseInitializedEvent.Remove(firebaseInitHandle_);
        firebase->OnRemoteFetchDoneEvent.Remove(fetchDoneHandle_);
    }
    UninstallRatePopup();
    if (instance.get() == this) instance.reset();
}

void MainController::Start() {
    if (duplicate_) return;
    engine::Log::Info("Init Main Controller");
    engine::Time::vSyncCount = 0;
    engine::Time::targetFrameRate = 60;
    // The screen must not dim or lock while the game runs (only meaningful with a real display).
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_DisableScreenSaver();
    // The rate prompt comes at level starts; its popup must be ready before the first one.
    InstallRatePopup();

    ZetToolKit::ZetFirebase::Initialize();
    if (ZetToolKit::ZetFirebase* firebase = ZetToolKit::ZetFirebase::Instance()) {
        engine::Ref<MainController> self(this);
        firebaseInitHandle_ = firebase->OnFirebaseInitializedEvent.Add([self](bool ok) {
            if (self) self->HandleFirebaseInitDone(ok);
        });
        fetchDoneHandle_ = firebase->OnRemoteFetchDoneEvent.Add([self] {
            if (self) self->InitPluginsAfterRemoteFetchDone();
        });
    }
    HandleSomeDebugTools();
}

void MainController::HandleSomeDebugTools() {
    if (_inGameDebugObj) _inGameDebugObj->SetActive(!ZetToolKit::ZetCommonConst::DisableInGameDebug);
}

void MainController::HandleFirebaseInitDone(bool /*isSuccess*/) {}

void MainController::InitPluginsAfterRemoteFetchDone() {
    UseDataConfig();
    InitAds();
}

void MainController::UseDataConfig() {
    ZetToolKit::ZetRemoteConfig* remote = ZetToolKit::ZetRemoteConfig::Instance();
    if (!remote) {
        engine::Log::Warn("MainController: no remote configuration; the stored values stay");
        return;
    }
    UserData::level_config(remote->GetStringCustomConfig("level_config").value_or(""));
    if (LevelController* lc = LevelController::instance.get(); lc && lc->gameData)
        lc->gameData->RemoteConfigData(UserData::level_config());  // a bad text keeps the asset's list (logged)
    UserData::level_start_show_inter(remote->GetIntCustomConfig("level_start_show_inter"));
    UserData::show_special_level(remote->GetBoolCustomConfig("show_special_level"));
    UserData::interval_level_check_internet_from_start(
        remote->GetIntCustomConfig("interval_level_check_internet_from_start"));
    UserData::level_start_check_internet(remote->GetIntCustomConfig("level_start_check_internet"));
}

void MainController::InitAds() {
    adsController = std::make_unique<ZetToolKit::ZorMobileAdImplement>(*this);
    if (LoadingScreenController* loading = LoadingScreenController::instance.get()) loading->LoadGame();
}

engine::Routine MainController::CallBackEventAdsIEnumerator(std::function<void()> callback) {
    co_await engine::EndOfFrame();
    co_await engine::EndOfFrame();
    if (callback) callback();
}

void MainController::CallBackEventAds(std::function<void()> callback) {
    if (!callback) return;
    StartRoutine(CallBackEventAdsIEnumerator(std::move(callback)));
}

void MainController::CallBackInterAds() {
    if (onClosedInter) CallBackEventAds(onClosedInter);
}

void MainController::CallBackRewardAds() {
    if (onClosedReward) CallBackEventAds(onClosedReward);
}

void MainController::CallBackAoAAds() {
    if (onClosedAoa) CallBackEventAds(onClosedAoa);
}
