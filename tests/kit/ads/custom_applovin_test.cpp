// The AppLovin adapter over the simulated MAX SDK, driven through the real manager with a scripted sandbox:
// start-up and privacy flags, the manual trigger, the long retry back-off and the focus rule, the shapes of the
// interstitial, rewarded and app-open cycles, revenue in dollars, the one banner unit, and the connectivity rule.
#include "kit/ads/max/custom_applovin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "kit/ads/ads_manager_env.h"
#include "platform/ads/max/max_sdk.h"
#include "platform/ads/sandbox/ad_sandbox.h"
#include "platform/ads/sandbox/test_ad_screens.h"

namespace adstest {
namespace {

namespace max = platform::max;
namespace sandbox = platform::ads;
using platform::EventDestination::kAdjust;
using platform::EventDestination::kFirebase;
using sandbox::AdFormat;
using sandbox::AdNetwork;
namespace Screens = platform::ads::TestAdScreens;

/// An AppLovin-only settings asset (AdMob's fake added with `withAdmob`, second in every order); `top` adds
/// members to the asset and `platform` to AppLovin's Android entry.
std::string MaxAsset(const std::string& top = "", const std::string& platform = "", bool withAdmob = false) {
    // One order number serves all four formats of a network, so a network ranks the same for
    // banner, interstitial, rewarded and app open: `med("AppLovin", 1)` writes `"order": 1` four
    // times.
    auto med = [](const char* name, int order) {
        std::string o = std::to_string(order);
        return std::string(R"({"advertiser": ")") + name + R"(", "advertiserName": ")" + name +
               R"(", "bannerSettings": {"adType": "Banner", "order": )" + o +
               R"(}, "interstitialSettings": {"adType": "Interstitial", "order": )" + o +
               R"(}, "rewardedSettings": {"adType": "Rewarded", "order": )" + o +
               R"(}, "appOpenSettings": {"adType": "AppOpen", "order": )" + o + "}}";
    };
    std::string mediation = med("AppLovin", 1);
    // The ids differ by first letter, so a unit in the request log names its format. The extra
    // `platform` members go in after `idAppOpen` with their own leading comma; an empty string
    // adds no comma, which keeps the JSON valid.
    std::string advertisers = R"({"advertiser": "AppLovin", "useSDK": true, "useGDPR": true,
        "platformSettings": [{"platform": "Android", "appId": {"id": "sdk-key"},
        "idBanner": {"id": "b-2"}, "idInterstitial": {"id": "i-2"}, "idRewarded": {"id": "r-2"},
        "idAppOpen": {"id": "o-2"})" +
                              (platform.empty() ? "" : ", " + platform) + "}]}";
    // The second network gets just a banner and an interstitial id. Both arrays are extended
    // together, since a network needs a mediation entry for its order and an advertiser entry for
    // its ids.
    if (withAdmob) {
        mediation += ", " + med("Admob", 2);
        advertisers += R"(, {"advertiser": "Admob", "useSDK": true, "useGDPR": false, "platformSettings":
            [{"platform": "Android", "idBanner": {"id": "b"}, "idInterstitial": {"id": "i"}}]})";
    }
    // The object is left open here so that `top` can be appended as further members; the closing
    // brace comes with the return.
    std::string text = R"({"mediationSettings": [)" + mediation + R"(], "advertiserSettings": [)" + advertisers +
                       R"(], "enableLoadingShow": false)";
    if (!top.empty()) text += ", " + top;
    return text + "}";
}

// Fixture for the adapter tests. The simulated SDK and the sandbox hold static state that outlives
// a test, so both are cleared before and after each one. Simulated time moves when a test calls
// `Seconds`, which is why the checks directly after a call see what happened synchronously and the
// later ones see what the SDK reported back.
class CustomAppLovinTest : public AdapterTest<CustomAppLovin> {
protected:
    void SetUp() override {
        AdapterTest::SetUp();
        // The SDK is emptied before the sandbox is configured and the adapter chosen, so the
        // request log starts at zero and tests can compare it whole or by index.
        max::MaxSdk::ResetForTesting();
        sandbox::SandboxConfig config;
        // 0.0021 is the revenue per ad that the interstitial test later expects to find unchanged
        // in the level total and in the analytics event.
        ScriptFormats(config, AdNetwork::AppLovin, 0.0021);
        // The ad source is set by hand because the interstitial test compares `AdSource` in its
        // notices with this name.
        for (auto& f : config.Network(AdNetwork::AppLovin).formats) f.adSource = "AppLovin";
        sandbox::AdSandbox::Use(config);
        UseAdapter(SupportedAdvertisers::AppLovin);
    }
    void TearDown() override {
        // Screens close first, while the SDK and sandbox behind them still have their state; the
        // base fixture goes last, mirroring `SetUp`.
        Screens::CloseAll();
        max::MaxSdk::ResetForTesting();
        sandbox::AdSandbox::Reset();
        AdapterTest::TearDown();
    }

    Advertisements* StartLoaded(const std::string& asset = MaxAsset()) { return AdapterTest::StartLoaded(asset); }
    /// The SDK calls made so far, as "call:unit".
    static std::vector<std::string> Calls(const std::string& prefix = "") {
        std::vector<std::string> out;
        // The match is anchored at the start of the call name. "Load" therefore picks up app-open,
        // interstitial and rewarded loads together, "LoadInterstitial" just the one format, and an
        // empty prefix the whole log, shows included.
        for (const auto& r : max::MaxSdk::Requests())
            if (r.call.rfind(prefix, 0) == 0) out.push_back(r.call + ":" + r.adUnitId);
        return out;
    }
    static int Count(const std::string& call) { return static_cast<int>(Calls(call).size()); }
};

// ---------------------------------------------------------------- start

TEST_F(CustomAppLovinTest, StartsTheSdkThenSetsPrivacyFlagsAndLoadsAppOpenInterstitialRewardedInOrder) {
    // The capture must exist before the start, because the lines checked below are written while
    // the adapter initialises.
    kittest::LogCapture log;
    engine::Log::SetLevel(engine::LogLevel::Info);
    StartWith(MaxAsset(R"("debugLog": true)"), /*userConsent=*/2, /*ccpa=*/2);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->initialized);
    EXPECT_EQ(custom->bannerId, "b-2");
    EXPECT_EQ(custom->interstitialId, "i-2");
    EXPECT_TRUE(max::MaxSdk::IsVerboseLoggingEnabled()) << "the debug log switches the SDK's logging on";
    EXPECT_EQ(max::MaxSdk::TestDeviceAdvertisingIdentifiers(), (std::vector<std::string>{""}));
    EXPECT_TRUE(Calls().empty()) << "nothing loads before the SDK reports it is initialised";
    EXPECT_EQ(log.CountContaining("MobieAdsScripts Start Initialization", engine::LogLevel::Info), 1);
    EXPECT_EQ(log.CountContaining("Applovin Rewarded Video ID: r-2", engine::LogLevel::Info), 1);
    EXPECT_EQ(log.CountContaining("sdk-key", engine::LogLevel::Info), 0) << "the SDK key is not logged";

    // Half a second covers both the SDK's initialisation and the fills of the three loads, so the
    // order of requests and the readiness of each format can be checked after one wait.
    Seconds(0.5f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadAppOpenAd:o-2", "LoadInterstitial:i-2", "LoadRewardedAd:r-2"}));
    // Stored Deny for both: no consent, do not sell; the entry is not child-directed.
    EXPECT_TRUE(max::MaxSdk::IsUserConsentSet());
    EXPECT_FALSE(max::MaxSdk::HasUserConsent());
    // The CCPA flag is inverted on its way to the SDK: a stored Deny becomes do-not-sell true, and
    // Accept below turns it back to false. The GDPR value passes through in the same sense.
    EXPECT_TRUE(max::MaxSdk::IsDoNotSell());
    EXPECT_FALSE(max::MaxSdk::IsAgeRestrictedUser());
    EXPECT_TRUE(custom->IsInterstitialAvailable());
    EXPECT_TRUE(custom->IsRewardVideoAvailable());
    EXPECT_TRUE(custom->IsAppOpenAvailable());
    EXPECT_EQ(log.CountContaining(" interstitial ad was loaded", engine::LogLevel::Info), 1);

    // Later consent changes reach the SDK's flags.
    custom->UpdateConsent(static_cast<int>(UserConsent::Accept), static_cast<int>(UserConsent::Accept));
    EXPECT_TRUE(max::MaxSdk::HasUserConsent());
    EXPECT_FALSE(max::MaxSdk::IsDoNotSell());
}

TEST_F(CustomAppLovinTest, AChildDirectedEntryIsAgeRestrictedAndTheMediationSwitchOpensTheDebuggers) {
    StartWith(MaxAsset(R"("debugLog": true, "enableAppLovinMediationsDebug": true, "enableTestAllDevices": true)",
                       R"("directedForChildren": true)"));
    EXPECT_TRUE(max::MaxSdk::IsCreativeDebuggerEnabled());
    // The size is asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(max::MaxSdk::TestDeviceAdvertisingIdentifiers().size(), 1u);
    EXPECT_FALSE(max::MaxSdk::TestDeviceAdvertisingIdentifiers()[0].empty());
    Seconds(0.2f);
    EXPECT_TRUE(max::MaxSdk::IsAgeRestrictedUser());
    EXPECT_TRUE(max::MaxSdk::HasUserConsent()) << "stored Accept";
    // An unset CCPA answer counts as permission to sell; it takes an explicit Deny to raise the
    // flag.
    EXPECT_FALSE(max::MaxSdk::IsDoNotSell()) << "nothing stored for CCPA";
    EXPECT_EQ(max::MaxSdk::MediationDebuggerShownCount(), 1);
}

TEST_F(CustomAppLovinTest, HeldBackFormatsWaitForTheManualTriggerWhichCountsOnce) {
    Advertisements* ads =
        StartWith(MaxAsset(R"("loadAdsType": "Manual", "appOpenLoadManual": true, "rewardLoadManual": true)"));
    Seconds(0.5f);
    // The manual setting leaves interstitials alone: that format has no hold-back member in this
    // asset and loads at initialisation as usual.
    EXPECT_EQ(Calls("Load"), (std::vector<std::string>{"LoadInterstitial:i-2"}));
    EXPECT_FALSE(custom->IsAppOpenAvailable());
    // Two calls in a row must add one load per held format. The full list is compared below, so a
    // trigger that counted twice would show up as two surplus entries.
    ads->LoadAdsManual();
    ads->LoadAdsManual();
    Seconds(0.3f);
    EXPECT_EQ(Calls("Load"),
              (std::vector<std::string>{"LoadInterstitial:i-2", "LoadAppOpenAd:o-2", "LoadRewardedAd:r-2"}));
    EXPECT_TRUE(custom->IsAppOpenAvailable());
    EXPECT_TRUE(custom->IsRewardVideoAvailable());
}

// ---------------------------------------------------------------- retries

TEST_F(CustomAppLovinTest, RetryDelaysAreTwentyTimesTwoToTheCountCappedAtSixPlusTheAddition) {
    // A bare adapter with no manager or SDK start is enough, since the delay depends on the count
    // passed in and the addition field alone.
    CustomAppLovin a;
    // The delay is 20 * 2^min(n, 6) seconds. For n = 3 that is 20 * 8 = 160, or 163 with an
    // addition of 3; from n = 6 on it stays at 20 * 64 = 1280. The addition comes after the cap,
    // so the longest wait here is 1283.
    const float expected[] = {40, 80, 160, 320, 640, 1280, 1280, 1280, 1280, 1280};
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        a.waitAdditionRetryLoadAd = 0;
        EXPECT_FLOAT_EQ(a.RetryDelay(n), expected[n - 1]);
        a.waitAdditionRetryLoadAd = 3;
        EXPECT_FLOAT_EQ(a.RetryDelay(n), expected[n - 1] + 3);
    }
}

TEST_F(CustomAppLovinTest, InterstitialFailuresRetryAfterFortyEightyAndOneSixtySecondsThenStopUntilFocus) {
    // The fill rate is set before the start because the first load goes out during initialisation
    // and must already fail.
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::AppLovin).Format(AdFormat::Interstitial).fillRate = 0;
    Advertisements* ads = StartWith(MaxAsset(R"("MaxRetryLoadAd": 3)"));
    std::vector<float> requests;
    // Subscribing after `StartWith` but before time moves still catches the first request, as
    // loads wait for the SDK to report ready.
    RecordTimes(ads->OnInterRequest, requests);
    std::vector<AdEventData> failures;
    Record(ads->OnInterLoadFailed, failures);

    // The three retries are all due within 40 + 80 + 160 = 280 seconds, so the rest of the 600
    // would expose a fifth request. The small step keeps recorded times close to the moment each
    // retry falls due, which the gap check relies on.
    Seconds(600, 0.05f);
    // The first load and three retries; the fourth failure finds the count at its maximum.
    ASSERT_EQ(requests.size(), 4u);
    ExpectGaps(requests, {40, 80, 160});
    // The last failure neither raises the count nor sets a new delay: the count stays at 3 and the
    // delay at the 20 * 2^3 = 160 used for the third retry.
    EXPECT_EQ(custom->retryNumberInterstitial, 3);
    EXPECT_FLOAT_EQ(custom->reloadTimeOfInterstitial, 160);
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0].AdPlatForm, "AppLovin");
    EXPECT_EQ(failures[0].AdErrorMessage, "No Fill");
    EXPECT_EQ(custom->interstitialErrorLoadFailed.ErrorCode, "204");

    // Regaining focus loads once more; its failure schedules nothing.
    engine::Runtime::SendApplicationFocus(true);
    // Another retry step would be 20 * 2^4 = 320 seconds, so 400 is long enough to show that the
    // failed focus load left nothing pending.
    Seconds(400, 0.5f);
    EXPECT_EQ(requests.size(), 5u);
    EXPECT_EQ(custom->retryNumberInterstitial, 3);
}

TEST_F(CustomAppLovinTest, ASuccessfulRetryResetsTheCount) {
    // One scripted failure covers the first load; the retry then falls back to the normal fill,
    // giving a fail-then-succeed sequence.
    sandbox::AdSandbox::ScriptLoadFail(AdNetwork::AppLovin, AdFormat::Rewarded, sandbox::LoadFailure::Timeout, 0.1f);
    StartWith(MaxAsset(R"("WaitAdditionRetryLoadAd": 2)"));
    Seconds(0.5f);
    EXPECT_EQ(custom->retryNumberRewarded, 1);
    // 20 * 2^1 plus the configured addition of 2 gives 42 seconds, and the 43-second wait below
    // just passes it.
    EXPECT_FLOAT_EQ(custom->reloadTimeOfRewardVideo, 42);
    EXPECT_EQ(custom->rewardedErrorLoadFailed.ErrorCode,
              std::to_string(static_cast<int>(max::ErrorCode::NetworkTimeout)));
    Seconds(43, 0.25f);
    EXPECT_TRUE(custom->IsRewardVideoAvailable());
    // The count returns to zero on a successful load, so a later failure starts again from the
    // shortest delay instead of continuing the old series.
    EXPECT_EQ(custom->retryNumberRewarded, 0);
    EXPECT_EQ(Count("LoadRewardedAd"), 2);
}

TEST_F(CustomAppLovinTest, LoadsWithoutInternetWaitForItAndFramesOfflineResetTheCounts) {
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::AppLovin).Format(AdFormat::Interstitial).fillRate = 0;
    StartWith(MaxAsset());
    Seconds(0.5f);
    EXPECT_EQ(custom->retryNumberInterstitial, 1);
    // The retry comes due while offline (the connectivity monitor's own probes are kept from answering).
    for (int i = 0; i < 41 * 4; ++i) {
        SetInternet(false);
        Seconds(0.25f, 0.25f);
    }
    SetInternet(false);
    // The due retry was not sent but remembered in this lock flag. The count dropped from 1 to 0
    // because offline frames clear it, so time without a connection does not use up retries.
    EXPECT_TRUE(custom->isLockReloadInter);
    EXPECT_EQ(custom->retryNumberInterstitial, 0);
    int before = Count("LoadInterstitial");
    // Filling is switched back on before the connection returns, so the remembered load can
    // succeed.
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::AppLovin).Format(AdFormat::Interstitial).fillRate = 1;
    SetInternet(true);
    Seconds(0.1f);
    EXPECT_FALSE(custom->isLockReloadInter);
    // Exactly one request follows the reconnect: the remembered one is released and its flag
    // cleared, with no second load from the old timer.
    EXPECT_EQ(Count("LoadInterstitial"), before + 1);
    Seconds(0.3f);
    EXPECT_TRUE(custom->IsInterstitialAvailable());
}

// ---------------------------------------------------------------- full-screen formats

TEST_F(CustomAppLovinTest, AnInterstitialReportsItsCycleCallsBackOnceAndReloadsAtOnce) {
    Advertisements* ads = StartLoaded();
    // A level has to be running for the revenue to be added to `revenueInLevel`, checked further
    // down.
    tracking->LogLevelStart(3, LevelTrackingMode::Normal);
    std::vector<AdEventData> notices;
    for (auto* e :
         {&ads->OnInterOpen, &ads->OnInterPaid, &ads->OnInterClicked, &ads->OnInterClosed, &ads->OnInterCallLoad})
        Record(*e, notices);
    sandbox::ShowOutcome show;
    show.click = true;
    show.closeAfter = 1;
    sandbox::AdSandbox::ScriptShow(AdNetwork::AppLovin, AdFormat::Interstitial, show);
    std::vector<std::string> closedWith;
    custom->ShowInterstitial([&](const std::string& network) { closedWith.push_back(network); });
    Seconds(0.5f);
    // Half a second in, the ad is still up, as the script closes it after one second. The callback
    // belongs to the close, not to the opening or the click.
    EXPECT_TRUE(closedWith.empty());
    Seconds(1);
    EXPECT_EQ(closedWith, (std::vector<std::string>{"AppLovin"}));
    std::vector<std::string> actions = Actions(notices);
    // The manager does not relay "paid" notices; revenue goes through HandlePaidEvent.
    actions.erase(std::remove(actions.begin(), actions.end(), "paid"), actions.end());
    EXPECT_EQ(actions, (std::vector<std::string>{"open", "clicked", "closed", "call_load"}));
    EXPECT_EQ(notices[0].AdSource, "AppLovin");
    EXPECT_EQ(notices[0].AdDistance, 0);
    auto closed =
        std::find_if(notices.begin(), notices.end(), [](const AdEventData& d) { return d.AdAction == "closed"; });
    // The duration is in milliseconds: one second on screen gives about 1000, with 60 allowed for
    // the frame steps around opening and closing.
    EXPECT_NEAR(static_cast<double>(closed->AdDuration), 1000, 60);
    // One load from the start and one from the close; the show itself requests nothing.
    EXPECT_EQ(Count("LoadInterstitial"), 2);

    // Revenue in dollars as reported, everywhere it goes.
    EXPECT_DOUBLE_EQ(tracking->eventLevelPlay->revenueInLevel, 0.0021);
    auto firebase = telemetrytest::TelemetryTest::EventsNamed(kFirebase, "ad_impression");
    ASSERT_EQ(firebase.size(), 1u);
    EXPECT_DOUBLE_EQ(firebase[0].Params().value("value", 0.0), 0.0021);
    int adjustRevenue = 0;
    // Other events may reach this destination too, so revenue records are picked out by kind
    // before counting.
    for (const auto& e : telemetrytest::TelemetryTest::Events(kAdjust))
        if (e.kind == platform::EventKind::kAdRevenue) ++adjustRevenue;
    EXPECT_EQ(adjustRevenue, 1);

    // Nothing ready: the callback runs at once, and only once.
    Screens::CloseAll();
    // Resetting the SDK drops the ad that was reloaded after the close, which leaves the adapter
    // with a valid unit id and nothing to show.
    max::MaxSdk::ResetForTesting();
    int plain = 0;
    custom->ShowInterstitial([&] { ++plain; }, "placement");
    EXPECT_EQ(plain, 1);
    // The extra second would reveal a late second call from a close event.
    Seconds(1);
    EXPECT_EQ(plain, 1);
}

TEST_F(CustomAppLovinTest, AnInterstitialThatFailsToShowReloadsThenCallsBackOnce) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> failed;
    Record(ads->OnInterShowFailed, failed);
    sandbox::ShowOutcome fail;
    fail.fail = true;
    sandbox::AdSandbox::ScriptShow(AdNetwork::AppLovin, AdFormat::Interstitial, fail);
    int closed = 0, loadsAtCallback = 0;
    custom->ShowInterstitial([&] {
        ++closed;
        // The count is read inside the callback because the order matters: 2 here means the
        // start-up load and the replacement had both been requested before the caller's code ran.
        loadsAtCallback = Count("LoadInterstitial");
    });
    Seconds(0.1f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(loadsAtCallback, 2) << "the next load starts before the callback";
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].AdErrorMessage, "Failed to display ad");
    EXPECT_FALSE(Screens::IsFullScreenOpen());
    Seconds(1);
    EXPECT_EQ(closed, 1);
}

TEST_F(CustomAppLovinTest, TheRewardedCallbackTellsAtTheCloseWhetherTheRewardWasEarned) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> notices;
    for (auto* e : {&ads->OnRewardedOpen, &ads->OnRewardedRecieve, &ads->OnRewardedClosed}) Record(*e, notices);
    std::vector<bool> rewards;
    std::vector<size_t> noticesAtCallback;
    // Recording how many notices have arrived at each call fixes the callback's place among them,
    // which the reward value alone could not show.
    auto complete = [&](bool earned) {
        rewards.push_back(earned);
        noticesAtCallback.push_back(notices.size());
    };
    custom->ShowRewardVideo(complete, "gameplay|level_2|Normal|skip_level_2");
    // The reward is already earned at 0.7 seconds and the video closes before 1.2, so the adapter
    // must hold the result between the two events and hand it over at the close.
    Seconds(0.7f);
    EXPECT_TRUE(rewards.empty()) << "earned, but the video is still up";
    Seconds(0.5f);
    EXPECT_EQ(rewards, (std::vector<bool>{true}));
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"open", "receive", "closed"}));
    EXPECT_EQ(noticesAtCallback[0], 2u) << "after the receive notice, before the closed one";
    // Index 3 is the first show because the three start-up loads occupy 0 to 2. The placement
    // string reaches the SDK unsplit, separators included.
    EXPECT_EQ(max::MaxSdk::Requests()[3].call, "ShowRewardedAd");
    EXPECT_EQ(max::MaxSdk::Requests()[3].placement, "gameplay|level_2|Normal|skip_level_2");

    // Closed before the countdown: false, at the close.
    Seconds(0.3f);
    ASSERT_TRUE(custom->IsRewardVideoAvailable());
    custom->ShowRewardVideo(complete);
    Seconds(0.2f);
    EXPECT_TRUE(Screens::PressClose());
    Seconds(0.1f);
    EXPECT_EQ(rewards, (std::vector<bool>{true, false}));

    // Nothing ready: nothing kept, nothing called.
    Screens::CloseAll();
    max::MaxSdk::ResetForTesting();
    // The field still holds what the earlier shows left there, so it is cleared by hand. Finding
    // it empty afterwards proves that a refused show does not store its callback. This differs
    // from interstitials, whose callback runs at once when nothing is ready.
    custom->OnCompleteMethod = nullptr;
    custom->ShowRewardVideo(complete);
    Seconds(1);
    EXPECT_EQ(rewards.size(), 2u);
    EXPECT_FALSE(custom->OnCompleteMethod);
}

TEST_F(CustomAppLovinTest, ARewardedShowFailureSendsItsNoticeAndReloadsWithoutACallback) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> failed;
    Record(ads->OnRewardedShowFailed, failed);
    sandbox::ShowOutcome fail;
    fail.fail = true;
    sandbox::AdSandbox::ScriptShow(AdNetwork::AppLovin, AdFormat::Rewarded, fail);
    int calls = 0;
    custom->ShowRewardVideo([&](bool) { ++calls; });
    Seconds(0.5f);
    EXPECT_EQ(failed.size(), 1u);
    // Unlike a failed interstitial, a failed rewarded show leaves the caller uncalled, neither
    // true nor false. Code that waits on the reward has to listen for the show-failed notice.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Count("LoadRewardedAd"), 2);
    EXPECT_TRUE(custom->IsRewardVideoAvailable());
}

TEST_F(CustomAppLovinTest, AnAppOpenShowCallsBackOnCloseOrAtOnceAndReloads) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> notices;
    for (auto* e : {&ads->OnAppOpenOpen, &ads->OnAppOpenClosed}) Record(*e, notices);
    int closed = 0;
    custom->ShowAppOpenAd([&] { ++closed; });
    Seconds(1.2f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"open", "closed"}));
    EXPECT_EQ(Count("LoadAppOpenAd"), 2);
    Seconds(0.2f);
    EXPECT_TRUE(custom->IsAppOpenAvailable()) << "the SDK's readiness is the whole rule";

    // Without a unit id the format is unavailable even though the SDK has just reloaded an ad. The
    // show then calls back synchronously, which is why the count is checked without letting time
    // pass.
    custom->appOpenId.clear();
    EXPECT_FALSE(custom->IsAppOpenAvailable());
    custom->ShowAppOpenAd([&] { ++closed; });
    EXPECT_EQ(closed, 2);
}

TEST_F(CustomAppLovinTest, RegainingFocusReloadsOnlyFormatsThatUsedUpTheirRetries) {
    StartLoaded();
    Screens::CloseAll();
    int before = Count("Load");
    engine::Runtime::SendApplicationFocus(true);
    EXPECT_EQ(Count("Load"), before);
    // Two conditions are needed for a focus reload: no ad ready and the retries used up. An id the
    // SDK has not loaded gives the first, and setting the count to its maximum gives the second.
    custom->rewardedVideoId = "r-unloaded";
    custom->retryNumberRewarded = custom->maxRetryCount;
    engine::Runtime::SendApplicationFocus(false);
    engine::Runtime::SendApplicationFocus(true);
    EXPECT_EQ(Calls("Load").size(), static_cast<size_t>(before + 1));
    EXPECT_EQ(Calls("Load").back(), "LoadRewardedAd:r-unloaded");
}

// ---------------------------------------------------------------- revenue

TEST_F(CustomAppLovinTest, ARevenueRecordKeepsTheDollarsAsReported) {
    max::AdInfo info;
    info.Revenue = 0.0021;
    info.RevenuePrecision = "exact";
    info.AdUnitIdentifier = "i-2";
    info.NetworkName = "AppLovin";
    AdPaidData d = MaxPaidData(info);
    EXPECT_DOUBLE_EQ(d.Value, 0.0021);
    EXPECT_DOUBLE_EQ(d.DefaultValue, 0.0021);
    // Micros are the dollars times a million: 0.0021 * 1,000,000 = 2100. The other two fields keep
    // the dollars unscaled, so the three must not be mixed.
    EXPECT_DOUBLE_EQ(d.MicroValue, 2100);
    EXPECT_EQ(d.CurrencyCode, "USD");
    EXPECT_EQ(d.Precision, "exact");
    EXPECT_EQ(d.AdUnit, "i-2");
    EXPECT_EQ(d.Mediation, "AppLovin");
}

// ---------------------------------------------------------------- banner

TEST_F(CustomAppLovinTest, ABottomStandardBannerIsCreatedOnceAt320WideAndThenOnlyShownAgain) {
    Advertisements* ads = StartLoaded(MaxAsset(R"("bannerType": "Banner", "bannerPosition": "Bottom")"));
    std::vector<AdEventData> notices;
    for (auto* e : {&ads->OnBannerCallLoad, &ads->OnBannerRequest, &ads->OnBannerLoaded}) Record(*e, notices);
    std::vector<bool> results;
    custom->ShowBanner([&](bool shown) { results.push_back(shown); });
    // The banner counts as used from the moment of the request, before a fill is known; the result
    // callback comes later, with the fill.
    EXPECT_TRUE(custom->BannerAlreadyUsed());
    Seconds(0.3f);
    EXPECT_EQ(results, (std::vector<bool>{true}));
    auto banner = max::MaxSdk::Banner("b-2");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->position, max::BannerPosition::BottomCenter);
    // A standard banner has to turn the adaptive mode off explicitly and gets a fixed width; the
    // adaptive case in the next test sets neither.
    EXPECT_EQ(banner->extraParameters, (std::map<std::string, std::string>{{"adaptive_banner", "false"}}));
    EXPECT_FLOAT_EQ(banner->width, 320);
    EXPECT_EQ(banner->placement, "MY_BANNER_PLACEMENT");
    EXPECT_EQ(banner->backgroundColor, engine::Color(0, 0, 0, 1));
    EXPECT_TRUE(banner->visible);
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"load", "create", "loaded"}));
    for (const auto& n : notices) EXPECT_EQ(n.AdPlacement, "Bottom");
    // The adapter reports no height of its own while the manager still answers 100, so layout code
    // should ask the manager.
    EXPECT_FLOAT_EQ(custom->BannerHeight(), 0);
    EXPECT_FLOAT_EQ(ads->GetBannerHeight(), 100);

    // Hiding keeps the unit in the SDK and just makes it invisible, so the next show can reveal it
    // without a new request.
    custom->HideBanner();
    EXPECT_FALSE(max::MaxSdk::Banner("b-2")->visible);
    custom->ShowBanner([&](bool shown) { results.push_back(shown); });
    EXPECT_EQ(Count("CreateBanner"), 1);
    EXPECT_TRUE(max::MaxSdk::Banner("b-2")->visible);
    EXPECT_EQ(results, (std::vector<bool>{true, true})) << "a filled banner shown again reports at once";
    // The second show sends its load notice again, but no create or loaded notice follows it.
    EXPECT_EQ(Actions(notices).back(), "load");

    // Destroyed: not created again in this run.
    custom->DestroyBanner();
    EXPECT_FALSE(max::MaxSdk::Banner("b-2"));
    // The creation flag survives the destroy, so this show finds no unit and makes none. Its
    // callback is not run either: the results stay at two.
    custom->ShowBanner([&](bool shown) { results.push_back(shown); });
    Seconds(0.3f);
    EXPECT_EQ(Count("CreateBanner"), 1);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(CustomAppLovinTest, TabletsGetA480WideBannerAndAdaptiveBannersNoWidth) {
    max::MaxSdk::SetIsTabletForTesting(true);
    StartLoaded(MaxAsset(R"("bannerType": "Banner", "bannerPosition": "Top")"));
    custom->ShowBanner(nullptr);
    ASSERT_TRUE(max::MaxSdk::Banner("b-2"));
    EXPECT_FLOAT_EQ(max::MaxSdk::Banner("b-2")->width, 480);
    EXPECT_EQ(max::MaxSdk::Banner("b-2")->position, max::BannerPosition::TopCenter);

    Screens::CloseAll();
    max::MaxSdk::ResetForTesting();
    // The flag that limits creation to one banner is cleared by hand; resetting the SDK alone
    // would leave the adapter believing it had already created its unit.
    custom->isCalledCreateBanner = false;
    // The type is changed on the running manager, which shows that the adapter reads it at each
    // creation and not once at start-up.
    if (Advertisements* ads = Advertisements::Instance()) ads->adsBannerType = BannerType::Adaptive;
    custom->ShowBanner(nullptr);
    ASSERT_TRUE(max::MaxSdk::Banner("b-2"));
    EXPECT_TRUE(max::MaxSdk::Banner("b-2")->extraParameters.empty());
    EXPECT_FLOAT_EQ(max::MaxSdk::Banner("b-2")->width, 0);
}

TEST_F(CustomAppLovinTest, AFailedBannerReportsFalseAndTheManagerTriesTheNextNetwork) {
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::AppLovin).Format(AdFormat::Banner).fillRate = 0;
    Advertisements* ads = StartWith(MaxAsset("", "", /*withAdmob=*/true));
    Seconds(0.5f);
    ASSERT_NE(admob, nullptr);
    std::vector<AdEventData> failed;
    Record(ads->OnBannerLoadFailed, failed);
    // The show goes through the manager, not the adapter, because passing a false result on to the
    // next network in order is the manager's work.
    ads->ShowBanner();
    Seconds(0.3f);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].AdErrorMessage, "No Fill");
    EXPECT_EQ(admob->bannerShows, 1) << "the fallback is asked in the same sequence";
    EXPECT_TRUE(ads->IsBannerOnScreen());
}

TEST_F(CustomAppLovinTest, NoBannerLoadStartsWithoutInternetAndNothingIsReported) {
    StartLoaded();
    SetInternet(false);
    int results = 0;
    custom->ShowBanner([&](bool) { ++results; });
    Seconds(0.5f);
    EXPECT_EQ(Count("CreateBanner"), 0);
    // Offline, the callback gets no answer at all, not even false, so the manager is not prompted
    // to try another network on this path.
    EXPECT_EQ(results, 0);
}

// ---------------------------------------------------------------- consent and identity

TEST_F(CustomAppLovinTest, ConsentIsStoredAndPassedToTheSdkAndThereIsNoBuiltInWindow) {
    StartLoaded();
    EXPECT_FALSE(custom->CCPAConsentWasSet());
    EXPECT_EQ(custom->GetCCPAConsent(), UserConsent::Unset);
    // False means refusal: it is stored as Deny and raises do-not-sell in the same call, with no
    // time step needed between the setter and the SDK flag.
    custom->SetCCPAConsent(false);
    EXPECT_EQ(engine::Prefs::GetInt("CcpaConsent"), static_cast<int>(UserConsent::Deny));
    EXPECT_TRUE(max::MaxSdk::IsDoNotSell());
    custom->SetGDPRConsent(false);
    EXPECT_EQ(custom->GetGDPRConsent(), UserConsent::Deny);
    EXPECT_FALSE(max::MaxSdk::HasUserConsent());
    custom->SetGDPRConsent(true);
    EXPECT_TRUE(max::MaxSdk::HasUserConsent());

    EXPECT_FALSE(custom->HasBuiltInConsentWindow());
    int done = 0;
    // With no window to show, the callback runs immediately, so a start-up flow waiting on consent
    // can carry on.
    custom->ShowBuiltInConsentWindow([&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(custom->SupportedAdvertiser(), SupportedAdvertisers::AppLovin);
    EXPECT_FALSE(custom->IsNativeAdAvailable());
    EXPECT_FALSE(custom->IsMrecAvailable());
    EXPECT_FALSE(custom->GetNativeAdData());
    // Banner availability is true before a banner has been requested, so it does not tell whether
    // one is loaded.
    EXPECT_TRUE(custom->IsBannerAvailable());
}

}  // namespace
}  // namespace adstest
