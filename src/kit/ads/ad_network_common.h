// AdNetworkAdapter: what the AdMob and AppLovin adapters have in common — the unit ids, pending callbacks and
// per-format state, the notices they send the manager, the retry back-off and delayed reloads, the reloads that
// wait for internet or focus, and the developer view's rows. Each adapter keeps its SDK calls and log texts.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "kit/ads/ad_event_data.h"
#include "kit/ads/i_custom_ads.h"

namespace ZetToolKit {

class Advertisements;
struct AdUnitIds;

class AdNetworkAdapter : public engine::Component, public ICustomAds {
public:
    int maxRetryCount = 10;
    float waitAdditionRetryLoadAd = 0;

    // Pending callbacks (each runs once and is cleared).
    std::function<void(bool)> OnCompleteMethod;
    std::function<void(bool, const std::string&)> OnCompleteMethodWithAdvertiser;
    std::function<void()> OnInterstitialClosed;
    std::function<void()> OnAppOpenAdClosed;
    std::function<void(const std::string&)> OnInterstitialClosedWithAdvertiser;
    std::function<void(bool)> DisplayResult;

    std::string bannerId, interstitialId, rewardedVideoId, appOpenId;
    std::string adSourceNameInterstitial, adSourceNameRewarded, adSourceNameAppOpen, adSourceNameBanner;
    bool debug = false, initialized = false, bannerUsed = false, directedForChildren = false;
    /// Real-time seconds of the last opening or closing of each format; -1 before the first.
    float timeShowAppOpen = -1, timeShowInterstitial = -1, timeShowRewarded = -1;
    /// The delay of the reload after the last load failure.
    float reloadTimeOfInterstitial = 30, reloadTimeOfRewardVideo = 30, reloadTimeOfAppOpen = 30;
    /// A load was attempted without internet; the every-frame step loads it once internet is back.
    bool isLockReloadInter = false, isLockReloadReward = false, isLockReloadAppOpen = false;
    bool isCallActionLoadAds = false;
    AdLoadFailedData bannerErrorLoadFailed, interstitialErrorLoadFailed, rewardedErrorLoadFailed;

    // ---- ICustomAds: the parts both networks answer alike ----
    bool IsBannerAvailable() override { return true; }
    bool BannerAlreadyUsed() override { return bannerUsed; }
    void ResetBannerUsage() override { bannerUsed = false; }
    bool IsMrecAvailable() override { return false; }
    void ShowMRec() override {}
    void HideMRec() override {}
    void DestroyMrec() override {}
    std::string InterstitialId() override { return interstitialId; }
    std::string RewardedId() override { return rewardedVideoId; }
    std::string AppOpenId() override { return appOpenId; }

    // ---- component ----
    /// Handlers still held by the SDK do nothing from now on.
    void OnDestroy() override;

protected:
    /// `platform`: the network's name in notices and in the callbacks that take the advertiser ("Admob").
    explicit AdNetworkAdapter(std::string platform) : platform_(std::move(platform)) {}

    Advertisements* Manager() const;
    bool HasInternet() const;
    /// With the debug log on.
    void DebugLog(std::string_view msg) const;
    bool IsHeldBack(SupportedAdTypes type) const;
    /// Copies the manager's debug, maxRetryLoadAd and waitAdditionRetryLoadAd; the manager, or null.
    Advertisements* TakeManagerSettings();
    /// The banner, interstitial, rewarded and app-open ids and the child-directed flag.
    void TakeUnitIds(const AdUnitIds& ids);

    AdEventData Notice(const std::string& adUnit, const std::string& adSource, std::string_view action) const;
    /// A notice carrying the error message cut as the manager wants it.
    AdEventData FailureNotice(const std::string& adUnit, const std::string& adSource, std::string_view action,
                              std::string_view errorMessage) const;
    /// The "open" notice with the time since `lastShow`, which becomes now.
    AdEventData OpenedNotice(const std::string& adUnit, const std::string& adSource, float& lastShow) const;
    /// The "closed" notice with the time since `lastShow` (the opening), which becomes now.
    AdEventData ClosedNotice(const std::string& adUnit, const std::string& adSource, float& lastShow) const;
    AdEventData PaidNotice(const std::string& adUnit, const std::string& adSource, double value) const;

    /// Runs and clears both interstitial closing callbacks.
    void CallInterstitialClosed();
    /// Runs and clears both rewarded completion callbacks.
    void CallRewardedComplete(bool earned);

    /// The wait before retry number `count` (seconds).
    virtual float RetryDelay(int count) const = 0;
    /// Counts a retry of a failed load while fewer than maxRetryCount were made: logs "`logPrefix` <count>" (debug)
    /// and sets `reloadTime` to its wait. False once the retries are used up.
    bool CountRetry(int& count, float& reloadTime, std::string_view logPrefix);
    /// Starts a load of that format.
    virtual void LoadFormat(SupportedAdTypes type) = 0;
    /// Loads the format after `delay` seconds of real time (a paused game does not hold loads back).
    void ScheduleLoad(SupportedAdTypes type, float delay);
    /// With internet: the formats whose load waited for it and that are still not available.
    void LoadWaitingFormats();
    /// On regained focus: the formats with no ad whose retries are used up, given their retry counts.
    void ReloadSpentFormats(int interstitialRetries, int rewardedRetries, int appOpenRetries);

    void SetLoading(SupportedAdTypes type, bool loading) { loading_[static_cast<int>(type)] = loading; }
    /// The developer view's row of a format.
    AdFormatStatus FormatRow(SupportedAdTypes type, const std::string& unit, bool loaded, int retryCount,
                             bool waitingForInternet) const;

    /// Wraps a handler so it does nothing once this adapter is gone.
    template <class... Args>
    std::function<void(Args...)> Alive(std::type_identity_t<std::function<void(Args...)>> fn) {
        return [live = LiveCheck(), fn = std::move(fn)](Args... args) {
            if (live()) fn(args...);
        };
    }
    /// True while this adapter lives; for SDK handlers that may outlive it.
    auto LiveCheck() const {
        return [alive = std::weak_ptr<bool>(alive_)] {
            auto a = alive.lock();
            return a && *a;
        };
    }

    const std::string platform_;

private:
    engine::Routine ScheduledLoad(SupportedAdTypes type, float delay);

    // Per SupportedAdTypes value: a load is under way; the real time of the next delayed load (developer view).
    bool loading_[7] = {};
    std::optional<float> nextLoadAt_[7];
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ZetToolKit
