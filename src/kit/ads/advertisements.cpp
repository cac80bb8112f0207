// Advertisements: start-up, consent, the created networks, the notice relay and revenue reports. The show
// operations live in show_rules.cpp.
#include "kit/ads/advertisements.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/core/input.h"
#include "engine/core/prefab.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/util/log.h"
#include "engine/util/prefs.h"
#include "engine/util/web_request.h"
#include "kit/ads/ad_unit.h"
#include "kit/ads/admob/custom_admob.h"
#include "kit/ads/ads_panel.h"
#include "kit/ads/consent_popup.h"
#include "kit/ads/max/custom_applovin.h"
#include "kit/ads/native_ad_panel.h"
#include "kit/ads/rotate_loop.h"
#include "kit/ads/toast_no_video.h"
#include "kit/ads/zet_common_popup_loading.h"
#include "kit/services/zet_common.h"
#include "kit/services/zet_debug_log.h"
#include "kit/telemetry/zet_adjust.h"
#include "kit/telemetry/zet_analytics.h"
#include "kit/telemetry/zet_firebase.h"
#include "kit/telemetry/zet_level_tracking.h"

namespace ZetToolKit {

namespace {

constexpr const char* kUserConsentKey = "UserConsent";
constexpr const char* kCcpaConsentKey = "CcpaConsent";

Advertisements::AdapterFactory DefaultFactory(SupportedAdvertisers advertiser) {
    if (advertiser == SupportedAdvertisers::Admob)
        return [](engine::SceneObject* carrier) -> ICustomAds* { return carrier->AddComponent<CustomAdmob>(); };
    return [](engine::SceneObject* carrier) -> ICustomAds* { return carrier->AddComponent<CustomAppLovin>(); };
}

std::array<Advertisements::AdapterFactory, 2>& Factories() {
    static std::array<Advertisements::AdapterFactory, 2> factories{DefaultFactory(SupportedAdvertisers::Admob),
                                                                   DefaultFactory(SupportedAdvertisers::AppLovin)};
    return factories;
}

/// The running level's play record, when the tracker holds one.
LevelEvent* CurrentLevelPlay() {
    ZetLevelTracking* tracking = ZetLevelTracking::Instance();
    if (!tracking || !tracking->eventLevelPlay) return nullptr;
    return &*tracking->eventLevelPlay;
}

void AddLevelPlay(int32_t LevelEvent::*counter) {
    if (LevelEvent* play = CurrentLevelPlay()) ++(play->*counter);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Creation and statics

Advertisements* Advertisements::Instance() {
    if (!instance) {
        engine::SceneObject* o = engine::SceneObject::Create("MobieAdsScripts");
        engine::SceneObject::DontDestroyOnLoad(o);
        go = o;
        instance = o->AddComponent<Advertisements>();
        initialized = false;
    }
    return instance.get();
}

void Advertisements::SetAdapterFactory(SupportedAdvertisers advertiser, AdapterFactory factory) {
    Factories()[static_cast<size_t>(advertiser)] = std::move(factory);
}

void Advertisements::ResetAdapterFactories() {
    Factories()[0] = DefaultFactory(SupportedAdvertisers::Admob);
    Factories()[1] = DefaultFactory(SupportedAdvertisers::AppLovin);
}

void Advertisements::OnDestroy() {
    if (instance.get() == this) {
        instance.reset();
        go.reset();
        initialized = false;
    }
}

void Advertisements::ResetForTests() {
    if (Advertisements* live = instance.get()) {
        if (engine::SceneObject* o = live->gameObject()) engine::SceneObject::DestroyImmediate(o);
    }
    instance.reset();
    go.reset();
    initialized = false;
}

void Advertisements::LogDebugGameProces(std::string_view logname, std::string_view msg) {
    if (!ZetCommonConst::DisableAllDebugLog) ZetDebugLog::LogDebugGameProces(logname, msg);
}

void Advertisements::DebugLine(std::string_view msg) const {
    if (debug && !ZetCommonConst::DisableAllDebugLog) ZetDebugLog::LogDebug(msg);
}

std::string Advertisements::ConvertErrorMessage(std::string_view errorMessage) {
    if (errorMessage.empty()) return "Value of ErrorMessage is null";
    // Cut at a character boundary: 90 characters, not 90 bytes, so a cut never splits a UTF-8 sequence.
    size_t chars = 0, i = 0;
    while (i < errorMessage.size() && chars < 90) {
        auto lead = static_cast<unsigned char>(errorMessage[i]);
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        i = std::min(errorMessage.size(), i + len);
        ++chars;
    }
    return std::string(errorMessage.substr(0, i));
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up

void Advertisements::Initialize() {
    if (initialized) return;
    engine::Log::Info("======> Start Init Ads");
    ZetCommon::Initialize();
    InstallAdOverlay();
    AddAdsPanel();
    initialized = true;

    LogDebugGameProces("Mobile Ads", "Import Ad Settings");
    ImportAdSettings(*this, AdsRemoteConfig());
    CreateNetworks();
    ConsentStep();
}

void Advertisements::CreateNetworks() {
    if (!adSettings) return;
    for (SupportedAdvertisers network : {SupportedAdvertisers::Admob, SupportedAdvertisers::AppLovin}) {
        auto it = std::find_if(adSettings->advertiserSettings.begin(), adSettings->advertiserSettings.end(),
                               [network](const AdvertiserSettings& s) { return s.advertiser == network; });
        if (it == adSettings->advertiserSettings.end() || !it->useSDK) continue;
        const AdapterFactory& factory = Factories()[static_cast<size_t>(network)];
        ICustomAds* adapter = factory ? factory(gameObject()) : nullptr;
        if (!adapter) continue;
        Advertiser entry;
        entry.useGDPR = it->useGDPR;
        entry.advertiserScript = adapter;
        MediationSettings* mediation = adSettings->GetAdvertiserSettings(network);
        entry.mediationSettings = mediation;
        entry.advertiser = mediation ? mediation->advertiser : network;
        entry.platformSettings = adSettings->GetPlaftormSettings(network);
        allAdvertisers.push_back(entry);
    }
}

void Advertisements::ConsentStep() {
    engine::Ref<Advertisements> self(this);
    auto K = [self] {
        if (self) self->AfterConsent();
    };
    if (engine::Prefs::HasKey(kUserConsentKey) || !ZetCommon::IsInternetAvailability()) {
        LogDebugGameProces("Mobile Ads", "GDPR was consent and auto pass");
        K();
        return;
    }
    for (const Advertiser& entry : allAdvertisers) {
        ICustomAds* adapter = entry.advertiserScript;
        if ((adapter->HasBuiltInConsentWindow() && entry.useGDPR) || entry.advertiser == SupportedAdvertisers::Admob) {
            LogDebugGameProces("Mobile Ads", "Show GDPR");
            isGDPRAvailable = true;
            adapter->ShowBuiltInConsentWindow(K);
            return;
        }
        if (entry.useGDPR && adSettings && !adSettings->consentCanvas.empty() && !adSettings->consentPopup.empty()) {
            LogDebugGameProces("Mobile Ads", "Show GDPR");
            isGDPRAvailable = true;
            OpenKitConsentPopup(K);
            return;
        }
    }
    if (!isGDPRAvailable) K();
}

void Advertisements::OpenKitConsentPopup(std::function<void()> consentPopupClosed) {
    const bool anyCanvas = std::any_of(engine::Canvas::allCanvases().begin(), engine::Canvas::allCanvases().end(),
                                       [](engine::Canvas* c) { return c->isActiveAndEnabled(); });
    const int order = anyCanvas ? std::min(engine::Canvas::HighestSortingOrder() + 1, 32767) : 2;

    engine::SceneObject* canvasObject = engine::InstantiatePrefab(adSettings->consentCanvas);
    engine::Canvas* canvas = canvasObject ? canvasObject->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas) {
        // A broken template must not hold the start-up: the networks start without the kit's popup.
        engine::Log::Error("Advertisements: the consent canvas \"{}\" cannot be created; consent is skipped",
                           adSettings->consentCanvas);
        if (canvasObject) engine::SceneObject::Destroy(canvasObject);
        consentPopupClosed();
        return;
    }
    canvas->sortingOrder = order;
    if (auto* scaler = canvasObject->GetComponent<engine::CanvasScaler>()) {
        engine::Vec2 screen = engine::Input::screenSize();
        scaler->referenceResolution = screen.x > screen.y ? engine::Vec2{1920, 1080} : engine::Vec2{1080, 1920};
    }
    engine::SceneObject* popupObject = engine::InstantiatePrefab(adSettings->consentPopup, canvasObject->transform());
    ConsentPopup* popup = popupObject ? popupObject->GetComponent<ConsentPopup>() : nullptr;
    if (!popup) {
        engine::Log::Error("Advertisements: the consent popup \"{}\" cannot be created; consent is skipped",
                           adSettings->consentPopup);
        engine::SceneObject::Destroy(canvasObject);
        consentPopupClosed();
        return;
    }
    popup->Initialize(adSettings->nativePopupText, std::move(consentPopupClosed));
}

void Advertisements::AfterConsent() {
    if (ZetFirebase* firebase = ZetFirebase::instance.get()) firebase->RequestNotificationPermissionsAndroid13();
    StartRoutine(ContinueInitializationRoutine());
}

engine::Routine Advertisements::ContinueInitializationRoutine() {
    ContinueInitialization();
    co_await engine::NextFrame();
}

void Advertisements::ContinueInitialization() {
    initialized = true;
    LogDebugGameProces("Mobile Ads", "Init Ads");
    const int consent = static_cast<int>(GetUserConsent());
    const int ccpaConsent = static_cast<int>(GetCCPAConsent());
    for (const Advertiser& entry : allAdvertisers)
        entry.advertiserScript->InitializeAds(consent, ccpaConsent, entry.platformSettings);
    UpdateAdvertiserOrder(allAdvertisers, *this, _adOrderJson, AdsRemoteConfig(), debug);
}

// ---------------------------------------------------------------------------------------------------------------
// Consent

UserConsent Advertisements::GetConsent(std::string_view key) {
    if (!engine::Prefs::HasKey(key)) return UserConsent::Unset;
    const int v = engine::Prefs::GetInt(key, 0);
    if (v == static_cast<int>(UserConsent::Accept)) return UserConsent::Accept;
    if (v == static_cast<int>(UserConsent::Deny)) return UserConsent::Deny;
    return UserConsent::Unset;
}

bool Advertisements::ConsentWasSet(std::string_view key) { return engine::Prefs::HasKey(key); }
UserConsent Advertisements::GetUserConsent() const { return GetConsent(kUserConsentKey); }
UserConsent Advertisements::GetCCPAConsent() const { return GetConsent(kCcpaConsentKey); }
bool Advertisements::UserConsentWasSet() const { return ConsentWasSet(kUserConsentKey); }
bool Advertisements::CCPAConsentWasSet() const { return ConsentWasSet(kCcpaConsentKey); }

void Advertisements::SetUserConsent(bool accept) {
    engine::Prefs::SetInt(kUserConsentKey, static_cast<int>(accept ? UserConsent::Accept : UserConsent::Deny));
    if (initialized) UpdateUserConsent();
}

void Advertisements::SetCCPAConsent(bool accept) {
    engine::Prefs::SetInt(kCcpaConsentKey, static_cast<int>(accept ? UserConsent::Accept : UserConsent::Deny));
    if (initialized) UpdateUserConsent();
}

void Advertisements::UpdateUserConsent() {
    const int consent = static_cast<int>(GetUserConsent());
    const int ccpaConsent = static_cast<int>(GetCCPAConsent());
    for (const Advertiser& entry : allAdvertisers) entry.advertiserScript->UpdateConsent(consent, ccpaConsent);
}

// ---------------------------------------------------------------------------------------------------------------
// Connectivity probe, order, platform settings

void Advertisements::CheckInternetAvailability(std::function<void()> completeMethodSuccess,
                                               std::function<void()> completeMethodFail) {
    if (ZetCommonConfig::ProbeAddresses().empty()) {
        if (completeMethodFail) completeMethodFail();
        return;
    }
    engine::WebRequest::Get(ZetCommonConfig::ProbeAddresses().front(), 3.0,
                            [ok = std::move(completeMethodSuccess),
                             fail = std::move(completeMethodFail)](const engine::WebResponse& response) {
                                if (response.result == engine::WebResult::Success) {
                                    if (ok) ok();
                                } else if (fail) {
                                    fail();
                                }
                            });
}

void Advertisements::LoadAdsManual() { ActionLoadAdManual.Invoke(); }

void Advertisements::SetAdOrder(std::string adOrder) { _adOrderJson = std::move(adOrder); }

const PlatformSettings* Advertisements::GetPlatformSettings(SupportedAdvertisers supportedAdvertiser) const {
    for (const Advertiser& entry : allAdvertisers)
        if (entry.advertiser == supportedAdvertiser) return AndroidPlatformSettings(entry.platformSettings);
    return nullptr;
}

void Advertisements::LoadFile() {
    if (!adSettings) return;
    engine::Ref<Advertisements> self(this);
    LoadAdOrderFile(adSettings->externalFileUrl, debug, [self](const AdOrder& order) {
        if (!self) return;
        ApplyAdOrder(order, self->allAdvertisers);
        self->DebugLine("File Config Loaded");
        self->BuildAdvertiserLists(self->allAdvertisers);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Every frame and the app's pause notice

void Advertisements::Update() {
    if (!ZetCommon::IsInternetAvailability()) {
        isLockReloadBanner = true;
    } else if (isLockReloadBanner) {
        isLockReloadBanner = false;
        ShowBanner();
    }
}

void Advertisements::OnApplicationPause(bool paused) {
    if (paused) return;
    if (!disableAutoShowAppOpenWhenAppPause && allowShowAppOpenWhenAppPause && CanShowOpenAd() && IsAppOpenAvailable())
        ShowAppOpenAd("resume|||");
}

// ---------------------------------------------------------------------------------------------------------------
// Overlay

void Advertisements::ShowLoadingOverlay() const {
    InstallAdOverlay();
    ZetCommonCanvas* ui = ZetCommon::UI();
    engine::SceneObject* overlay = ui ? ui->PopupLoading.get() : nullptr;
    if (!overlay) return;
    if (auto* loading = overlay->GetComponent<ZetCommonPopupLoading>())
        loading->ShowLoading(true, 20);
    else
        overlay->SetActive(true);
}

void Advertisements::HideLoadingOverlay() const {
    ZetCommonCanvas* ui = ZetCommon::ui.get();
    engine::SceneObject* overlay = ui ? ui->PopupLoading.get() : nullptr;
    if (!overlay) return;
    if (auto* loading = overlay->GetComponent<ZetCommonPopupLoading>())
        loading->HideLoading();
    else
        overlay->SetActive(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Notice relay

// Banner: no placement.
void Advertisements::HandleBannerCallLoad(AdEventData data) { OnBannerCallLoad.Invoke(data); }
void Advertisements::HandleBannerRequest(AdEventData data) { OnBannerRequest.Invoke(data); }
void Advertisements::HandleBannerLoaded(AdEventData data) {
    AddLevelPlay(&LevelEvent::bannerShow);
    OnBannerLoaded.Invoke(data);
}
void Advertisements::HandleBannerLoadFailed(AdEventData data) { OnBannerLoadFailed.Invoke(data); }
void Advertisements::HandleBannerCallShow(AdEventData data) { OnBannerCallShow.Invoke(data); }
void Advertisements::HandleBannerShow(AdEventData data) { OnBannerShow.Invoke(data); }
void Advertisements::HandleBannerClicked(AdEventData data) { OnBannerClicked.Invoke(data); }
void Advertisements::HandleBannerOpen(AdEventData data) { OnBannerOpen.Invoke(data); }
void Advertisements::HandleBannerPaid(AdEventData /*data*/) {}

// Interstitial.
void Advertisements::HandleInterstitialCallLoad(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    OnInterCallLoad.Invoke(data);
}
void Advertisements::HandleInterstitialRequest(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    OnInterRequest.Invoke(data);
}
void Advertisements::HandleInterstitialLoaded(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    OnInterLoaded.Invoke(data);
}
void Advertisements::HandleInterstitialLoadFailed(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    OnInterLoadFailed.Invoke(data);
}
void Advertisements::HandleInterstitialCallShow(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    OnInterCallShow.Invoke(data);
}
void Advertisements::HandleInterstitialOpen(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    AddLevelPlay(&LevelEvent::interShow);
    if (ZetAnalytics* analytics = ZetAnalytics::Instance()) analytics->CampaignAdInterView();
    OnInterOpen.Invoke(data);
    HideLoadingOverlay();
}
void Advertisements::HandleInterstitialShowFailed(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    BannerBack();
    OnInterShowFailed.Invoke(data);
    OnAdHide.Invoke(SupportedAdTypes::Interstitial);
    HideLoadingOverlay();
}
void Advertisements::HandleInterstitialClosed(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    BannerBack();
    OnInterClosed.Invoke(data);
    OnAdHide.Invoke(SupportedAdTypes::Interstitial);
}
void Advertisements::HandleInterstitialClicked(AdEventData data) {
    data.AdPlacement = positionShowInterstitial;
    OnInterClicked.Invoke(data);
}
void Advertisements::HandleInterstitialPaid(AdEventData data) { data.AdPlacement = positionShowInterstitial; }

// Rewarded.
void Advertisements::HandleRewardedCallLoad(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedCallLoad.Invoke(data);
}
void Advertisements::HandleRewardedRequest(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedRequest.Invoke(data);
}
void Advertisements::HandleRewardedLoaded(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedLoaded.Invoke(data);
}
void Advertisements::HandleRewardedLoadFailed(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedLoadFailed.Invoke(data);
}
void Advertisements::HandleRewardedCallShow(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedCallShow.Invoke(data);
}
void Advertisements::HandleRewardedOpen(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedOpen.Invoke(data);
    HideLoadingOverlay();
}
void Advertisements::HandleRewardShowFailed(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    BannerBack();
    OnRewardedShowFailed.Invoke(data);
    HideLoadingOverlay();
    OnAdHide.Invoke(SupportedAdTypes::Rewarded);
}
void Advertisements::HandleRewardedClicked(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedClicked.Invoke(data);
}
void Advertisements::HandleRewardedClosed(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    AddLevelPlay(&LevelEvent::videoReward);
    if (ZetAnalytics* analytics = ZetAnalytics::Instance()) analytics->CampaignAdVideoView();
    BannerBack();
    OnRewardedClosed.Invoke(data);
    OnAdHide.Invoke(SupportedAdTypes::Rewarded);
}
void Advertisements::HandleRewardedPaid(AdEventData data) { data.AdPlacement = positionShowRewarded; }
void Advertisements::HandleRewardedRecieve(AdEventData data) {
    data.AdPlacement = positionShowRewarded;
    OnRewardedRecieve.Invoke(data);
}

// App-open.
void Advertisements::HandleAppOpenCallLoad(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenCallLoad.Invoke(data);
    HideLoadingOverlay();
}
void Advertisements::HandleAppOpenRequest(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenRequest.Invoke(data);
    HideLoadingOverlay();
}
void Advertisements::HandleAppOpenLoaded(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenLoaded.Invoke(data);
}
void Advertisements::HandleAppOpenLoadFailed(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenLoadFailed.Invoke(data);
}
void Advertisements::HandleAppOpenCallShow(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenCallShow.Invoke(data);
}
void Advertisements::HandleAppOpenOpen(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenOpen.Invoke(data);
    HideLoadingOverlay();
}
void Advertisements::HandleAppOpenShowFailed(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    BannerBack();
    HideLoadingOverlay();
    OnAdHide.Invoke(SupportedAdTypes::AppOpen);
    OnAppOpenShowFailed.Invoke(data);
}
void Advertisements::HandleAppOpenClicked(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    OnAppOpenClicked.Invoke(data);
}
void Advertisements::HandleAppOpenPaid(AdEventData data) { data.AdPlacement = positionShowAppOpen; }
void Advertisements::HandleAppOpenClosed(AdEventData data) {
    data.AdPlacement = positionShowAppOpen;
    AddLevelPlay(&LevelEvent::aoaShow);
    BannerBack();
    OnAppOpenClosed.Invoke(data);
    OnAdHide.Invoke(SupportedAdTypes::AppOpen);
}

// Native.
void Advertisements::HandleNativeCallLoad(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativeCallLoad.Invoke(data);
}
void Advertisements::HandleNativeRequest(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativenRequest.Invoke(data);
}
void Advertisements::HandleNativeLoaded(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativeLoaded.Invoke(data);
}
void Advertisements::HandleNativeOpen(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativeOpen.Invoke(data);
}
void Advertisements::HandleNativeAdLoadFailed(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativeLoadFailed.Invoke(data);
}
void Advertisements::HandleNativeAdCallShow(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativeCallShow.Invoke(data);
}
void Advertisements::HandleNativeClicked(AdEventData data) {
    data.AdPlacement = positionShowNativeAd;
    OnNativeClicked.Invoke(data);
}
void Advertisements::HandNativeShowing() {
    AddLevelPlay(&LevelEvent::nativeShow);
    OnNativeShowing.Invoke();
}

// MREC: no placement.
void Advertisements::HandleMrecCreate(AdEventData data) { OnMrecCreate.Invoke(data); }
void Advertisements::HandleMrecLoad(AdEventData data) { OnMrecLoad.Invoke(data); }
void Advertisements::HandleMrecLoaded(AdEventData data) {
    AddLevelPlay(&LevelEvent::mrecShow);
    OnMrecLoaded.Invoke(data);
}
void Advertisements::HandleMrecLoadFailed(AdEventData data) { OnMrecLoadFailed.Invoke(data); }
void Advertisements::HandleMrecClicked(AdEventData data) { OnMrecClicked.Invoke(data); }
void Advertisements::HandleMrecPaid(AdEventData data) { OnMrecPaid.Invoke(data); }
void Advertisements::HandleMrecOpened(AdEventData data) { OnMrecOpened.Invoke(data); }
void Advertisements::HandleMrecClosed(AdEventData data) { OnMrecClosed.Invoke(data); }

// ---------------------------------------------------------------------------------------------------------------
// Revenue

void Advertisements::HandlePaidEvent(SupportedAdvertisers advertiser, SupportedAdTypes adType,
                                     const AdPaidData& paidData) {
    const std::string network = EnumUtils::ToString(advertiser);
    const std::string type = EnumUtils::ToString(adType);
    OnPaid.Invoke(network, type, paidData);
    if (LevelEvent* play = CurrentLevelPlay()) play->revenueInLevel += paidData.Value;
    if (ZetAnalytics* analytics = ZetAnalytics::Instance())
        analytics->LogAdImpression(network, type, paidData.Mediation, paidData.AdUnit, paidData.Value,
                                   paidData.MicroValue, paidData.CurrencyCode);
    if (ZetAdjust* adjust = ZetAdjust::Instance())
        adjust->LogRevenue(network, paidData.Mediation, type, paidData.Value, paidData.CurrencyCode, paidData.AdUnit);
}

// ---------------------------------------------------------------------------------------------------------------
// Registry

void RegisterAdsTypes() {
    using engine::Registry;
    Registry::Type<ZetCommonPopupLoading>("ZetCommonPopupLoading")
        .Field("IconAds", &ZetCommonPopupLoading::IconAds)
        .Method("HideLoading", &ZetCommonPopupLoading::HideLoading);
    Registry::Type<RotateLoop>("RotateLoop")
        .Field("rectComponent", &RotateLoop::rectComponent)
        .Field("rotateSpeed", &RotateLoop::rotateSpeed);
    Registry::Type<ToastNoVideo>("ToastNoVideo")
        .Field("bg", &ToastNoVideo::bg)
        .Field("text", &ToastNoVideo::text)
        .Field("duration", &ToastNoVideo::duration)
        .Method("StartShow", &ToastNoVideo::StartShow);
    Registry::Type<ConsentPopup>("ConsentPopup")
        .Field("popupText", &ConsentPopup::popupText)
        .Method("Accept", &ConsentPopup::Accept)
        .Method("Reject", &ConsentPopup::Reject)
        .Method("Close", &ConsentPopup::Close);
    Registry::Type<NativeAdPanel>("NativeAdPanel")
        .Field("nativePos", &NativeAdPanel::nativePos)
        .Field("ContainerObj", &NativeAdPanel::ContainerObj)
        .Field("ContentImage", &NativeAdPanel::ContentImage)
        .Field("IconLogoImage", &NativeAdPanel::IconLogoImage)
        .Field("IconAdChoicesImage", &NativeAdPanel::IconAdChoicesImage)
        .Field("HeadLineText", &NativeAdPanel::HeadLineText)
        .Field("CallToActionText", &NativeAdPanel::CallToActionText)
        .Field("AdvertiserText", &NativeAdPanel::AdvertiserText)
        .Field("RatingText", &NativeAdPanel::RatingText)
        .Field("StoreGoogleObj", &NativeAdPanel::StoreGoogleObj)
        .Field("StoreAppleObj", &NativeAdPanel::StoreAppleObj)
        .Field("animator", &NativeAdPanel::animator)
        .Field("ListAnim", &NativeAdPanel::ListAnim)
        .Method("Hide", &NativeAdPanel::Hide)
        .Method("OnShow", &NativeAdPanel::OnShow);
}

}  // namespace ZetToolKit
