// Shared by the manager's tests: networks under the test's control behind the adapter contract, and a fixture with
// the telemetry services, a settings asset made per test and the kit's templates, so the manager's own rules can be
// driven exactly (game time set by the test, every notice and callback recorded); and a fixture for one real
// network adapter over the scripted sandbox SDKs.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/gfx/render_types.h"
#include "engine/ui/ui_module.h"
#include "engine/util/prefs.h"
#include "kit/ads/ads_panel.h"
#include "kit/ads/advertisements.h"
#include "kit/ads/i_custom_ads.h"
#include "kit/services/zet_common.h"
#include "kit/telemetry/telemetry_test_env.h"
#include "kit/telemetry/zet_adjust.h"
#include "kit/telemetry/zet_analytics.h"
#include "kit/telemetry/zet_facebook.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "platform/ads/sandbox/ad_sandbox.h"

namespace adstest {

using namespace ZetToolKit;

/// A network the test drives: it serves what the test makes ready, keeps the callbacks it is given and reports
/// opening and closing only when the test says so.
class FakeNetwork : public engine::Component, public ICustomAds {
public:
    SupportedAdvertisers kind = SupportedAdvertisers::Admob;
    bool interReady = false, rewardReady = false, appOpenReady = false, mrecReady = false;
    bool hasConsentWindow = false;
    std::optional<NativeAdData> nativeData;
    /// Answers of the next banner shows, in order; none left: shown.
    std::deque<bool> bannerAnswers;
    bool bannerUsed = false;
    float bannerHeight = 0;

    // What the manager asked.
    std::vector<std::pair<int, int>> initCalls, consentUpdates;
    int interShows = 0, rewardShows = 0, appOpenShows = 0, bannerShows = 0, bannerHides = 0, bannerDestroys = 0,
        forceReloads = 0, mrecShows = 0, mrecHides = 0, consentWindows = 0, nativeRegistrations = 0;
    std::string lastPlacement;
    std::function<void()> interClosed, appOpenClosed, consentClosed;
    std::function<void(bool)> rewardComplete;
    float interShownAtRealTime = -1;

    void InitializeAds(int consent, int ccpa, const std::vector<PlatformSettings>*) override {
        initCalls.push_back({consent, ccpa});
    }
    void LoadNativeAd() override {}
    bool IsNativeAdAvailable() override { return nativeData.has_value(); }
    void NativeAdRegisterSceneObject(engine::SceneObject*) override { ++nativeRegistrations; }
    void NativeAdRegisterSceneObject(NativeAdComponentType, engine::SceneObject*) override { ++nativeRegistrations; }
    std::optional<NativeAdData> GetNativeAdData() override { return nativeData; }

    bool IsAppOpenAvailable() override { return appOpenReady; }
    void ShowAppOpenAd() override { ShowAppOpenAd(nullptr); }
    void ShowAppOpenAd(std::function<void()> closed) override {
        if (!appOpenReady) {
            if (closed) closed();
            return;
        }
        ++appOpenShows;
        appOpenReady = false;
        appOpenClosed = std::move(closed);
    }
    bool IsRewardVideoAvailable() override { return rewardReady; }
    void ShowRewardVideo(std::function<void(bool)> complete) override {
        lastPlacement.clear();
        StartReward(std::move(complete));
    }
    void ShowRewardVideo(std::function<void(bool)> complete, const std::string& placement) override {
        lastPlacement = placement;
        StartReward(std::move(complete));
    }
    bool IsInterstitialAvailable() override { return interReady; }
    void ShowInterstitial(std::function<void()> closed) override {
        lastPlacement.clear();
        StartInter(std::move(closed));
    }
    void ShowInterstitial(std::function<void()> closed, const std::string& placement) override {
        lastPlacement = placement;
        StartInter(std::move(closed));
    }
    void ShowInterstitial(std::function<void(const std::string&)> closed) override {
        StartInter([closed = std::move(closed), name = EnumUtils::ToString(kind)] {
            if (closed) closed(name);
        });
    }
    bool IsBannerAvailable() override { return true; }
    void ShowBanner(std::function<void(bool)> result) override {
        ++bannerShows;
        bannerUsed = true;
        bool shown = true;
        if (!bannerAnswers.empty()) {
            shown = bannerAnswers.front();
            bannerAnswers.pop_front();
        }
        if (result) result(shown);
    }
    void HideBanner() override { ++bannerHides; }
    void ForceReloadBanner() override { ++forceReloads; }
    void DestroyBanner() override { ++bannerDestroys; }
    bool BannerAlreadyUsed() override { return bannerUsed; }
    void ResetBannerUsage() override { bannerUsed = false; }
    bool IsMrecAvailable() override { return mrecReady; }
    void ShowMRec() override { ++mrecShows; }
    void HideMRec() override { ++mrecHides; }
    void DestroyMrec() override {}
    void UpdateConsent(int consent, int ccpa) override { consentUpdates.push_back({consent, ccpa}); }
    bool HasBuiltInConsentWindow() override { return hasConsentWindow; }
    void ShowBuiltInConsentWindow(std::function<void()> closed) override {
        ++consentWindows;
        consentClosed = std::move(closed);
    }
    float BannerHeight() override { return bannerHeight; }
    SupportedAdvertisers SupportedAdvertiser() override { return kind; }
    std::string InterstitialId() override { return Unit("inter"); }
    std::string RewardedId() override { return Unit("reward"); }
    std::string AppOpenId() override { return Unit("open"); }

    // ---- what the network reports back, as a real one would ----
    AdEventData Notice(const std::string& action) const {
        AdEventData d;
        d.AdPlatForm = EnumUtils::ToString(kind);
        d.AdAction = action;
        return d;
    }
    /// The interstitial opens, then closes: notices to the manager, then the closing callback.
    void OpenInterstitial() { Advertisements::Instance()->HandleInterstitialOpen(Notice("open")); }
    void CloseInterstitial() {
        Advertisements::Instance()->HandleInterstitialClosed(Notice("closed"));
        if (auto fn = std::exchange(interClosed, nullptr)) fn();
    }
    void FailInterstitialShow() {
        Advertisements::Instance()->HandleInterstitialShowFailed(Notice("show_failed"));
        if (auto fn = std::exchange(interClosed, nullptr)) fn();
    }
    void CloseRewarded(bool earned) {
        Advertisements* ads = Advertisements::Instance();
        ads->HandleRewardedOpen(Notice("open"));
        if (earned) {
            ads->HandleRewardedRecieve(Notice("receive"));
            if (auto fn = std::exchange(rewardComplete, nullptr)) fn(true);
        }
        ads->HandleRewardedClosed(Notice("closed"));
        rewardComplete = nullptr;
    }
    void CloseAppOpen() {
        Advertisements::Instance()->HandleAppOpenOpen(Notice("open"));
        Advertisements::Instance()->HandleAppOpenClosed(Notice("closed"));
        if (auto fn = std::exchange(appOpenClosed, nullptr)) fn();
    }

private:
    std::string Unit(const char* format) const { return EnumUtils::ToString(kind) + "-" + format; }
    void StartInter(std::function<void()> closed) {
        if (!interReady) {
            if (closed) closed();
            return;
        }
        ++interShows;
        interReady = false;
        interClosed = std::move(closed);
        interShownAtRealTime = engine::Time::unscaledTime;
    }
    void StartReward(std::function<void(bool)> complete) {
        if (!rewardReady) return;
        ++rewardShows;
        rewardReady = false;
        rewardComplete = std::move(complete);
    }
};

/// A settings asset: the listed networks created, each serving every full-screen format and banners by its own
/// number (AdMob 1, AppLovin 2), intervals of 5 s, no overlay wait unless `extra` says otherwise.
inline std::string AdAsset(bool admob, bool appLovin, const std::string& extra = "") {
    auto mediation = [](const char* name, int order) {
        std::string o = std::to_string(order);
        return std::string(R"({"advertiser": ")") + name + R"(", "advertiserName": ")" + name +
               R"(", "bannerSettings": {"adType": "Banner", "order": )" + o +
               R"(}, "interstitialSettings": {"adType": "Interstitial", "order": )" + o +
               R"(}, "rewardedSettings": {"adType": "Rewarded", "order": )" + o +
               R"(}, "appOpenSettings": {"adType": "AppOpen", "order": )" + o +
               R"(}, "nativeSettings": {"adType": "Native", "order": )" + (order == 1 ? "1" : "0") +
               R"(}, "mrecSettings": {"adType": "MREC", "order": )" + (order == 2 ? "2" : "0") + "}}";
    };
    auto advertiser = [](const char* name, const char* gdpr) {
        return std::string(R"({"advertiser": ")") + name + R"(", "useSDK": true, "useGDPR": )" + gdpr +
               R"(, "platformSettings": [{"platform": "Android", "idBanner": {"id": "b"}, "idInterstitial": {"id": "i"},
                 "idRewarded": {"id": "r"}, "idAppOpen": {"id": "o"}, "idNative": {"id": "n"}}]})";
    };
    std::string med, adv;
    if (admob) {
        med += mediation("Admob", 1);
        adv += advertiser("Admob", "false");
    }
    if (appLovin) {
        if (!med.empty()) med += ", ", adv += ", ";
        med += mediation("AppLovin", 2);
        adv += advertiser("AppLovin", "true");
    }
    std::string text = R"({"mediationSettings": [)" + med + R"(], "advertiserSettings": [)" + adv +
                       R"(], "enableLoadingShow": false, "timeLoadingShow": 1, "intervalCollapsibleBannerFromStart": 0,
                       "useAdmobCollapsibleBanner": true, "intervalBetweenCollapsibleBanner": 5)";
    if (!extra.empty()) text += ", " + extra;
    return text + "}";
}

class AdManagerTest : public telemetrytest::TelemetryTest {
protected:
    void SetUp() override {
        TelemetryTest::SetUp();
        Advertisements::ResetForTests();
        ClearCallShowResults();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        engine::RegisterAnimTypes();
        RegisterAdsTypes();
        std::filesystem::copy(std::filesystem::path(PB_ASSETS_DIR) / "prefabs", assets.Path("prefabs"),
                              std::filesystem::copy_options::recursive);
        for (SupportedAdvertisers n : {SupportedAdvertisers::Admob, SupportedAdvertisers::AppLovin})
            Advertisements::SetAdapterFactory(n, [this, n](engine::SceneObject* carrier) {
                FakeNetwork* f = carrier->AddComponent<FakeNetwork>();
                f->kind = n;
                (n == SupportedAdvertisers::Admob ? admob : appLovin) = f;
                return static_cast<ICustomAds*>(f);
            });
        engine::SceneObject* services = engine::SceneObject::Create("Services");
        analytics = services->AddComponent<ZetAnalytics>();
        analytics->EnableAnalytics = true;
        analytics->IsFirebaseInitialized = true;
        adjust = services->AddComponent<ZetAdjust>();
        adjust->EnableAdjust = true;
        adjust->StartSdk("pbtesttoken1", "sandbox");
        tracking = services->AddComponent<ZetLevelTracking>();
        services->AddComponent<ZetFacebook>();
    }
    void TearDown() override {
        Advertisements::ResetAdapterFactories();
        Advertisements::ResetForTests();
        ClearCallShowResults();
        engine::Time::timeScale = 1;
        TelemetryTest::TearDown();
    }

    /// The manager started on this asset with consent stored earlier (no window).
    Advertisements* Start(const std::string& asset) {
        assets.WriteSettings("AdSettingsData", asset);
        engine::Prefs::SetInt("UserConsent", 1);
        Advertisements* ads = Advertisements::Instance();
        ads->Initialize();
        return ads;
    }
    /// Game time as the rules read it (set between frames; frames move it on by their step).
    static void At(float seconds) { engine::Time::time = seconds; }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Runtime::Frame(kittest::kFrame);
    }
    /// Frames of real time (the overlay wait, the banner return) without moving game time off `gameTime`.
    static void RealSeconds(float seconds, float gameTime) {
        float end = engine::Time::unscaledTime + seconds;
        while (engine::Time::unscaledTime < end) {
            engine::Runtime::Frame(kittest::kFrame);
            engine::Time::time = gameTime;
        }
    }
    static void SetInternet(bool on) {
        ZetCommon::Instance()->connectionResult =
            on ? ConnectionResult::Working : ConnectionResult::CannotReachInternet;
    }
    /// Collects what an event carries while the test runs.
    static std::vector<AdEventData>& Record(Advertisements::AdNotice& notice, std::vector<AdEventData>& into) {
        notice.Add([&into](const AdEventData& d) { into.push_back(d); });
        return into;
    }

    FakeNetwork* admob = nullptr;
    FakeNetwork* appLovin = nullptr;
    ZetAnalytics* analytics = nullptr;
    ZetAdjust* adjust = nullptr;
    ZetLevelTracking* tracking = nullptr;
};

/// The manager with one real network adapter (`custom`) over the scripted sandbox SDKs, driven frame by frame.
template <class Adapter>
class AdapterTest : public AdManagerTest {
protected:
    /// The manager builds the real adapter for that network (the other stays a FakeNetwork).
    void UseAdapter(SupportedAdvertisers network) {
        Advertisements::SetAdapterFactory(network, [this](engine::SceneObject* carrier) {
            custom = carrier->AddComponent<Adapter>();
            return static_cast<ICustomAds*>(custom);
        });
    }
    /// Every format of the network answers a tenth of a second after it is asked, plays for a second (the reward
    /// half way) and pays `revenue`.
    static void ScriptFormats(platform::ads::SandboxConfig& config, platform::ads::AdNetwork network,
                              double revenue) {
        config.scripted = true;
        config.Network(network).initLatency = 0.1f;
        for (auto& f : config.Network(network).formats) {
            f.latency = 0.1f;
            f.duration = 1;
            f.rewardDuration = 0.5f;
            f.revenue = revenue;
        }
    }

    /// The manager on this asset with these stored consent values (none: not stored).
    Advertisements* StartWith(const std::string& asset, int userConsent = 1, int ccpa = -1) {
        assets.WriteSettings("AdSettingsData", asset);
        if (userConsent >= 0) engine::Prefs::SetInt("UserConsent", userConsent);
        if (ccpa >= 0) engine::Prefs::SetInt("CcpaConsent", ccpa);
        Advertisements* ads = Advertisements::Instance();
        ads->Initialize();
        return ads;
    }
    /// Started, with every full-screen format loaded.
    Advertisements* StartLoaded(const std::string& asset) {
        Advertisements* ads = StartWith(asset);
        Seconds(0.5f);
        EXPECT_TRUE(custom && custom->IsInterstitialAvailable() && custom->IsRewardVideoAvailable() &&
                    custom->IsAppOpenAvailable());
        return ads;
    }
    /// Frames of `step` seconds; each waits for the connectivity probes in flight, so simulated time never runs
    /// ahead of a web answer.
    static void Seconds(float s, float step = kittest::kFrame) {
        int frames = static_cast<int>(s / step + 0.5f);
        for (int i = 0; i < frames; ++i) {
            engine::Runtime::Frame(step);
            engine::WebRequest::WaitIdle();
        }
    }
    /// Actions of the notices an event list carries, in order.
    static std::vector<std::string> Actions(const std::vector<AdEventData>& notices) {
        std::vector<std::string> out;
        for (const auto& n : notices) out.push_back(n.AdAction);
        return out;
    }
    /// Collects the real time of every notice of an event while the test runs.
    static std::vector<float>& RecordTimes(Advertisements::AdNotice& notice, std::vector<float>& into) {
        notice.Add([&into](const AdEventData&) { into.push_back(engine::Time::unscaledTime); });
        return into;
    }
    /// Each gap between successive times is its wait: not shorter, and longer by the load latency and a few
    /// frames at most.
    static void ExpectGaps(const std::vector<float>& times, const std::vector<float>& waits) {
        for (size_t i = 0; i + 1 < times.size() && i < waits.size(); ++i) {
            SCOPED_TRACE("retry " + std::to_string(i + 1));
            float gap = times[i + 1] - times[i];
            EXPECT_GE(gap, waits[i]);
            EXPECT_LT(gap, waits[i] + 0.35f) << "the load latency and a few frames at most";
        }
    }

    Adapter* custom = nullptr;
};

}  // namespace adstest
