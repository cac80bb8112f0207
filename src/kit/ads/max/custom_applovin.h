// CustomAppLovin: the AppLovin MAX network adapter on the manager's object "MobieAdsScripts" — interstitials,
// rewarded videos, app-open ads and one banner unit over the MAX SDK, retries with the long back-off, and the
// SDK's consent and do-not-sell flags. No native ads and no MRECs.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ads/ad_network_common.h"
#include "platform/ads/max/max_sdk.h"

namespace ZetToolKit {

class Advertisements;

class CustomAppLovin : public AdNetworkAdapter {
public:
    CustomAppLovin();

    // MAX's own state; what both networks keep (ids, callbacks, retry delays...) is in AdNetworkAdapter.
    /// The stored UserConsent values (Unset / Accept / Deny).
    int consent = 0, ccpaConsent = 0;
    std::string mrecId;
    int retryNumberInterstitial = 0, retryNumberRewarded = 0, retryNumberAppOpen = 0;
    bool rewardedVideoCompleted = false, isCalledCreateBanner = false, isMrecLoaded = false;
    /// A destroyed banner unit is not created again in this run.
    bool bannerDestroyed = false;
    AdLoadFailedData appOpenErrorLoadFailed;

    // ---- ICustomAds (the parts both networks answer alike are in AdNetworkAdapter) ----
    void InitializeAds(int consent, int ccpaConsent, const std::vector<PlatformSettings>* platformSettings) override;
    void LoadNativeAd() override {}
    bool IsNativeAdAvailable() override { return false; }
    void NativeAdRegisterSceneObject(engine::SceneObject*) override {}
    void NativeAdRegisterSceneObject(NativeAdComponentType, engine::SceneObject*) override {}
    std::optional<NativeAdData> GetNativeAdData() override { return std::nullopt; }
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
    void ForceReloadBanner() override {}
    void DestroyBanner() override;
    void UpdateConsent(int consent, int ccpaConsent) override;
    bool HasBuiltInConsentWindow() override { return false; }
    /// Not supported: logs (debug) and calls back at once, so a caller that asked anyway is not left waiting.
    void ShowBuiltInConsentWindow(std::function<void()> consentPopupClosed) override;
    float BannerHeight() override { return 0; }
    SupportedAdvertisers SupportedAdvertiser() override { return SupportedAdvertisers::AppLovin; }
    std::vector<AdFormatStatus> FormatStatus() override;

    // ---- beyond the contract ----
    /// The stored key "UserConsent" / "CcpaConsent" exists.
    bool GDPRConsentWasSet();
    bool CCPAConsentWasSet();
    /// The stored value, or Unset.
    UserConsent GetGDPRConsent();
    UserConsent GetCCPAConsent();
    /// Stores Accept or Deny under "UserConsent" and tells the SDK whether the user consents.
    void SetGDPRConsent(bool accept);
    /// Stores Accept or Deny under "CcpaConsent"; the SDK's do-not-sell flag is set when not accepted.
    void SetCCPAConsent(bool accept);
    static UserConsent GetConsent(std::string_view key);
    static bool ConsentWasSet(std::string_view key);
    /// Loads the formats held back for the manual trigger (once per run).
    void ActionLoadAdsManual();

    /// waitAdditionRetryLoadAd + 20 * 2^min(count, 6) seconds.
    float RetryDelay(int count) const override;

    // ---- component ----
    void Update() override;
    void OnApplicationFocus(bool focus) override;

private:
    void SdkInitialized(const platform::max::SdkConfiguration& config);

    void RegisterInterstitial();
    void RegisterRewarded();
    void RegisterAppOpen();
    void RegisterBanner();
    void RegisterMrec();
    bool registered_[7] = {};

    void LoadInterstitial();
    void LoadRewardedVideo();
    void LoadAppOpen();
    void LoadBanner(BannerPosition position);
    void LoadFormat(SupportedAdTypes type) override;

    void OnInterstitialLoaded(const platform::max::AdInfo& info);
    void OnInterstitialLoadFailed(const platform::max::ErrorInfo& error);
    void OnInterstitialDisplayed(const platform::max::AdInfo& info);
    void OnInterstitialDisplayFailed(const platform::max::ErrorInfo& error, const platform::max::AdInfo& info);
    void OnInterstitialHidden(const platform::max::AdInfo& info);
    void OnRewardedLoaded(const platform::max::AdInfo& info);
    void OnRewardedLoadFailed(const platform::max::ErrorInfo& error);
    void OnRewardedDisplayed(const platform::max::AdInfo& info);
    void OnRewardedDisplayFailed(const platform::max::ErrorInfo& error, const platform::max::AdInfo& info);
    void OnRewardedHidden(const platform::max::AdInfo& info);
    void OnRewardedReceived(const platform::max::AdInfo& info);
    void OnAppOpenLoaded(const platform::max::AdInfo& info);
    void OnAppOpenLoadFailed(const platform::max::ErrorInfo& error);
    void OnAppOpenDisplayed(const platform::max::AdInfo& info);
    void OnAppOpenDisplayFailed(const platform::max::ErrorInfo& error, const platform::max::AdInfo& info);
    void OnAppOpenHidden(const platform::max::AdInfo& info);
    void OnRevenuePaid(SupportedAdTypes type, const platform::max::AdInfo& info);
    void OnBannerLoaded(const platform::max::AdInfo& info);
    void OnBannerLoadFailed(const platform::max::ErrorInfo& error);
    void OnBannerClicked(const platform::max::AdInfo& info);

    /// The banner position's name as the notices carry it ("Top" / "Bottom").
    std::string PositionName() const;

    bool bannerLoaded_ = false;
};

/// The revenue record of one MAX revenue notice: the dollars as reported, their millionths, "USD".
AdPaidData MaxPaidData(const platform::max::AdInfo& info);

}  // namespace ZetToolKit
