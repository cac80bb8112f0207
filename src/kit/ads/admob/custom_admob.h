// CustomAdmob: the AdMob network adapter on the manager's object "MobieAdsScripts" — banners (normal, adaptive,
// collapsible), interstitials, rewarded videos, app-open and native ads over Google Mobile Ads, retries with
// growing waits, and the built-in consent window over Google's User Messaging Platform.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ads/ad_network_common.h"
#include "kit/ads/native_ad_data.h"
#include "platform/ads/admob/google_mobile_ads.h"
#include "platform/ads/ump/user_messaging_platform.h"

namespace ZetToolKit {

class Advertisements;

class CustomAdmob : public AdNetworkAdapter {
public:
    CustomAdmob();

    // AdMob's own state; what both networks keep (ids, callbacks, retry delays...) is in AdNetworkAdapter.
    /// Seconds an app-open ad may wait between its load and its show.
    double APPOPEN_TIMEOUT = 4 * 3600.0;
    float waitWaterfallLoadAd = 0.1f;

    // The SDK objects.
    std::shared_ptr<platform::admob::InterstitialAd> interstitial;
    std::shared_ptr<platform::admob::BannerView> banner;
    std::shared_ptr<platform::admob::RewardedAd> rewardedVideo;
    std::shared_ptr<platform::admob::AppOpenAd> appOpenAd;
    std::shared_ptr<platform::admob::NativeAd> nativeAd;
    std::optional<NativeAdData> currentNativeAd;

    std::string nativeId;
    /// Request extras: "0" or "1", and "true" or "false".
    std::string consent = "0", ccpaConsent = "0", designedForFamilies = "false";
    int currentRetryRewardedVideo = 0, currentRetryInterstitial = 0, currentRetryAppOpen = 0,
        currentRetryNativeAd = 0;
    bool bannerLoaded = false;
    /// AdSandbox::Now() seconds (the device's local clock) after which the held app-open ad is stale.
    double appOpenExpireTime = 0;
    // Reload requests, started by the every-frame step after the format's reload delay.
    bool interstitialFailedToLoad = false, rewardedVideoFailedToLoad = false, appOpenFailedToLoad = false,
         nativeAdFailedToLoad = false;
    bool forceReload = false, isCallLoadCollapsibleBanner = false;
    bool nativeAdReady = false, isNativeAdLoading = false;
    AdPaidData bannerPaidData, interstitialPaidData, rewardedPaidData, appOpenPaidData;
    // Set by SDK handlers (possibly off the main loop), read and cleared by the every-frame step.
    std::atomic<bool> isRewardCloseCallback{false}, isRewardShowCallback{false}, isRewardLoadedCallback{false},
        isRewardEarnCallback{false}, isInterCloseCallback{false}, isInterShowCallback{false},
        isInterLoadedCallback{false}, isBannerShowCallback{false}, isBannerLoadedCallback{false};
    float reloadTimeOfNativeAd = 30;
    /// The native load waits for internet, as the other formats' do.
    bool isLockReloadNatve = false;
    std::shared_ptr<platform::ump::ConsentForm> _consentForm;
    std::function<void()> onConsentPopupClosed;
    float _bannerHeight = 100;
    std::string UUID;
    std::vector<NativeAdComponentType> ListNativeAdComponentTypes;

    // ---- ICustomAds (the parts both networks answer alike are in AdNetworkAdapter) ----
    void InitializeAds(int consent, int ccpaConsent, const std::vector<PlatformSettings>* platformSettings) override;
    void LoadNativeAd() override;
    bool IsNativeAdAvailable() override;
    void NativeAdRegisterSceneObject(engine::SceneObject* obj) override;
    void NativeAdRegisterSceneObject(NativeAdComponentType type, engine::SceneObject* obj) override;
    std::optional<NativeAdData> GetNativeAdData() override;
    bool IsAppOpenAvailable() override;
    void ShowAppOpenAd() override;
    void ShowAppOpenAd(std::function<void()> AppOpenAdClosed) override;
    bool IsRewardVideoAvailable() override;
    void ShowRewardVideo(std::function<void(bool)> CompleteMethod) override;
    void ShowRewardVideo(std::function<void(bool)> CompleteMethod, const std::string& adsPlacement) override;
    bool IsInterstitialAvailable() override;
    void ShowInterstitial(std::function<void()> InterstitialClosed) override;
    void ShowInterstitial(std::function<void()> InterstitialClosed, const std::string& adsPlacement) override;
    void ShowInterstitial(std::function<void(const std::string&)> InterstitialClosed) override;
    void ShowBanner(std::function<void(bool)> DisplayResult) override;
    void HideBanner() override;
    void ForceReloadBanner() override;
    void DestroyBanner() override;
    void UpdateConsent(int consent, int ccpaConsent) override;
    bool HasBuiltInConsentWindow() override { return true; }
    void ShowBuiltInConsentWindow(std::function<void()> consentPopupClosed) override;
    float BannerHeight() override { return _bannerHeight; }
    SupportedAdvertisers SupportedAdvertiser() override { return SupportedAdvertisers::Admob; }
    std::vector<AdFormatStatus> FormatStatus() override;

    // ---- beyond the contract ----
    /// The UMP status is obtained or not required.
    bool GDPRConsentWasSet();
    bool CCPAConsentWasSet();
    bool GetGDPRConsent();
    bool GetCCPAConsent();
    /// AdMob takes consent through its own window; these only log.
    void SetGDPRConsent(bool accept);
    void SetCCPAConsent(bool accept);
    /// Time scale 0 / 1.
    void PauseGame();
    void ResumeGame();
    /// Loads the formats held back for the manual trigger (once per run).
    void ActionLoadAdsManual();

    /// The request extras of a load of that format ("npa", "is_designed_for_families", "rdp"; a banner's
    /// collapsible pair when asked for and allowed). Clears isCallLoadCollapsibleBanner.
    platform::admob::AdRequest CreateRequest(SupportedAdTypes supportedAdTypes);

    // ---- component ----
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnDestroy() override;

private:
    /// Unless the kit-wide DisableAllDebugLog.
    void Log(std::string_view msg) const;
    void InitComplete(const platform::admob::InitializationStatus& status);

    void LoadInterstitial();
    void HandleInterstitialLoaded(std::shared_ptr<platform::admob::InterstitialAd> ad);
    void HandleInterstitialLoadFailed(const platform::admob::LoadAdError& error);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialFailedToShow(const platform::admob::AdError& error);
    void HandleInterstitialPaid(const platform::admob::AdValue& value);

    void LoadRewardedVideo();
    void HandleRewardedLoaded(std::shared_ptr<platform::admob::RewardedAd> ad);
    void HandleRewardedLoadFailed(const platform::admob::LoadAdError& error);
    void HandleRewardedOpened();
    void HandleRewardedClosed();
    void HandleRewardedEarned();
    void HandleRewardedFailedToShow(const platform::admob::AdError& error);
    void HandleRewardedPaid(const platform::admob::AdValue& value);

    void LoadAppOpenAd();
    void HandleAppOpenLoaded(std::shared_ptr<platform::admob::AppOpenAd> ad);
    void HandleAppOpenLoadFailed(const platform::admob::LoadAdError& error);
    void HandleAppOpenOpened();
    void HandleAppOpenClosed();
    void HandleAppOpenFailedToShow(const platform::admob::AdError& error);
    void HandleAppOpenPaid(const platform::admob::AdValue& value);

    void LoadBanner();
    void HandleBannerLoaded();
    void HandleBannerImpression();
    void HandleBannerLoadFailed(const platform::admob::LoadAdError& error);
    void DestroyBannerView();

    void HandleNativeLoaded(std::shared_ptr<platform::admob::NativeAd> ad);
    void HandleNativeLoadFailed(const platform::admob::LoadAdError& error);
    /// The source name the native notices carry: the held native ad's, else "Admob".
    std::string NativeSource() const;

    void LoadConsentForm();
    void ShowConsentForm();
    void FinishConsent(const std::optional<platform::ump::FormError>& error);

    AdPaidData PaidData(const platform::admob::AdValue& value, const std::string& mediation,
                        const std::string& adUnit) const;
    /// waitAdditionRetryLoadAd + 2^min(count, 6).
    float RetryDelay(int count) const override;
    void LoadFormat(SupportedAdTypes type) override;

    std::shared_ptr<platform::admob::AdLoader> adLoader_;
};

}  // namespace ZetToolKit
