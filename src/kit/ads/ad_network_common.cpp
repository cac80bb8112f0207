// AdNetworkAdapter: the notices, retry bookkeeping and reload steps both network adapters run the same way.
#include "kit/ads/ad_network_common.h"

#include <utility>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/util/log.h"
#include "kit/ads/ad_unit.h"
#include "kit/ads/advertisements.h"
#include "kit/services/zet_common.h"

namespace ZetToolKit {

namespace {

float RealNow() { return engine::Time::unscaledTime; }

int64_t MillisSince(float stamp) {
    if (stamp < 0) return 0;
    return static_cast<int64_t>((RealNow() - stamp) * 1000.0f);
}

int FormatIndex(SupportedAdTypes t) { return static_cast<int>(t); }

}  // namespace

Advertisements* AdNetworkAdapter::Manager() const { return Advertisements::instance.get(); }

bool AdNetworkAdapter::HasInternet() const { return ZetCommon::IsInternetAvailability(); }

void AdNetworkAdapter::DebugLog(std::string_view msg) const {
    if (debug) engine::Log::Info("{}", msg);
}

bool AdNetworkAdapter::IsHeldBack(SupportedAdTypes type) const {
    Advertisements* m = Manager();
    return m && m->IsHeldBackForManualLoad(type);
}

Advertisements* AdNetworkAdapter::TakeManagerSettings() {
    Advertisements* m = Manager();
    if (m) {
        debug = m->debug;
        maxRetryCount = m->maxRetryLoadAd;
        waitAdditionRetryLoadAd = m->waitAdditionRetryLoadAd;
    }
    return m;
}

void AdNetworkAdapter::TakeUnitIds(const AdUnitIds& ids) {
    bannerId = ids.bannerId;
    interstitialId = ids.interstitialId;
    rewardedVideoId = ids.rewardedId;
    appOpenId = ids.appOpenId;
    directedForChildren = ids.directedForChildren;
}

AdEventData AdNetworkAdapter::Notice(const std::string& adUnit, const std::string& adSource,
                                     std::string_view action) const {
    AdEventData d;
    d.AdPlatForm = platform_;
    d.AdUnitName = adUnit;
    d.AdSource = adSource;
    d.AdAction = std::string(action);
    return d;
}

AdEventData AdNetworkAdapter::FailureNotice(const std::string& adUnit, const std::string& adSource,
                                            std::string_view action, std::string_view errorMessage) const {
    AdEventData d = Notice(adUnit, adSource, action);
    d.AdErrorMessage = Advertisements::ConvertErrorMessage(errorMessage);
    return d;
}

AdEventData AdNetworkAdapter::OpenedNotice(const std::string& adUnit, const std::string& adSource,
                                           float& lastShow) const {
    AdEventData d = Notice(adUnit, adSource, "open");
    d.AdDistance = MillisSince(lastShow);
    lastShow = RealNow();
    return d;
}

AdEventData AdNetworkAdapter::ClosedNotice(const std::string& adUnit, const std::string& adSource,
                                           float& lastShow) const {
    AdEventData d = Notice(adUnit, adSource, "closed");
    d.AdDuration = MillisSince(lastShow);
    lastShow = RealNow();
    return d;
}

AdEventData AdNetworkAdapter::PaidNotice(const std::string& adUnit, const std::string& adSource, double value) const {
    AdEventData d = Notice(adUnit, adSource, "paid");
    d.AdPaidValue = value;
    return d;
}

void AdNetworkAdapter::CallInterstitialClosed() {
    if (auto cb = std::exchange(OnInterstitialClosed, nullptr)) cb();
    if (auto cb = std::exchange(OnInterstitialClosedWithAdvertiser, nullptr)) cb(platform_);
}

void AdNetworkAdapter::CallRewardedComplete(bool earned) {
    if (auto cb = std::exchange(OnCompleteMethod, nullptr)) cb(earned);
    if (auto cb = std::exchange(OnCompleteMethodWithAdvertiser, nullptr)) cb(earned, platform_);
}

bool AdNetworkAdapter::CountRetry(int& count, float& reloadTime, std::string_view logPrefix) {
    if (count >= maxRetryCount) return false;
    ++count;
    DebugLog(std::string(logPrefix) + " " + std::to_string(count));
    reloadTime = RetryDelay(count);
    return true;
}

engine::Routine AdNetworkAdapter::ScheduledLoad(SupportedAdTypes type, float delay) {
    co_await engine::WaitForSecondsRealtime(delay);
    nextLoadAt_[FormatIndex(type)].reset();
    LoadFormat(type);
}

void AdNetworkAdapter::ScheduleLoad(SupportedAdTypes type, float delay) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    nextLoadAt_[FormatIndex(type)] = RealNow() + delay;
    StartRoutine(ScheduledLoad(type, delay));
}

void AdNetworkAdapter::LoadWaitingFormats() {
    if (std::exchange(isLockReloadInter, false) && !IsInterstitialAvailable())
        LoadFormat(SupportedAdTypes::Interstitial);
    if (std::exchange(isLockReloadReward, false) && !IsRewardVideoAvailable()) LoadFormat(SupportedAdTypes::Rewarded);
    if (std::exchange(isLockReloadAppOpen, false) && !IsAppOpenAvailable()) LoadFormat(SupportedAdTypes::AppOpen);
}

void AdNetworkAdapter::ReloadSpentFormats(int interstitialRetries, int rewardedRetries, int appOpenRetries) {
    if (!interstitialId.empty() && !IsInterstitialAvailable() && interstitialRetries == maxRetryCount)
        LoadFormat(SupportedAdTypes::Interstitial);
    if (!rewardedVideoId.empty() && !IsRewardVideoAvailable() && rewardedRetries == maxRetryCount)
        LoadFormat(SupportedAdTypes::Rewarded);
    if (!appOpenId.empty() && !IsAppOpenAvailable() && appOpenRetries == maxRetryCount)
        LoadFormat(SupportedAdTypes::AppOpen);
}

AdFormatStatus AdNetworkAdapter::FormatRow(SupportedAdTypes type, const std::string& unit, bool loaded, int retryCount,
                                           bool waitingForInternet) const {
    AdFormatStatus s;
    s.adType = type;
    s.adUnitId = unit;
    s.loaded = loaded;
    s.loading = loading_[FormatIndex(type)];
    s.retryCount = retryCount;
    s.nextRetryTime = nextLoadAt_[FormatIndex(type)];
    s.waitingForInternet = waitingForInternet;
    return s;
}

void AdNetworkAdapter::OnDestroy() { *alive_ = false; }

}  // namespace ZetToolKit
