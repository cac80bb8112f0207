// CustomAppLovin: loads, shows, retries and reports AppLovin MAX's formats for the ad manager. MAX delivers its
// notifications on the main loop, so every handler acts at once (no next-frame flags as on AdMob).
#include "kit/ads/max/custom_applovin.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/util/prefs.h"
#include "kit/ads/ad_unit.h"
#include "kit/ads/advertisements.h"
#include "kit/services/zet_common.h"
#include "platform/android/android_services.h"

namespace ZetToolKit {

namespace {

namespace max = platform::max;
using max::MaxSdk::IsAppOpenAdReady;
using max::MaxSdk::IsInterstitialReady;
using max::MaxSdk::IsRewardedAdReady;

constexpr const char* kAppLovin = "AppLovin";
constexpr const char* kUserConsentKey = "UserConsent";
constexpr const char* kCcpaConsentKey = "CcpaConsent";
constexpr const char* kBannerPlacement = "MY_BANNER_PLACEMENT";

int FormatIndex(SupportedAdTypes t) { return static_cast<int>(t); }

AdLoadFailedData FailureRecord(const max::ErrorInfo& error) {
    AdLoadFailedData d;
    d.ErrorDomain = kAppLovin;
    d.ErrorCode = std::to_string(static_cast<int>(error.Code));
    d.ErrorMessage = Advertisements::ConvertErrorMessage(error.Message);
    d.ErrorResponse = error.ToString();
    return d;
}

const char* Code(const max::ErrorInfo& error) { return max::ErrorCodeName(error.Code); }

}  // namespace

AdPaidData MaxPaidData(const max::AdInfo& info) {
    AdPaidData d;
    d.DefaultValue = info.Revenue;
    d.Value = info.Revenue;
    d.MicroValue = info.Revenue * 1000000.0;
    d.Precision = info.RevenuePrecision;
    d.AdUnit = info.AdUnitIdentifier;
    d.Mediation = info.NetworkName;
    d.CurrencyCode = "USD";
    return d;
}

// ---------------------------------------------------------------- helpers

CustomAppLovin::CustomAppLovin() : AdNetworkAdapter(kAppLovin) {}

float CustomAppLovin::RetryDelay(int count) const {
    return waitAdditionRetryLoadAd + 20.0f * static_cast<float>(std::pow(2.0, std::min(count, 6)));
}

void CustomAppLovin::LoadFormat(SupportedAdTypes type) {
    switch (type) {
        case SupportedAdTypes::Interstitial:
            LoadInterstitial();
            break;
        case SupportedAdTypes::Rewarded:
            LoadRewardedVideo();
            break;
        case SupportedAdTypes::AppOpen:
            LoadAppOpen();
            break;
        default:
            break;
    }
}

std::string CustomAppLovin::PositionName() const {
    Advertisements* m = Manager();
    return EnumUtils::ToString(m ? m->adsBannerPosition : BannerPosition::Bottom);
}

// ---------------------------------------------------------------- start

void CustomAppLovin::InitializeAds(int consentValue, int ccpaConsentValue,
                                   const std::vector<PlatformSettings>* platformSettings) {
    consent = consentValue;
    ccpaConsent = ccpaConsentValue;
    Advertisements* m = TakeManagerSettings();
    if (initialized) return;
    if (debug) max::MaxSdk::SetVerboseLogging(true);

    AdUnitIds ids = ResolveAdUnitIds(SupportedAdvertisers::AppLovin, platformSettings, AdsRemoteConfig());
    TakeUnitIds(ids);
    mrecId = ids.mrecId;
    max::MaxSdkCallbacks::OnSdkInitializedEvent().Add(
        Alive<const max::SdkConfiguration&>([this](const max::SdkConfiguration& c) { SdkInitialized(c); }));

    max::MaxSdk::SetTestDeviceAdvertisingIdentifiers(
        TestDeviceIds(m && m->enableTestAllDevices, platform::Android::Instance().AndroidId()));
    max::MaxSdk::InitializeSdk();
    if (m && m->enableAppLovinMediationsDebug) max::MaxSdk::SetCreativeDebuggerEnabled(true);

    if (debug) {
        DebugLog(name() + " Start Initialization");
        DebugLog("Applovin Banner ID: " + bannerId);
        DebugLog("Applovin Rewarded Video ID: " + rewardedVideoId);
        DebugLog("Applovin App Open ID: " + appOpenId);
    }
    initialized = true;
}

void CustomAppLovin::SdkInitialized(const max::SdkConfiguration&) {
    Advertisements* m = Manager();
    if (debug) {
        DebugLog(name() + " Init Complete");
        if (m && m->enableAppLovinMediationsDebug) max::MaxSdk::ShowMediationDebugger();
    }
    max::MaxSdk::SetHasUserConsent(consent != static_cast<int>(UserConsent::Deny));
    max::MaxSdk::SetIsAgeRestrictedUser(directedForChildren);
    max::MaxSdk::SetDoNotSell(ccpaConsent == static_cast<int>(UserConsent::Deny));
    if (m) m->ActionLoadAdManual.Add(Alive<>([this] { ActionLoadAdsManual(); }));

    RegisterBanner();
    if (!appOpenId.empty() && !IsHeldBack(SupportedAdTypes::AppOpen)) {
        RegisterAppOpen();
        LoadAppOpen();
    }
    if (!interstitialId.empty() && !IsHeldBack(SupportedAdTypes::Interstitial)) {
        RegisterInterstitial();
        LoadInterstitial();
    }
    if (!rewardedVideoId.empty() && !IsHeldBack(SupportedAdTypes::Rewarded)) {
        RegisterRewarded();
        LoadRewardedVideo();
    }
    if (!mrecId.empty() && !IsHeldBack(SupportedAdTypes::MREC)) RegisterMrec();
}

void CustomAppLovin::ActionLoadAdsManual() {
    if (isCallActionLoadAds) return;
    isCallActionLoadAds = true;
    Advertisements* m = Manager();
    if (!m || m->loadAdsType != LoadAdsType::Manual) return;
    if (!mrecId.empty() && m->mrecLoadManual) RegisterMrec();
    if (!appOpenId.empty() && m->appOpenLoadManual) {
        RegisterAppOpen();
        LoadAppOpen();
    }
    if (!interstitialId.empty() && m->interLoadManual) {
        RegisterInterstitial();
        LoadInterstitial();
    }
    if (!rewardedVideoId.empty() && m->rewardLoadManual) {
        RegisterRewarded();
        LoadRewardedVideo();
    }
}

// ---------------------------------------------------------------- registration

void CustomAppLovin::RegisterInterstitial() {
    if (std::exchange(registered_[FormatIndex(SupportedAdTypes::Interstitial)], true)) return;
    using S = const std::string&;
    using I = const max::AdInfo&;
    using E = const max::ErrorInfo&;
    auto& cb = max::MaxSdkCallbacks::Interstitial();
    cb.OnAdLoadedEvent += Alive<S, I>([this](S, I info) { OnInterstitialLoaded(info); });
    cb.OnAdLoadFailedEvent += Alive<S, E>([this](S, E e) { OnInterstitialLoadFailed(e); });
    cb.OnAdDisplayedEvent += Alive<S, I>([this](S, I info) { OnInterstitialDisplayed(info); });
    cb.OnAdDisplayFailedEvent += Alive<S, E, I>([this](S, E e, I info) { OnInterstitialDisplayFailed(e, info); });
    cb.OnAdHiddenEvent += Alive<S, I>([this](S, I info) { OnInterstitialHidden(info); });
    cb.OnAdClickedEvent += Alive<S, I>([this](S, I) {
        if (Advertisements* m = Manager())
            m->HandleInterstitialClicked(Notice(interstitialId, adSourceNameInterstitial, "clicked"));
    });
    cb.OnAdRevenuePaidEvent += Alive<S, I>([this](S, I info) { OnRevenuePaid(SupportedAdTypes::Interstitial, info); });
}

void CustomAppLovin::RegisterRewarded() {
    if (std::exchange(registered_[FormatIndex(SupportedAdTypes::Rewarded)], true)) return;
    using S = const std::string&;
    using I = const max::AdInfo&;
    using E = const max::ErrorInfo&;
    using R = const max::Reward&;
    auto& cb = max::MaxSdkCallbacks::Rewarded();
    cb.OnAdLoadedEvent += Alive<S, I>([this](S, I info) { OnRewardedLoaded(info); });
    cb.OnAdLoadFailedEvent += Alive<S, E>([this](S, E e) { OnRewardedLoadFailed(e); });
    cb.OnAdDisplayedEvent += Alive<S, I>([this](S, I info) { OnRewardedDisplayed(info); });
    cb.OnAdDisplayFailedEvent += Alive<S, E, I>([this](S, E e, I info) { OnRewardedDisplayFailed(e, info); });
    cb.OnAdHiddenEvent += Alive<S, I>([this](S, I info) { OnRewardedHidden(info); });
    cb.OnAdReceivedRewardEvent += Alive<S, R, I>([this](S, R, I info) { OnRewardedReceived(info); });
    cb.OnAdClickedEvent += Alive<S, I>([this](S, I) {
        DebugLog(name() + " rewarded video clicked");
        if (Advertisements* m = Manager())
            m->HandleRewardedClicked(Notice(rewardedVideoId, adSourceNameRewarded, "clicked"));
    });
    cb.OnAdRevenuePaidEvent += Alive<S, I>([this](S, I info) { OnRevenuePaid(SupportedAdTypes::Rewarded, info); });
}

void CustomAppLovin::RegisterAppOpen() {
    if (std::exchange(registered_[FormatIndex(SupportedAdTypes::AppOpen)], true)) return;
    using S = const std::string&;
    using I = const max::AdInfo&;
    using E = const max::ErrorInfo&;
    auto& cb = max::MaxSdkCallbacks::AppOpen();
    cb.OnAdLoadedEvent += Alive<S, I>([this](S, I info) { OnAppOpenLoaded(info); });
    cb.OnAdLoadFailedEvent += Alive<S, E>([this](S, E e) { OnAppOpenLoadFailed(e); });
    cb.OnAdDisplayedEvent += Alive<S, I>([this](S, I info) { OnAppOpenDisplayed(info); });
    cb.OnAdDisplayFailedEvent += Alive<S, E, I>([this](S, E e, I info) { OnAppOpenDisplayFailed(e, info); });
    cb.OnAdHiddenEvent += Alive<S, I>([this](S, I info) { OnAppOpenHidden(info); });
    cb.OnAdClickedEvent += Alive<S, I>([this](S, I) {
        DebugLog(name() + " app open clicked");
        if (Advertisements* m = Manager()) m->HandleAppOpenClicked(Notice(appOpenId, adSourceNameAppOpen, "clicked"));
    });
    cb.OnAdRevenuePaidEvent += Alive<S, I>([this](S, I info) { OnRevenuePaid(SupportedAdTypes::AppOpen, info); });
}

void CustomAppLovin::RegisterBanner() {
    if (std::exchange(registered_[FormatIndex(SupportedAdTypes::Banner)], true)) return;
    using S = const std::string&;
    using I = const max::AdInfo&;
    using E = const max::ErrorInfo&;
    auto& cb = max::MaxSdkCallbacks::Banner();
    cb.OnAdLoadedEvent += Alive<S, I>([this](S, I info) { OnBannerLoaded(info); });
    cb.OnAdLoadFailedEvent += Alive<S, E>([this](S, E e) { OnBannerLoadFailed(e); });
    cb.OnAdClickedEvent += Alive<S, I>([this](S, I info) { OnBannerClicked(info); });
    cb.OnAdRevenuePaidEvent += Alive<S, I>([this](S, I info) { OnRevenuePaid(SupportedAdTypes::Banner, info); });
}

void CustomAppLovin::RegisterMrec() {
    // MRECs are not served by this adapter: the handlers exist so the SDK has listeners, and do nothing.
    if (std::exchange(registered_[FormatIndex(SupportedAdTypes::MREC)], true)) return;
    using S = const std::string&;
    using I = const max::AdInfo&;
    using E = const max::ErrorInfo&;
    auto& cb = max::MaxSdkCallbacks::MRec();
    cb.OnAdLoadedEvent += [](S, I) {};
    cb.OnAdLoadFailedEvent += [](S, E) {};
    cb.OnAdClickedEvent += [](S, I) {};
    cb.OnAdRevenuePaidEvent += [](S, I) {};
}

// ---------------------------------------------------------------- interstitial

void CustomAppLovin::LoadInterstitial() {
    if (interstitialId.empty()) return;
    if (!HasInternet()) {
        retryNumberInterstitial = 0;
        isLockReloadInter = true;
        return;
    }
    Advertisements* m = Manager();
    if (m) m->HandleInterstitialCallLoad(Notice(interstitialId, "", "call_load"));
    DebugLog(name() + " Load Interstitial");
    if (m) m->HandleInterstitialRequest(Notice(interstitialId, "", "request"));
    SetLoading(SupportedAdTypes::Interstitial, true);
    max::MaxSdk::LoadInterstitial(interstitialId);
}

void CustomAppLovin::OnInterstitialLoaded(const max::AdInfo& info) {
    SetLoading(SupportedAdTypes::Interstitial, false);
    DebugLog(name() + " interstitial ad was loaded");
    retryNumberInterstitial = 0;
    adSourceNameInterstitial = info.NetworkName;
    if (Advertisements* m = Manager())
        m->HandleInterstitialLoaded(Notice(interstitialId, adSourceNameInterstitial, "loaded"));
}

void CustomAppLovin::OnInterstitialLoadFailed(const max::ErrorInfo& error) {
    SetLoading(SupportedAdTypes::Interstitial, false);
    if (debug) {
        DebugLog(name() + " interstitial ad failed to load: " + Code(error));
        DebugLog(fmt::format("MAX Interstitial Load Failed, Retry Number [{0}]", retryNumberInterstitial));
    }
    interstitialErrorLoadFailed = FailureRecord(error);
    if (Advertisements* m = Manager())
        m->HandleInterstitialLoadFailed(
            FailureNotice(interstitialId, adSourceNameInterstitial, "load_failed", error.Message));
    if (CountRetry(retryNumberInterstitial, reloadTimeOfInterstitial, "MAX RETRY Interstitial"))
        ScheduleLoad(SupportedAdTypes::Interstitial, reloadTimeOfInterstitial);
}

bool CustomAppLovin::IsInterstitialAvailable() {
    return !interstitialId.empty() && IsInterstitialReady(interstitialId);
}

void CustomAppLovin::ShowInterstitial(std::function<void()> InterstitialClosed) {
    ShowInterstitial(std::move(InterstitialClosed), std::string());
}

void CustomAppLovin::ShowInterstitial(std::function<void()> InterstitialClosed, const std::string& adsPlacement) {
    if (IsInterstitialAvailable()) {
        OnInterstitialClosed = std::move(InterstitialClosed);
        max::MaxSdk::ShowInterstitial(interstitialId, adsPlacement);
    } else if (InterstitialClosed) {
        InterstitialClosed();
    }
}

void CustomAppLovin::ShowInterstitial(std::function<void(const std::string&)> InterstitialClosed) {
    if (IsInterstitialAvailable()) {
        OnInterstitialClosedWithAdvertiser = std::move(InterstitialClosed);
        max::MaxSdk::ShowInterstitial(interstitialId);
    } else if (InterstitialClosed) {
        InterstitialClosed(kAppLovin);
    }
}

void CustomAppLovin::OnInterstitialDisplayed(const max::AdInfo&) {
    DebugLog(name() + " interstitial ad was Show");
    AdEventData d = OpenedNotice(interstitialId, adSourceNameInterstitial, timeShowInterstitial);
    if (Advertisements* m = Manager()) m->HandleInterstitialOpen(d);
}

void CustomAppLovin::OnInterstitialHidden(const max::AdInfo&) {
    DebugLog(name() + " interstitial ad was closed");
    AdEventData d = ClosedNotice(interstitialId, adSourceNameInterstitial, timeShowInterstitial);
    if (Advertisements* m = Manager()) m->HandleInterstitialClosed(d);
    CallInterstitialClosed();
    LoadInterstitial();
}

void CustomAppLovin::OnInterstitialDisplayFailed(const max::ErrorInfo& error, const max::AdInfo& info) {
    DebugLog(name() + " interstitial ad failed to display: " + Code(error));
    if (!info.NetworkName.empty()) adSourceNameInterstitial = info.NetworkName;
    if (Advertisements* m = Manager())
        m->HandleInterstitialShowFailed(
            FailureNotice(interstitialId, adSourceNameInterstitial, "show_failed", error.Message));
    LoadInterstitial();
    CallInterstitialClosed();
}

// ---------------------------------------------------------------- rewarded

void CustomAppLovin::LoadRewardedVideo() {
    if (rewardedVideoId.empty()) return;
    if (!HasInternet()) {
        retryNumberRewarded = 0;
        isLockReloadReward = true;
        return;
    }
    Advertisements* m = Manager();
    if (m) m->HandleRewardedCallLoad(Notice(rewardedVideoId, "", "call_load"));
    DebugLog(name() + " Load Rewarded Video");
    if (m) m->HandleRewardedRequest(Notice(rewardedVideoId, "", "request"));
    SetLoading(SupportedAdTypes::Rewarded, true);
    max::MaxSdk::LoadRewardedAd(rewardedVideoId);
}

void CustomAppLovin::OnRewardedLoaded(const max::AdInfo& info) {
    SetLoading(SupportedAdTypes::Rewarded, false);
    DebugLog(name() + " rewarded video was successfully loaded");
    retryNumberRewarded = 0;
    adSourceNameRewarded = info.NetworkName;
    if (Advertisements* m = Manager()) m->HandleRewardedLoaded(Notice(rewardedVideoId, adSourceNameRewarded, "loaded"));
}

void CustomAppLovin::OnRewardedLoadFailed(const max::ErrorInfo& error) {
    SetLoading(SupportedAdTypes::Rewarded, false);
    if (debug) {
        DebugLog(name() + " rewarded video failed to load " + Code(error) + " " + error.Message);
        DebugLog(fmt::format("MAX Rewarded Video Load Failed, Retry Number [{0}]", retryNumberRewarded));
    }
    rewardedErrorLoadFailed = FailureRecord(error);
    if (Advertisements* m = Manager())
        m->HandleRewardedLoadFailed(FailureNotice(rewardedVideoId, adSourceNameRewarded, "load_failed", error.Message));
    if (CountRetry(retryNumberRewarded, reloadTimeOfRewardVideo, "MAX RETRY Reward Video"))
        ScheduleLoad(SupportedAdTypes::Rewarded, reloadTimeOfRewardVideo);
}

bool CustomAppLovin::IsRewardVideoAvailable() { return !rewardedVideoId.empty() && IsRewardedAdReady(rewardedVideoId); }

void CustomAppLovin::ShowRewardVideo(std::function<void(bool)> CompleteMethod) {
    ShowRewardVideo(std::move(CompleteMethod), std::string());
}

void CustomAppLovin::ShowRewardVideo(std::function<void(bool)> CompleteMethod, const std::string& adsPlacement) {
    if (!IsRewardVideoAvailable()) return;
    rewardedVideoCompleted = false;
    OnCompleteMethod = std::move(CompleteMethod);
    max::MaxSdk::ShowRewardedAd(rewardedVideoId, adsPlacement);
}

void CustomAppLovin::OnRewardedDisplayed(const max::AdInfo&) {
    DebugLog(name() + " rewarded video displayed");
    AdEventData d = OpenedNotice(rewardedVideoId, adSourceNameRewarded, timeShowRewarded);
    if (Advertisements* m = Manager()) m->HandleRewardedOpen(d);
}

void CustomAppLovin::OnRewardedReceived(const max::AdInfo&) {
    DebugLog(name() + " rewarded video was completed");
    rewardedVideoCompleted = true;
    if (Advertisements* m = Manager())
        m->HandleRewardedRecieve(Notice(rewardedVideoId, adSourceNameRewarded, "receive"));
}

void CustomAppLovin::OnRewardedHidden(const max::AdInfo&) {
    CallRewardedComplete(rewardedVideoCompleted);
    DebugLog(name() + " rewarded video was closed");
    AdEventData d = ClosedNotice(rewardedVideoId, adSourceNameRewarded, timeShowRewarded);
    if (Advertisements* m = Manager()) m->HandleRewardedClosed(d);
    LoadRewardedVideo();
}

void CustomAppLovin::OnRewardedDisplayFailed(const max::ErrorInfo& error, const max::AdInfo& info) {
    DebugLog(name() + " rewarded video failed to display " + Code(error) + " " + error.Message);
    if (!info.NetworkName.empty()) adSourceNameRewarded = info.NetworkName;
    if (Advertisements* m = Manager())
        m->HandleRewardShowFailed(FailureNotice(rewardedVideoId, adSourceNameRewarded, "show_failed", error.Message));
    LoadRewardedVideo();
}

// ---------------------------------------------------------------- app-open

void CustomAppLovin::LoadAppOpen() {
    if (appOpenId.empty()) return;
    if (!HasInternet()) {
        retryNumberAppOpen = 0;
        isLockReloadAppOpen = true;
        return;
    }
    Advertisements* m = Manager();
    if (m) m->HandleAppOpenCallLoad(Notice(appOpenId, "", "call_load"));
    if (m) m->HandleAppOpenRequest(Notice(appOpenId, "", "request"));
    SetLoading(SupportedAdTypes::AppOpen, true);
    max::MaxSdk::LoadAppOpenAd(appOpenId);
}

void CustomAppLovin::OnAppOpenLoaded(const max::AdInfo& info) {
    SetLoading(SupportedAdTypes::AppOpen, false);
    DebugLog(name() + " app open was successfully loaded");
    retryNumberAppOpen = 0;
    adSourceNameAppOpen = info.NetworkName;
    if (Advertisements* m = Manager()) m->HandleAppOpenLoaded(Notice(appOpenId, adSourceNameAppOpen, "loaded"));
}

void CustomAppLovin::OnAppOpenLoadFailed(const max::ErrorInfo& error) {
    SetLoading(SupportedAdTypes::AppOpen, false);
    if (debug) {
        DebugLog(name() + " App Open failed to load " + Code(error) + " " + error.Message);
        DebugLog(fmt::format("MAX App Open Load Failed, Retry Number [{0}]", retryNumberAppOpen));
    }
    appOpenErrorLoadFailed = FailureRecord(error);
    if (Advertisements* m = Manager())
        m->HandleAppOpenLoadFailed(FailureNotice(appOpenId, adSourceNameAppOpen, "load_failed", error.Message));
    if (CountRetry(retryNumberAppOpen, reloadTimeOfAppOpen, "MAX RETRY App Open"))
        ScheduleLoad(SupportedAdTypes::AppOpen, reloadTimeOfAppOpen);
}

bool CustomAppLovin::IsAppOpenAvailable() { return !appOpenId.empty() && IsAppOpenAdReady(appOpenId); }

void CustomAppLovin::ShowAppOpenAd() { ShowAppOpenAd(nullptr); }

void CustomAppLovin::ShowAppOpenAd(std::function<void()> AppOpenAdClosed) {
    if (IsAppOpenAvailable()) {
        OnAppOpenAdClosed = std::move(AppOpenAdClosed);
        max::MaxSdk::ShowAppOpenAd(appOpenId);
    } else if (AppOpenAdClosed) {
        AppOpenAdClosed();
    }
}

void CustomAppLovin::OnAppOpenDisplayed(const max::AdInfo&) {
    AdEventData d = OpenedNotice(appOpenId, adSourceNameAppOpen, timeShowAppOpen);
    if (Advertisements* m = Manager()) m->HandleAppOpenOpen(d);
}

void CustomAppLovin::OnAppOpenHidden(const max::AdInfo&) {
    AdEventData d = ClosedNotice(appOpenId, adSourceNameAppOpen, timeShowAppOpen);
    if (Advertisements* m = Manager()) m->HandleAppOpenClosed(d);
    if (auto cb = std::exchange(OnAppOpenAdClosed, nullptr)) cb();
    LoadAppOpen();
}

void CustomAppLovin::OnAppOpenDisplayFailed(const max::ErrorInfo& error, const max::AdInfo& info) {
    if (!info.NetworkName.empty()) adSourceNameAppOpen = info.NetworkName;
    if (Advertisements* m = Manager())
        m->HandleAppOpenShowFailed(FailureNotice(appOpenId, adSourceNameAppOpen, "show_failed", error.Message));
    if (auto cb = std::exchange(OnAppOpenAdClosed, nullptr)) cb();
    LoadAppOpen();
}

// ---------------------------------------------------------------- revenue

void CustomAppLovin::OnRevenuePaid(SupportedAdTypes type, const max::AdInfo& info) {
    Advertisements* m = Manager();
    AdPaidData paid = MaxPaidData(info);
    if (type == SupportedAdTypes::Interstitial || type == SupportedAdTypes::Rewarded) {
        if (debug)
            DebugLog(fmt::format("{} revenue {} countryCode {} networkName {} adUnitIdentifier {} placement {}", name(),
                                 info.Revenue, max::MaxSdk::GetSdkConfiguration().CountryCode, info.NetworkName,
                                 info.AdUnitIdentifier, info.Placement));
    } else if (type == SupportedAdTypes::Banner) {
        DebugLog(name() + " banner ad revenue paid");
    }
    if (!m) return;
    switch (type) {
        case SupportedAdTypes::Interstitial:
            m->HandleInterstitialPaid(PaidNotice(interstitialId, adSourceNameInterstitial, info.Revenue));
            break;
        case SupportedAdTypes::Rewarded:
            m->HandleRewardedPaid(PaidNotice(rewardedVideoId, adSourceNameRewarded, info.Revenue));
            break;
        case SupportedAdTypes::AppOpen:
            m->HandleAppOpenPaid(PaidNotice(appOpenId, adSourceNameAppOpen, info.Revenue));
            break;
        case SupportedAdTypes::Banner: {
            AdEventData d = PaidNotice(bannerId, adSourceNameBanner, info.Revenue);
            d.AdPlacement = PositionName();
            m->HandleBannerPaid(d);
            break;
        }
        default:
            return;
    }
    m->HandlePaidEvent(SupportedAdvertisers::AppLovin, type, paid);
}

// ---------------------------------------------------------------- banner

void CustomAppLovin::ShowBanner(std::function<void(bool)> displayResult) {
    DisplayResult = std::move(displayResult);
    bannerUsed = true;
    Advertisements* m = Manager();
    const bool alreadyCreated = isCalledCreateBanner;
    LoadBanner(m ? m->adsBannerPosition : BannerPosition::Bottom);
    if (bannerId.empty()) return;
    max::MaxSdk::ShowBanner(bannerId);
    // The banner unit is created once and then only shown again: a banner already filled is on screen now, so
    // the manager hears it at once instead of at the unit's next refresh.
    if (alreadyCreated && bannerLoaded_ && !bannerDestroyed && HasInternet())
        if (auto cb = std::exchange(DisplayResult, nullptr)) cb(true);
}

void CustomAppLovin::LoadBanner(BannerPosition position) {
    if (bannerId.empty() || !HasInternet()) return;
    Advertisements* m = Manager();
    const std::string positionName = EnumUtils::ToString(position);
    if (m) {
        AdEventData d = Notice(bannerId, adSourceNameBanner, "load");
        d.AdPlacement = positionName;
        m->HandleBannerCallLoad(d);
    }
    if (isCalledCreateBanner) return;
    isCalledCreateBanner = true;
    SetLoading(SupportedAdTypes::Banner, true);
    max::MaxSdk::CreateBanner(bannerId, position == BannerPosition::Bottom ? max::BannerPosition::BottomCenter
                                                                           : max::BannerPosition::TopCenter);
    if (m && m->adsBannerType == BannerType::Banner) {
        max::MaxSdk::SetBannerExtraParameter(bannerId, "adaptive_banner", "false");
        max::MaxSdk::SetBannerWidth(bannerId, max::MaxSdk::IsTablet() ? 480.0f : 320.0f);
    }
    max::MaxSdk::SetBannerPlacement(bannerId, kBannerPlacement);
    if (m) {
        AdEventData d = Notice(bannerId, adSourceNameBanner, "create");
        d.AdPlacement = positionName;
        m->HandleBannerRequest(d);
    }
    max::MaxSdk::SetBannerBackgroundColor(bannerId, engine::Color(0, 0, 0, 1));
}

void CustomAppLovin::OnBannerLoaded(const max::AdInfo& info) {
    SetLoading(SupportedAdTypes::Banner, false);
    bannerLoaded_ = true;
    DebugLog(name() + " banner ad loaded");
    DebugLog(name() + " banner ad shown");
    if (auto cb = std::exchange(DisplayResult, nullptr)) cb(true);
    adSourceNameBanner = info.NetworkName;
    if (Advertisements* m = Manager()) {
        AdEventData d = Notice(bannerId, adSourceNameBanner, "loaded");
        d.AdPlacement = PositionName();
        m->HandleBannerLoaded(d);
    }
}

void CustomAppLovin::OnBannerLoadFailed(const max::ErrorInfo& error) {
    SetLoading(SupportedAdTypes::Banner, false);
    DebugLog(name() + " banner ad failed to load " + Code(error) + " " + error.Message);
    bannerErrorLoadFailed = FailureRecord(error);
    if (auto cb = std::exchange(DisplayResult, nullptr)) cb(false);
    if (Advertisements* m = Manager()) {
        AdEventData d = FailureNotice(bannerId, adSourceNameBanner, "load_failed", error.Message);
        d.AdPlacement = PositionName();
        m->HandleBannerLoadFailed(d);
    }
}

void CustomAppLovin::OnBannerClicked(const max::AdInfo&) {
    DebugLog(name() + " banner ad clicked");
    if (Advertisements* m = Manager()) {
        AdEventData clicked = Notice(bannerId, adSourceNameBanner, "clicked");
        clicked.AdPlacement = PositionName();
        m->HandleBannerClicked(clicked);
        AdEventData opened = Notice(bannerId, adSourceNameBanner, "opened");
        opened.AdPlacement = PositionName();
        m->HandleBannerOpen(opened);
    }
}

void CustomAppLovin::HideBanner() {
    if (!bannerId.empty()) max::MaxSdk::HideBanner(bannerId);
}

void CustomAppLovin::DestroyBanner() {
    if (bannerId.empty()) return;
    max::MaxSdk::DestroyBanner(bannerId);
    bannerLoaded_ = false;
    // isCalledCreateBanner stays set: the unit is not created again in this run.
    if (isCalledCreateBanner) bannerDestroyed = true;
}

// ---------------------------------------------------------------- consent

bool CustomAppLovin::ConsentWasSet(std::string_view key) { return engine::Prefs::HasKey(key); }

UserConsent CustomAppLovin::GetConsent(std::string_view key) {
    if (!engine::Prefs::HasKey(key)) return UserConsent::Unset;
    int v = engine::Prefs::GetInt(key, 0);
    if (v == static_cast<int>(UserConsent::Accept)) return UserConsent::Accept;
    if (v == static_cast<int>(UserConsent::Deny)) return UserConsent::Deny;
    return UserConsent::Unset;
}

bool CustomAppLovin::GDPRConsentWasSet() { return ConsentWasSet(kUserConsentKey); }
bool CustomAppLovin::CCPAConsentWasSet() { return ConsentWasSet(kCcpaConsentKey); }
UserConsent CustomAppLovin::GetGDPRConsent() { return GetConsent(kUserConsentKey); }
UserConsent CustomAppLovin::GetCCPAConsent() { return GetConsent(kCcpaConsentKey); }

void CustomAppLovin::SetGDPRConsent(bool accept) {
    engine::Prefs::SetInt(kUserConsentKey, static_cast<int>(accept ? UserConsent::Accept : UserConsent::Deny));
    consent = static_cast<int>(accept ? UserConsent::Accept : UserConsent::Deny);
    max::MaxSdk::SetHasUserConsent(accept);
}

void CustomAppLovin::SetCCPAConsent(bool accept) {
    engine::Prefs::SetInt(kCcpaConsentKey, static_cast<int>(accept ? UserConsent::Accept : UserConsent::Deny));
    ccpaConsent = static_cast<int>(accept ? UserConsent::Accept : UserConsent::Deny);
    if (!accept) max::MaxSdk::SetDoNotSell(true);
}

void CustomAppLovin::UpdateConsent(int consentValue, int ccpaConsentValue) {
    consent = consentValue;
    ccpaConsent = ccpaConsentValue;
    max::MaxSdk::SetHasUserConsent(consentValue != static_cast<int>(UserConsent::Deny));
    max::MaxSdk::SetDoNotSell(ccpaConsentValue == static_cast<int>(UserConsent::Deny));
}

void CustomAppLovin::ShowBuiltInConsentWindow(std::function<void()> consentPopupClosed) {
    DebugLog(fmt::format("ShowBuiltInConsentWindow Not supported on {0}", kAppLovin));
    // There is no window to wait for; a caller that asked anyway still hears that it is done.
    if (consentPopupClosed) consentPopupClosed();
}

// ---------------------------------------------------------------- frames and focus

void CustomAppLovin::Update() {
    if (HasInternet()) {
        LoadWaitingFormats();
    } else {
        retryNumberInterstitial = 0;
        retryNumberRewarded = 0;
        retryNumberAppOpen = 0;
    }
}

void CustomAppLovin::OnApplicationFocus(bool focus) {
    if (focus) ReloadSpentFormats(retryNumberInterstitial, retryNumberRewarded, retryNumberAppOpen);
}

std::vector<AdFormatStatus> CustomAppLovin::FormatStatus() {
    return {
        FormatRow(SupportedAdTypes::Banner, bannerId, bannerLoaded_, 0, false),
        FormatRow(SupportedAdTypes::Interstitial, interstitialId, IsInterstitialAvailable(), retryNumberInterstitial,
                  isLockReloadInter),
        FormatRow(SupportedAdTypes::Rewarded, rewardedVideoId, IsRewardVideoAvailable(), retryNumberRewarded,
                  isLockReloadReward),
        FormatRow(SupportedAdTypes::AppOpen, appOpenId, IsAppOpenAvailable(), retryNumberAppOpen, isLockReloadAppOpen)};
}

}  // namespace ZetToolKit
