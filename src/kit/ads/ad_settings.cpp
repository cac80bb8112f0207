// The asset's JSON form, and the import that turns the asset and the remote values into the manager's working
// values. The import never stops the start-up: a missing asset or a bad remote text is one log line.
#include "kit/ads/ad_settings.h"

#include <filesystem>

#include "engine/util/log.h"
#include "engine/util/resources.h"
#include "kit/services/zet_common.h"
#include "kit/telemetry/zet_firebase.h"
#include "kit/telemetry/zet_remote_config.h"

namespace ZetToolKit {

namespace {
/// Reads a member when present, keeping the default otherwise.
template <class T>
void Opt(const nlohmann::json& j, const char* name, T& out) {
    if (auto it = j.find(name); it != j.end() && !it->is_null()) it->get_to(out);
}
void RequireObject(const nlohmann::json& j, const char* what) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, std::string(what) + " must be an object", &j);
}
}  // namespace

// Records whose JSON members carry their field names: a field list per record gives both directions.
#define PB_READ(name) Opt(j, #name, v.name);
#define PB_WRITE(name) j[#name] = v.name;
#define PB_JSON_WRITER(Type, FIELDS)                 \
    void to_json(nlohmann::json& j, const Type& v) { \
        j = nlohmann::json::object();                \
        FIELDS(PB_WRITE)                             \
    }
#define PB_JSON_RECORD(Type, what, FIELDS)             \
    void from_json(const nlohmann::json& j, Type& v) { \
        RequireObject(j, what);                        \
        FIELDS(PB_READ)                                \
    }                                                  \
    PB_JSON_WRITER(Type, FIELDS)

#define PB_AD_KEY_FIELDS(X) X(banner_id) X(interstitial_id) X(rewarded_id) X(app_open_id) X(native_id) X(mrec_id)
PB_JSON_WRITER(AdKey, PB_AD_KEY_FIELDS)
void from_json(const nlohmann::json& j, AdKey& v) {
    RequireObject(j, "an ad key record");
    // Members the record leaves out read as empty, whatever the key held before.
    v = AdKey{};
    PB_AD_KEY_FIELDS(PB_READ)
}

#define PB_ADVERTISER_ID_FIELDS(X) X(id) X(displayName) X(notRequired)
PB_JSON_RECORD(AdvertiserId, "an advertiser id", PB_ADVERTISER_ID_FIELDS)

#define PB_PLATFORM_FIELDS(X) \
    X(platform)               \
    X(enabled)                \
    X(appId)                  \
    X(idBanner)               \
    X(idInterstitial)         \
    X(idRewarded)             \
    X(idAppOpen)              \
    X(idNative)               \
    X(idMrec)                 \
    X(hasBanner)              \
    X(hasInterstitial)        \
    X(hasRewarded)            \
    X(hasAppOpen)             \
    X(hasNative)              \
    X(hasMrec)                \
    X(directedForChildren)
PB_JSON_RECORD(PlatformSettings, "platform settings", PB_PLATFORM_FIELDS)

#define PB_ADVERTISER_FIELDS(X) \
    X(advertiser)               \
    X(useSDK)                   \
    X(useGDPR)                  \
    X(preprocessorDirective)    \
    X(sdkLink)                  \
    X(platformSettings)
PB_JSON_RECORD(AdvertiserSettings, "advertiser settings", PB_ADVERTISER_FIELDS)

#define PB_AD_TYPE_FIELDS(X) X(adType) X(order)
PB_JSON_RECORD(AdTypeSettings, "ad type settings", PB_AD_TYPE_FIELDS)

#define PB_MEDIATION_FIELDS(X) \
    X(advertiser)              \
    X(advertiserName)          \
    X(bannerSettings)          \
    X(interstitialSettings)    \
    X(rewardedSettings)        \
    X(appOpenSettings)         \
    X(nativeSettings)          \
    X(mrecSettings)
PB_JSON_RECORD(MediationSettings, "mediation settings", PB_MEDIATION_FIELDS)

#define PB_AMAZON_FIELDS(X) \
    X(use_inter_static)     \
    X(sdk_key)              \
    X(banner_tablet_id)     \
    X(banner_mobile_id)     \
    X(inter_static_id)      \
    X(inter_video_id)       \
    X(rewarded_id)
PB_JSON_RECORD(AdAmazon, "Amazon settings", PB_AMAZON_FIELDS)

#define PB_AD_SETTINGS_FIELDS(X)           \
    X(mediationSettings)                   \
    X(advertiserSettings)                  \
    X(consentCanvas)                       \
    X(consentPopup)                        \
    X(enableTestAllDevices)                \
    X(debugMode)                           \
    X(debugLog)                            \
    X(enableATT)                           \
    X(useAdmobNativeAd)                    \
    X(useMrecAd)                           \
    X(useAmazonAd)                         \
    X(nativePopupText)                     \
    X(externalFileUrl)                     \
    X(IntervalAppOpenFromStart)            \
    X(IntervalBetweenAppOpen)              \
    X(IntervalBetweenAppOpenInterstitial)  \
    X(IntervalBetweenAppOpenRewarded)      \
    X(IntervalInterstitialFromStart)       \
    X(IntervalBetweenInterstitial)         \
    X(IntervalBetweenInterstitialRewarded) \
    X(IntervalBetweenInterstitialAppOpen)  \
    X(MaxRetryLoadAd)                      \
    X(WaitAdditionRetryLoadAd)             \
    X(enableLoadingShow)                   \
    X(timeLoadingShow)                     \
    X(disableAutoShowAppOpenWhenAppPause)  \
    X(bannerType)                          \
    X(bannerPosition)                      \
    X(useAdmobCollapsibleBanner)           \
    X(intervalCollapsibleBannerFromStart)  \
    X(hideBannerWhenShowAppOpen)           \
    X(hideBannerWhenShowInterstitial)      \
    X(hideBannerWhenShowRewarded)          \
    X(intervalBetweenCollapsibleBanner)    \
    X(loadAdsType)                         \
    X(appOpenLoadManual)                   \
    X(rewardLoadManual)                    \
    X(interLoadManual)                     \
    X(mrecLoadManual)                      \
    X(nativeLoadManual)                    \
    X(enableAppLovinMediationsDebug)       \
    X(mrecPosition)                        \
    X(adAmazon)

PB_JSON_RECORD(AdSettings, "the ad settings", PB_AD_SETTINGS_FIELDS)

#undef PB_JSON_RECORD
#undef PB_JSON_WRITER
#undef PB_WRITE
#undef PB_READ

MediationSettings* AdSettings::GetAdvertiserSettings(SupportedAdvertisers advertiser) {
    for (auto& m : mediationSettings)
        if (m.advertiser == advertiser) return &m;
    return nullptr;
}

std::vector<PlatformSettings>* AdSettings::GetPlaftormSettings(SupportedAdvertisers advertiser) {
    for (auto& a : advertiserSettings)
        if (a.advertiser == advertiser) return &a.platformSettings;
    engine::Log::Error("AdSettings: no advertiser settings for {}", EnumUtils::ToString(advertiser));
    return nullptr;
}

bool AdWorkingSettings::IsHeldBackForManualLoad(SupportedAdTypes adType) const {
    if (loadAdsType != LoadAdsType::Manual) return false;
    switch (adType) {
        case SupportedAdTypes::AppOpen:
            return appOpenLoadManual;
        case SupportedAdTypes::Rewarded:
            return rewardLoadManual;
        case SupportedAdTypes::Interstitial:
            return interLoadManual;
        case SupportedAdTypes::MREC:
            return mrecLoadManual;
        case SupportedAdTypes::Native:
            return nativeLoadManual;
        default:
            return false;
    }
}

const ZetRemoteConfig* AdsRemoteConfig() { return ZetFirebase::RemoteConfig(); }

namespace {

/// A remote enumeration text: its value, or none with one line naming the key (the working value then stays).
template <class E>
std::optional<E> RemoteEnum(std::string_view key, const std::string& text) {
    std::optional<E> value = EnumUtils::Parse<E>(text);
    if (!value) engine::Log::Warn("Mobile Ads: remote {} '{}' is not a known value; the setting is kept", key, text);
    return value;
}

void LayRemoteValues(AdWorkingSettings& w, const ZetRemoteConfig& r) {
    auto positive = [](float remote, float& into) {
        if (remote > 0) into = remote;
    };
    positive(r.IntervalAppOpenFromStart, w.intervalAppOpenFromStart);
    positive(r.IntervalBetweenAppOpen, w.intervalBetweenAppOpen);
    positive(r.IntervalBetweenAppOpenInterstitial, w.intervalBetweenAppOpenInterstitial);
    positive(r.IntervalBetweenAppOpenRewarded, w.intervalBetweenAppOpenRewarded);
    positive(r.IntervalInterstitialFromStart, w.intervalInterstitialFromStart);
    positive(r.IntervalBetweenInterstitial, w.intervalBetweenInterstitial);
    positive(r.IntervalBetweenInterstitialAppOpen, w.intervalBetweenInterstitialAppOpen);
    positive(r.IntervalBetweenInterstitialRewarded, w.intervalBetweenInterstitialRewarded);
    if (r.MaxRetryLoadAd > 0) w.maxRetryLoadAd = r.MaxRetryLoadAd;
    positive(r.WaitAdditionRetryLoadAd, w.waitAdditionRetryLoadAd);
    // The overlay switch only travels with a usable time: a remote "off" without a time keeps the asset's pair.
    if (r.TimeShowLoadingAds > 0) {
        w.timeLoadingShow = r.TimeShowLoadingAds;
        w.enableLoadingShow = r.EnableShowLoadingAds;
    }
    if (auto type = RemoteEnum<BannerType>("banner_type", r.BannerType); type && *type != BannerType::None)
        w.adsBannerType = *type;
    if (auto position = RemoteEnum<BannerPosition>("banner_position", r.BannerPosition))
        w.adsBannerPosition = *position;
    w.useAdmobCollapsibleBanner = r.UseCollapsibleBanner;
    positive(r.IntervalCollapsibleBannerFromStart, w.intervalCollapsibleBannerFromStart);
    positive(r.IntervalBetweenCollapsibleBanner, w.intervalBetweenCollapsibleBanner);
    w.hideBannerWhenShowAppOpen = r.HideBannerWhenShowAppOpen;
    w.hideBannerWhenShowInterstitial = r.HideBannerWhenShowInterstitial;
    w.hideBannerWhenShowRewarded = r.HideBannerWhenShowRewarded;
    if (auto position = RemoteEnum<MrecPosition>("mrec_position", r.MrecPosition)) w.adsMrecPosition = *position;
}

}  // namespace

void ImportAdSettings(AdWorkingSettings& w, std::shared_ptr<AdSettings> settings, const ZetRemoteConfig* remote) {
    if (!settings) return;
    const AdSettings& s = *settings;
    w.adSettings = std::move(settings);
    w.enableTestAllDevices = s.enableTestAllDevices;
    w.enableAppLovinMediationsDebug = s.enableAppLovinMediationsDebug;
    w.intervalAppOpenFromStart = s.IntervalAppOpenFromStart;
    w.intervalBetweenAppOpen = s.IntervalBetweenAppOpen;
    w.intervalBetweenAppOpenInterstitial = s.IntervalBetweenAppOpenInterstitial;
    w.intervalBetweenAppOpenRewarded = s.IntervalBetweenAppOpenRewarded;
    w.intervalInterstitialFromStart = s.IntervalInterstitialFromStart;
    w.intervalBetweenInterstitial = s.IntervalBetweenInterstitial;
    w.intervalBetweenInterstitialRewarded = s.IntervalBetweenInterstitialRewarded;
    w.intervalBetweenInterstitialAppOpen = s.IntervalBetweenInterstitialAppOpen;
    w.maxRetryLoadAd = s.MaxRetryLoadAd;
    w.waitAdditionRetryLoadAd = s.WaitAdditionRetryLoadAd;
    w.enableLoadingShow = s.enableLoadingShow;
    w.timeLoadingShow = s.timeLoadingShow;
    w.disableAutoShowAppOpenWhenAppPause = s.disableAutoShowAppOpenWhenAppPause;
    w.adsBannerType = s.bannerType;
    w.adsBannerPosition = s.bannerPosition;
    w.hideBannerWhenShowAppOpen = s.hideBannerWhenShowAppOpen;
    w.hideBannerWhenShowInterstitial = s.hideBannerWhenShowInterstitial;
    w.hideBannerWhenShowRewarded = s.hideBannerWhenShowRewarded;
    w.useAdmobCollapsibleBanner = s.useAdmobCollapsibleBanner;
    w.intervalCollapsibleBannerFromStart = s.intervalCollapsibleBannerFromStart;
    w.intervalBetweenCollapsibleBanner = s.intervalBetweenCollapsibleBanner;
    w.adsMrecPosition = s.mrecPosition;
    w.adAmazon = s.adAmazon;
    w.loadAdsType = s.loadAdsType;
    w.appOpenLoadManual = s.appOpenLoadManual;
    w.rewardLoadManual = s.rewardLoadManual;
    w.interLoadManual = s.interLoadManual;
    w.mrecLoadManual = s.mrecLoadManual;
    w.nativeLoadManual = s.nativeLoadManual;

    if (remote && remote->IsFetchSuccess) LayRemoteValues(w, *remote);
    if (w.adsBannerType == BannerType::None) w.adsBannerType = s.bannerType;

    w.debug = s.debugLog && !ZetCommonConst::DisableAllDebugLog;
    w.debugMode = s.debugMode && !ZetCommonConst::DisableAllDebugMode;
}

bool ImportAdSettings(AdWorkingSettings& w, const ZetRemoteConfig* remote) {
    std::optional<AdSettings> loaded;
    // Resources logs why an existing file could not be read; a missing file is reported by the line below alone.
    if (std::filesystem::exists(engine::Resources::PathOf("settings/AdSettingsData.json")))
        loaded = engine::Resources::Load<AdSettings>("AdSettingsData");
    if (!loaded) {
        engine::Log::Error(
            "===> Zet Ads Plugin is not properly configured. Go to ZetPlugins > Mobile Ads to set up the plugin. See "
            "the documentation");
        return false;
    }
    ImportAdSettings(w, std::make_shared<AdSettings>(std::move(*loaded)), remote);
    return true;
}

}  // namespace ZetToolKit
