// The AdMob adapter over the simulated Google Mobile Ads and UMP SDKs, driven through the real manager with a
// scripted sandbox: start-up, request extras, the retry back-off and the focus rule, app-open expiry, the
// frame-step handling of full-screen events, revenue, banners with the collapsible rule, native limits, the
// connectivity rule and the consent window.
#include "kit/ads/admob/custom_admob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/util/md5.h"
#include "kit/ads/ads_manager_env.h"
#include "platform/ads/admob/google_mobile_ads.h"
#include "platform/ads/sandbox/ad_sandbox.h"
#include "platform/ads/sandbox/test_ad_screens.h"
#include "platform/ads/ump/user_messaging_platform.h"

namespace adstest {
namespace {

namespace gma = platform::admob;
namespace ump = platform::ump;
namespace sandbox = platform::ads;
using platform::EventDestination::kAdjust;
using platform::EventDestination::kFirebase;
using sandbox::AdFormat;
using sandbox::AdNetwork;
namespace Screens = platform::ads::TestAdScreens;

/// An AdMob-only settings asset; `top` adds members to the asset and `platform` to its Android entry.
std::string AdmobAsset(const std::string& top = "", const std::string& platform = "", bool useGDPR = false) {
    // The members form one JSON object, so `platform` lands inside the Android entry, after the
    // identifiers, and `top` lands after the last asset member. Both are spliced in with a leading
    // comma. Callers therefore pass bare members such as `"directedForChildren": true`, with no
    // comma at either end and no outer braces.
    std::string text = R"({"mediationSettings": [{"advertiser": "Admob", "advertiserName": "Admob",
        "bannerSettings": {"adType": "Banner", "order": 1}, "interstitialSettings": {"adType": "Interstitial", "order": 1},
        "rewardedSettings": {"adType": "Rewarded", "order": 1}, "appOpenSettings": {"adType": "AppOpen", "order": 1},
        "nativeSettings": {"adType": "Native", "order": 1}}],
      "advertiserSettings": [{"advertiser": "Admob", "useSDK": true, "useGDPR": )" +
                       std::string(useGDPR ? "true" : "false") +
                       R"(, "platformSettings": [{"platform": "Android",
        "idBanner": {"id": "b-1"}, "idInterstitial": {"id": "i-1"}, "idRewarded": {"id": "r-1"},
        "idAppOpen": {"id": "o-1"}, "idNative": {"id": "n-1"})" +
                       (platform.empty() ? "" : ", " + platform) + R"(}]}],
      "enableLoadingShow": false, "useAdmobCollapsibleBanner": true, "intervalCollapsibleBannerFromStart": 0,
      "intervalBetweenCollapsibleBanner": 5)";
    // An empty `top` adds no comma either, because a trailing comma before the closing brace would
    // make the JSON invalid.
    if (!top.empty()) text += ", " + top;
    return text + "}";
}

// Puts the real AdMob adapter under the manager and gives each test its own scripted sandbox.
// Tests change the script through `AdSandbox::MutableConfig()` after set-up, age ads by moving
// `deviceNow`, and read what was asked of the SDK from the request log. Simulated time only
// advances through `Seconds`, `Frames` or `RunUntil`, so whatever happens between two such calls
// happened synchronously.
class CustomAdmobTest : public AdapterTest<CustomAdmob> {
protected:
    // The base set-up runs first because it registers a FakeNetwork for both networks;
    // `UseAdapter` then replaces the AdMob one. In the other order the base would overwrite the
    // real adapter and `custom` would stay null.
    void SetUp() override {
        AdapterTest::SetUp();
        // The request log, request configuration and consent state belong to the SDKs as a whole
        // rather than to this fixture, so they are cleared here as well as in the tear-down. A
        // count such as `Requests("banner") == 1` relies on starting from an empty log.
        gma::MobileAds::ResetForTesting();
        ump::ResetForTesting();
        // A revenue of 0.001234 is 1234 micros, the figure the revenue test follows through the
        // paid notice and the telemetry events.
        ScriptFormats(config, AdNetwork::Admob, 0.001234);
        config.consent.updateLatency = 0.1f;
        config.consent.formLoadLatency = 0.1f;
        // The consent form answers by itself half a second after opening, so a test can first see
        // it open and then see the start-up go on without pressing anything.
        config.consent.answerAfter = 0.5f;
        sandbox::AdSandbox::Use(config);
        // The sandbox reads the device time through the fixture on each call, so adding to
        // `deviceNow` takes effect at once. The lambda holds `this`, so it must not be called
        // after the test object is gone.
        sandbox::AdSandbox::SetClock([this] { return deviceNow; });
        UseAdapter(SupportedAdvertisers::Admob);
    }
    // The simulated SDKs go back to their initial state while the manager still exists; the base
    // tear-down then resets the manager and the telemetry. Standard error output is switched on
    // again here because some tests silence it, and that setting would otherwise carry over to
    // later tests.
    void TearDown() override {
        gma::MobileAds::ResetForTesting();
        ump::ResetForTesting();
        sandbox::AdSandbox::Reset();
        engine::Log::SetStderr(true);
        AdapterTest::TearDown();
    }

    // Hides the base version only to supply the AdMob asset as a default. The base call still runs
    // half a second of frames and checks that interstitial, rewarded and app-open are loaded, so a
    // test starting here has those three ready.
    Advertisements* StartLoaded(const std::string& asset = AdmobAsset()) { return AdapterTest::StartLoaded(asset); }
    // Gives the logged requests as "format:unit" in the order they were made, for example
    // "native:n-1", so one comparison checks both order and identifiers.
    static std::vector<std::string> Formats() {
        std::vector<std::string> out;
        for (const auto& r : gma::MobileAds::RequestLog()) out.push_back(r.format + ":" + r.adUnitId);
        return out;
    }
    // Searches the log from its end, so the newest request of the format wins. When there is none,
    // it records a test failure and returns an empty record so that the caller still has something
    // to read; a following `Extras.at(...)` then throws, since the map is empty.
    static const gma::RequestRecord& LastRequest(const std::string& format) {
        const auto& log = gma::MobileAds::RequestLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->format == format) return *it;
        static gma::RequestRecord none;
        ADD_FAILURE() << "no " << format << " request";
        return none;
    }
    // Counts since the last reset of the SDK, not since the start of a step. Tests that look at
    // one step therefore take the count before it and compare the difference.
    static int Requests(const std::string& format) {
        int n = 0;
        for (const auto& r : gma::MobileAds::RequestLog()) n += r.format == format;
        return n;
    }
    sandbox::SandboxConfig config;
    // Seconds on the device clock. Frames do not move it, so an ad loaded during a test is stamped
    // with exactly this value until the test adds to it.
    double deviceNow = 1.7e9;
};

// ---------------------------------------------------------------- start-up

TEST_F(CustomAdmobTest, StartsWithTheAssetsIdentifiersAndLoadsNativeAppOpenInterstitialRewardedInOrder) {
    // Returns before a frame has run, so the checks up to the empty request log see what
    // initialization does synchronously. The SDK needs 0.1 s to start, and the loads come only
    // after that.
    StartWith(AdmobAsset());
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->initialized);
    EXPECT_EQ(custom->interstitialId, "i-1");
    EXPECT_EQ(custom->bannerId, "b-1");
    EXPECT_TRUE(gma::MobileAds::RaiseAdEventsOnUnityMainThread());
    gma::RequestConfiguration rc = gma::MobileAds::GetRequestConfiguration();
    EXPECT_EQ(rc.TestDeviceIds, (std::vector<std::string>{""}));
    EXPECT_EQ(rc.TagForChildDirectedTreatment, gma::TagForChildDirectedTreatment::Unspecified);
    EXPECT_EQ(rc.MaxAdContentRating, gma::MaxAdContentRating::Unspecified);
    EXPECT_TRUE(gma::MobileAds::RequestLog().empty()) << "nothing loads before the SDK has started";

    // Covers the 0.1 s start of the SDK and the 0.1 s answers of the loads, with room for the
    // frames in between.
    Seconds(0.5f);
    EXPECT_EQ(Formats(), (std::vector<std::string>{"native:n-1", "appOpen:o-1", "interstitial:i-1", "rewarded:r-1"}));
    EXPECT_TRUE(LastRequest("appOpen").request.Extras.empty()) << "app-open loads use a plain request";
    EXPECT_EQ(LastRequest("interstitial").request.Extras,
              (std::map<std::string, std::string>{{"is_designed_for_families", "false"}, {"npa", "0"}, {"rdp", "0"}}));
    EXPECT_TRUE(custom->IsInterstitialAvailable());
    EXPECT_TRUE(custom->IsRewardVideoAvailable());
    EXPECT_TRUE(custom->IsAppOpenAvailable());
    EXPECT_TRUE(custom->IsNativeAdAvailable());
}

TEST_F(CustomAdmobTest, StoredConsentBecomesTheNpaAndRdpExtras) {
    struct Case {
        int consent, ccpa;
        const char* npa;
        const char* rdp;
    };
    // Only the value 2 switches a flag on: user consent 2 gives npa "1" and CCPA 2 gives rdp "1".
    // In the last row user consent is stored as 0 and CCPA is not stored at all, because
    // `StartWith` skips negative values; both flags stay "0".
    const Case cases[] = {{1, 1, "0", "0"}, {2, 1, "1", "0"}, {1, 2, "0", "1"}, {0, -1, "0", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.consent) + "/" + std::to_string(c.ccpa));
        StartWith(AdmobAsset(), c.consent, c.ccpa);
        Seconds(0.5f);
        const auto& extras = LastRequest("rewarded").request.Extras;
        EXPECT_EQ(extras.at("npa"), c.npa);
        EXPECT_EQ(extras.at("rdp"), c.rdp);
        // Each row needs a whole new run: the manager is dropped first, then the run is ended and
        // the SDK's log is emptied, so `LastRequest` cannot pick up a request of the row before.
        Advertisements::ResetForTests();
        EndRun();
        gma::MobileAds::ResetForTesting();
        // Without a new store the third row's CCPA value of 2 would still be there for the fourth
        // row, which writes none, and its rdp would come out as "1" instead of "0".
        engine::Prefs::Use(engine::MakeMemoryStore());
    }
}

TEST_F(CustomAdmobTest, AChildDirectedEntryAndTestDevicesShapeTheRequestConfiguration) {
    // The two switches live at different levels: test devices are set for the whole asset, while
    // the child-directed flag belongs to the Android entry. The latter drives the content rating,
    // both age tags and a request extra.
    StartWith(AdmobAsset(R"("enableTestAllDevices": true)", R"("directedForChildren": true)"));
    gma::RequestConfiguration rc = gma::MobileAds::GetRequestConfiguration();
    EXPECT_EQ(rc.MaxAdContentRating, gma::MaxAdContentRating::G);
    EXPECT_EQ(rc.TagForChildDirectedTreatment, gma::TagForChildDirectedTreatment::True);
    EXPECT_EQ(rc.TagForUnderAgeOfConsent, gma::TagForUnderAgeOfConsent::True);
    // The test device is listed by the MD5 hash of its Android id, computed here with the same
    // helper, not by the id itself.
    EXPECT_EQ(rc.TestDeviceIds, (std::vector<std::string>{engine::Md5Hex(android->AndroidId(), true)}));
    Seconds(0.5f);
    EXPECT_EQ(LastRequest("interstitial").request.Extras.at("is_designed_for_families"), "true");
}

TEST_F(CustomAdmobTest, HeldBackFormatsWaitForTheManualTriggerWhichCountsOnce) {
    // Only app-open and interstitial carry a manual flag. Rewarded and native have none, so they
    // load at start-up even though the load type is "Manual".
    Advertisements* ads =
        StartWith(AdmobAsset(R"("loadAdsType": "Manual", "appOpenLoadManual": true, "interLoadManual": true)"));
    Seconds(0.5f);
    EXPECT_EQ(Requests("appOpen"), 0);
    EXPECT_EQ(Requests("interstitial"), 0);
    EXPECT_EQ(Requests("rewarded"), 1);
    // Two calls with no frame between them must still produce a single load per held-back format,
    // and must not load again the formats that have already been asked for.
    ads->LoadAdsManual();
    ads->LoadAdsManual();
    Seconds(0.5f);
    EXPECT_EQ(Requests("appOpen"), 1);
    EXPECT_EQ(Requests("interstitial"), 1);
    EXPECT_EQ(Requests("rewarded"), 1);
    EXPECT_EQ(Requests("native"), 1);
}

// ---------------------------------------------------------------- retries

TEST_F(CustomAdmobTest, InterstitialRetriesWaitTwoToTheCountUpToSixtyFourThenStopUntilFocus) {
    // With a fill rate of 0 each interstitial load fails. It is set before the manager starts so
    // that the very first load fails too.
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::Admob).Format(AdFormat::Interstitial).fillRate = 0;
    Advertisements* ads = StartWith(AdmobAsset());
    std::vector<float> requests;
    // Listening after `StartWith` still catches the first request, because loads wait for the
    // SDK's start and no frame has run yet.
    RecordTimes(ads->OnInterRequest, requests);
    std::vector<AdEventData> failures;
    Record(ads->OnInterLoadFailed, failures);

    // The waits add up to 2 + 4 + 8 + 16 + 32 + 5 × 64 = 382 s, plus about 0.1 s for each load.
    // Running 500 s leaves more than 100 s, longer than the largest wait, in which a twelfth
    // request would show up if the retries did not stop. The coarser step keeps this at 10,000
    // frames.
    Seconds(500, 0.05f);
    // The first load and ten retries; the eleventh failure finds the count at its maximum.
    ASSERT_EQ(requests.size(), 11u);
    // The wait is 2 to the retry count, from 2^1 = 2 up to 2^6 = 64, and stays at 64 for retries
    // seven to ten. Eleven requests have exactly ten gaps.
    ExpectGaps(requests, {2, 4, 8, 16, 32, 64, 64, 64, 64, 64});
    EXPECT_EQ(custom->currentRetryInterstitial, 10);
    ASSERT_EQ(failures.size(), 11u);
    EXPECT_EQ(failures[0].AdErrorMessage, "No fill.");
    EXPECT_EQ(failures[0].AdPlatForm, "Admob");
    EXPECT_EQ(custom->interstitialErrorLoadFailed.ErrorCode, "3");

    // Regaining focus loads once more; its failure schedules nothing.
    engine::Runtime::SendApplicationFocus(true);
    // Three times the longest wait, so a retry scheduled by this failure would have been seen. The
    // counter stays at 10, which is what keeps the format from retrying by itself.
    Seconds(200, 0.05f);
    EXPECT_EQ(requests.size(), 12u);
    EXPECT_EQ(custom->currentRetryInterstitial, 10);
}

TEST_F(CustomAdmobTest, AWaitAdditionIsAddedToEveryRetryAndASuccessResetsTheCount) {
    Advertisements* ads = StartWith(AdmobAsset(R"("WaitAdditionRetryLoadAd": 3)"));
    sandbox::AdSandbox::ClearScripts();
    std::vector<float> requests;
    RecordTimes(ads->OnRewardedRequest, requests);
    // Two scripted answers fail the first two loads; the third finds no script left and gets the
    // configured answer, which fills. They are queued before a frame has run, so the start-up load
    // takes the first one.
    for (int i = 0; i < 2; ++i)
        sandbox::AdSandbox::ScriptLoadFail(AdNetwork::Admob, AdFormat::Rewarded, sandbox::LoadFailure::NetworkError,
                                           0.1f);
    Seconds(20, 0.05f);
    ASSERT_EQ(requests.size(), 3u);
    // The addition comes on top of the power of two: 3 + 2 = 5 s, then 3 + 4 = 7 s, each plus the
    // 0.1 s the failed load itself takes.
    EXPECT_NEAR(requests[1] - requests[0], 3 + 2 + 0.1f, 0.3f);
    EXPECT_NEAR(requests[2] - requests[1], 3 + 4 + 0.1f, 0.3f);
    EXPECT_TRUE(custom->IsRewardVideoAvailable());
    // The count stood at 2 after the failures. The successful load sets it back to 0, so a later
    // failure would begin again with the shortest wait.
    EXPECT_EQ(custom->currentRetryRewardedVideo, 0);
}

// ---------------------------------------------------------------- app-open

TEST_F(CustomAdmobTest, AnAppOpenAdExpiresFourHoursAfterItLoaded) {
    Advertisements* ads = StartLoaded();
    // The load was stamped with the unmoved `deviceNow`, so the age is exact: 14,399 s is still
    // fresh and 14,400 s is already expired. The limit itself counts as expired.
    deviceNow += 4 * 3600 - 1;
    EXPECT_TRUE(custom->IsAppOpenAvailable());
    deviceNow += 1;
    EXPECT_FALSE(custom->IsAppOpenAvailable());
    EXPECT_FALSE(ads->IsAppOpenAvailable());
    int closed = 0;
    custom->ShowAppOpenAd([&] { ++closed; });
    EXPECT_EQ(closed, 1) << "a stale ad runs the closing callback at once";
    // The placement has four fields separated by bars, here with the last three empty. Through the
    // manager the caller gets its callback at once as well, so code waiting for the ad to close
    // does not hang on an expired one.
    ads->ShowAppOpenAdWithNoConditions("resume|||", [&] { ++closed; });
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(Screens::IsFullScreenOpen());
}

TEST_F(CustomAdmobTest, AnAppOpenShowReportsAtOnceAndReloadsAfterClosing) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> notices;
    // Three events feed one list, which makes the order across them visible and not just the order
    // within each.
    for (auto* e : {&ads->OnAppOpenOpen, &ads->OnAppOpenClosed, &ads->OnAppOpenRequest}) Record(*e, notices);
    int paid = 0;
    ads->OnPaid.Add([&](const std::string&, const std::string& type, const AdPaidData&) {
        EXPECT_EQ(type, "AppOpen");
        ++paid;
    });
    int closed = 0;
    custom->ShowAppOpenAd([&] { ++closed; });
    // The ad plays for 1 s, so half a second in it is open and paid but not closed. The next 0.6 s
    // carries it past its end.
    Seconds(0.5f);
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"open"}));
    EXPECT_EQ(paid, 1);
    Seconds(0.6f);
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"open", "closed", "request"}));
    EXPECT_EQ(closed, 1);
    // Durations are reported in milliseconds. The tolerance allows for the frames on which opening
    // and closing are noticed.
    EXPECT_NEAR(static_cast<double>(notices[1].AdDuration), 1000, 60);
    Seconds(0.3f);
    EXPECT_TRUE(custom->IsAppOpenAvailable());
}

// ---------------------------------------------------------------- interstitial and revenue

TEST_F(CustomAdmobTest, AnInterstitialReportsOpenAndCloseInTheFrameStepAndRevenueAtOnce) {
    Advertisements* ads = StartLoaded();
    // Revenue is credited to the level being played, so a level has to be running for
    // `revenueInLevel` to be checked further down.
    tracking->LogLevelStart(3, LevelTrackingMode::Normal);
    std::vector<AdEventData> notices;
    std::vector<std::string> sequence;
    for (auto* e : {&ads->OnInterCallShow, &ads->OnInterOpen, &ads->OnInterClosed, &ads->OnInterCallLoad})
        e->Add([&](const AdEventData& d) {
            notices.push_back(d);
            sequence.push_back(d.AdAction);
        });
    std::vector<AdPaidData> paid;
    ads->OnPaid.Add([&](const std::string& network, const std::string& type, const AdPaidData& d) {
        EXPECT_EQ(network, "Admob");
        EXPECT_EQ(type, "Interstitial");
        paid.push_back(d);
        sequence.push_back("paid");
    });
    At(10);
    int closed = 0;
    ads->ShowInterstitialWithPlacement("levelcomplete|level_3|Normal|popup_win_level_3", [&] { ++closed; });
    // The ad is on screen as soon as the call returns, although its open notice is only sent once
    // frames run.
    EXPECT_TRUE(Screens::IsFullScreenOpen());
    Seconds(0.5f);
    // The paid handler acts when the event arrives; the opening waits for the adapter's next frame step.
    EXPECT_EQ(sequence, (std::vector<std::string>{"call_show", "paid", "open"}));
    EXPECT_EQ(notices[1].AdDistance, 0) << "the first opening has no earlier one to measure from";
    EXPECT_EQ(closed, 0);
    Seconds(0.6f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sequence, (std::vector<std::string>{"call_show", "paid", "open", "closed", "call_load"}));
    EXPECT_NEAR(static_cast<double>(notices[2].AdDuration), 1000, 60);
    EXPECT_EQ(notices[2].AdPlacement, "levelcomplete|level_3|Normal|popup_win_level_3");

    // Revenue: micros over a million in single precision, everywhere it goes.
    ASSERT_EQ(paid.size(), 1u);
    // Computed in float and then widened, because the checks below compare exactly. The double
    // literal 0.001234 differs from this value in its later digits and would fail them.
    const double value = static_cast<double>(1234.0f / 1000000.0f);
    EXPECT_EQ(paid[0].Value, value);
    EXPECT_EQ(paid[0].MicroValue, 1234);
    EXPECT_EQ(paid[0].DefaultValue, 1234);
    EXPECT_EQ(paid[0].CurrencyCode, "USD");
    EXPECT_EQ(paid[0].Precision, "Estimated");
    EXPECT_EQ(paid[0].Mediation, "AdMob Network");
    EXPECT_EQ(paid[0].AdUnit, "i-1");
    EXPECT_DOUBLE_EQ(tracking->eventLevelPlay->revenueInLevel, value);
    auto firebase = telemetrytest::TelemetryTest::EventsNamed(kFirebase, "ad_impression_admob");
    ASSERT_EQ(firebase.size(), 1u);
    EXPECT_DOUBLE_EQ(firebase[0].Params().value("value", 0.0), value);
    EXPECT_EQ(firebase[0].Params().value("ad_source", ""), "AdMob Network");
    int adjustRevenue = 0;
    for (const auto& e : telemetrytest::TelemetryTest::Events(kAdjust))
        if (e.kind == platform::EventKind::kAdRevenue) ++adjustRevenue;
    EXPECT_EQ(adjustRevenue, 1);

    // A second interstitial measures its distance from the first one's closing.
    Seconds(1);
    At(20);
    // Taken before the second show, since showing may move the stored time. It is measured in real
    // time, so setting the game time to 20 just above does not affect it.
    float sinceClose = engine::Time::unscaledTime - custom->timeShowInterstitial;
    ads->ShowInterstitialWithPlacement("settings|level_3|Normal|close_settings", [&] { ++closed; });
    Seconds(0.5f);
    // The first show left four notices at indexes 0 to 3: call_show, open, closed and call_load.
    // The second adds its call_show at 4 and its open at 5. Payments go only into `sequence`, so
    // they do not shift these indexes.
    ASSERT_GE(notices.size(), 6u);
    EXPECT_EQ(notices[5].AdAction, "open");
    // The distance is in milliseconds. The opening is handled slightly after `sinceClose` was
    // read, so the accepted range runs from 30 ms below to 130 ms above it.
    EXPECT_NEAR(static_cast<double>(notices[5].AdDistance), sinceClose * 1000 + 50, 80);
}

TEST_F(CustomAdmobTest, AnInterstitialThatFailsToShowCallsBackAndReloadsAfterATenthOfASecond) {
    sandbox::ShowOutcome fail;
    fail.fail = true;
    sandbox::AdSandbox::ScriptShow(AdNetwork::Admob, AdFormat::Interstitial, fail);
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> failed;
    Record(ads->OnInterShowFailed, failed);
    int closed = 0;
    std::string network;
    custom->ShowInterstitial([&](const std::string& n) {
        ++closed;
        network = n;
    });
    // Read after the show call but before a frame has run, so the reload that follows the failure
    // is not in it yet.
    int before = Requests("interstitial");
    Seconds(0.1f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(network, "Admob");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].AdErrorMessage.empty());
    // The reload is delayed by a tenth of a second after the failure; this span covers that delay
    // and the frames around it.
    Seconds(0.3f);
    EXPECT_EQ(Requests("interstitial"), before + 1);

    // With no ad at all the callback runs at once, with the network's name.
    custom->interstitial.reset();
    custom->ShowInterstitial([&](const std::string& n) {
        ++closed;
        network = n;
    });
    // No frame runs between the call and this check, which proves that the callback is synchronous
    // when there is nothing to show.
    EXPECT_EQ(closed, 2);
}

// ---------------------------------------------------------------- rewarded

TEST_F(CustomAdmobTest, TheRewardIsPassedOnInTheFrameStepAfterItIsEarnedAndNeverWithoutIt) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> notices;
    for (auto* e : {&ads->OnRewardedOpen, &ads->OnRewardedRecieve, &ads->OnRewardedClosed}) Record(*e, notices);
    std::vector<bool> rewards;
    custom->ShowRewardVideo([&](bool earned) { rewards.push_back(earned); }, "gameplay|level_2|Normal|skip_level_2");
    // The reward falls due 0.5 s into the ad. At 0.4 s nothing may have been passed on; at 0.7 s
    // it must have been, while the ad itself still plays until 1 s.
    Seconds(0.4f);
    EXPECT_TRUE(rewards.empty());
    Seconds(0.3f);
    EXPECT_EQ(rewards, (std::vector<bool>{true}));
    Seconds(0.6f);
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"open", "receive", "closed"}));
    EXPECT_EQ(rewards.size(), 1u);

    // Closed before the countdown: the closing is reported, the reward never.
    Seconds(0.5f);
    ASSERT_TRUE(custom->IsRewardVideoAvailable());
    custom->ShowRewardVideo([&](bool earned) { rewards.push_back(earned); });
    // Closing at 0.2 s is well before the reward at 0.5 s. The 2 s afterwards go beyond both the
    // reward time and the ad's full length, so a late reward would be noticed.
    Seconds(0.2f);
    EXPECT_TRUE(Screens::PressClose());
    Seconds(2);
    EXPECT_EQ(rewards.size(), 1u);
    EXPECT_EQ(Actions(notices).back(), "closed");

    // Nothing ready: nothing stored, nothing called.
    custom->rewardedVideo.reset();
    // Cleared by hand so that the last check can only fail if this show call stored its callback;
    // one left from the ad that was closed early would otherwise be mistaken for it.
    custom->OnCompleteMethod = nullptr;
    custom->ShowRewardVideo([&](bool earned) { rewards.push_back(earned); });
    Seconds(1);
    EXPECT_EQ(rewards.size(), 1u);
    EXPECT_FALSE(custom->OnCompleteMethod);
}

TEST_F(CustomAdmobTest, ARewardedShowFailureSendsItsNoticeOnlyAndReloads) {
    sandbox::ShowOutcome fail;
    fail.fail = true;
    sandbox::AdSandbox::ScriptShow(AdNetwork::Admob, AdFormat::Rewarded, fail);
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> failed;
    Record(ads->OnRewardedShowFailed, failed);
    int calls = 0;
    custom->ShowRewardVideo([&](bool) { ++calls; });
    int before = Requests("rewarded");
    Seconds(0.5f);
    EXPECT_EQ(failed.size(), 1u);
    // Unlike an interstitial, a rewarded ad that cannot be shown does not call its caller back.
    // Code that has to react to the failure must listen to the show-failed notice.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Requests("rewarded"), before + 1);
}

// ---------------------------------------------------------------- banner

TEST_F(CustomAdmobTest, AnAdaptiveBannerReportsItsHeightAndItsResultOnceLoaded) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> notices;
    for (auto* e : {&ads->OnBannerCallLoad, &ads->OnBannerRequest, &ads->OnBannerLoaded}) Record(*e, notices);
    std::vector<AdPaidData> paid;
    ads->OnPaid.Add([&](const std::string&, const std::string& type, const AdPaidData& d) {
        if (type == "Banner") paid.push_back(d);
    });
    ads->ShowBanner();
    // The banner counts as on screen only once its load has answered, 0.1 s later, not when it is
    // asked for.
    EXPECT_FALSE(ads->IsBannerOnScreen());
    Seconds(0.5f);
    ASSERT_EQ(paid.size(), 1u) << "one impression of the loaded banner";
    EXPECT_EQ(paid[0].Mediation, "AdMob Network") << "the impression comes after the load was handled";
    EXPECT_EQ(paid[0].AdUnit, "b-1");
    EXPECT_TRUE(ads->IsBannerOnScreen());
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"load", "create", "loaded"}));
    EXPECT_EQ(notices[2].AdNote, "Normal banner");
    EXPECT_EQ(notices[2].AdSource, "AdMob Network");
    // The expected height comes from a separate view of the same adaptive size instead of a fixed
    // number, so the check follows the simulated screen. Its unit id plays no part in the
    // measurement.
    const float expected = gma::BannerView("x", gma::AdSize::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(
                                                    gma::AdSize::FullWidth),
                                           gma::AdPosition::Bottom)
                               .GetHeightInPixels();
    EXPECT_GT(expected, 0);
    EXPECT_EQ(ads->GetBannerHeight(), expected);
    ASSERT_EQ(Screens::BannerIds().size(), 1u);
    EXPECT_TRUE(Screens::Banner(Screens::BannerIds()[0])->visible);

    // Hidden after it loaded: hidden, and shown again without a new load.
    ads->HideBanner();
    EXPECT_FALSE(Screens::Banner(Screens::BannerIds()[0])->visible);
    // Contrast with hiding during a load, which sets this flag. A loaded banner is kept, so
    // showing it again needs no second request.
    EXPECT_FALSE(custom->forceReload);
    ads->ShowBanner();
    EXPECT_EQ(Requests("banner"), 1);
    EXPECT_TRUE(Screens::Banner(Screens::BannerIds()[0])->visible);
}

TEST_F(CustomAdmobTest, AFailedAdmobBannerFallsThroughToAppLovinAndThenToNoBanners) {
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::Admob).Format(AdFormat::Banner).fillRate = 0;
    engine::Log::SetLevel(engine::LogLevel::Info);
    engine::Log::SetStderr(false);  // the debug log is on for the one line this test reads
    // Both networks are listed, AdMob with order 1 and AppLovin with order 2. AdMob is the real
    // adapter, while AppLovin stays a FakeNetwork, which answers "shown" unless told otherwise.
    Advertisements* ads = StartWith(AdAsset(true, true, R"("debugLog": true)"));
    Seconds(0.5f);
    ASSERT_NE(appLovin, nullptr);
    ads->ShowBanner();
    Seconds(0.3f);
    EXPECT_EQ(appLovin->bannerShows, 1) << "AppLovin's banner is asked in the same sequence";
    EXPECT_TRUE(ads->IsBannerOnScreen());
    EXPECT_FALSE(custom->banner) << "a failed view is destroyed";

    // The capture starts after the first show, so the count below covers the second sequence
    // alone, in which both networks fail.
    kittest::LogCapture log;
    appLovin->bannerAnswers = {false};
    ads->ShowBanner();
    Seconds(0.3f);
    EXPECT_FALSE(ads->IsBannerOnScreen());
    EXPECT_EQ(appLovin->bannerShows, 2);
    EXPECT_EQ(log.CountContaining("No Banners Available", engine::LogLevel::Info), 1);
}

TEST_F(CustomAdmobTest, AForcedReloadAsksForOneCollapsibleBannerWithAFreshRequestId) {
    Advertisements* ads = StartLoaded();
    At(10);
    ads->ShowBannerCollap();
    Seconds(0.5f);
    // Kept as a copy, because the id in it is compared with that of a much later request.
    const auto first = LastRequest("banner").request.Extras;
    ASSERT_TRUE(first.count("collapsible"));
    EXPECT_EQ(first.at("collapsible"), "bottom");
    const std::string id = first.at("collapsible_request_id");
    // The format of a random UUID: 32 hex digits and 4 dashes make 36 characters, the first dash
    // sits at index 8, and the version digit 4 is at index 14.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_TRUE(custom->banner->IsCollapsible());
    // Its impression starts the collapsible interval.
    EXPECT_GT(ads->timeShowCollapsibleBanner, 0);
    EXPECT_FALSE(ads->CanShowCollapsibleBanner());

    // Within the interval the request only shows the current banner again.
    ads->ShowBannerCollap();
    Seconds(0.4f);
    EXPECT_EQ(Requests("banner"), 1);

    // A plain reload carries no collapsible extras; after the interval a new forced reload gets a new id.
    custom->DestroyBanner();
    ads->ShowBanner();
    Seconds(0.4f);
    EXPECT_FALSE(LastRequest("banner").request.Extras.count("collapsible"));
    EXPECT_FALSE(LastRequest("banner").request.Extras.count("collapsible_request_id"));
    // Longer than the 5 s collapsible interval set in the asset, so the manager allows a
    // collapsible banner again.
    Seconds(6);
    ads->ShowBannerCollap();
    Seconds(0.4f);
    ASSERT_TRUE(LastRequest("banner").request.Extras.count("collapsible_request_id"));
    EXPECT_NE(LastRequest("banner").request.Extras.at("collapsible_request_id"), id);
}

TEST_F(CustomAdmobTest, HidingABannerBeforeItLoadedReportsFailureAndForcesAFreshLoad) {
    StartLoaded();
    std::vector<bool> results;
    // No frame runs before the hide, so the load is still in flight at that point. The caller must
    // hear `false` from the hide itself, because the destroyed view will not answer any more.
    custom->ShowBanner([&](bool shown) { results.push_back(shown); });
    custom->HideBanner();
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_FALSE(custom->banner);
    EXPECT_TRUE(custom->forceReload);
    Seconds(0.5f);
    EXPECT_EQ(results.size(), 1u) << "the destroyed view's load is never heard of";
    EXPECT_TRUE(Screens::BannerIds().empty());
}

TEST_F(CustomAdmobTest, NoBannerLoadStartsWithoutAnIdentifierOrInternet) {
    StartLoaded();
    // Switched off only after start-up, so the other formats are loaded and the missing connection
    // affects just the banner.
    SetInternet(false);
    bool called = false;
    custom->ShowBanner([&](bool) { called = true; });
    Seconds(0.5f);
    EXPECT_FALSE(called);
    EXPECT_EQ(Requests("banner"), 0);
    EXPECT_TRUE(custom->DisplayResult) << "the callback stays kept for a later load";
}

// ---------------------------------------------------------------- native

TEST_F(CustomAdmobTest, NativeDataIsHandedOutOnceAndNineRegistrationsStopIt) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> callShows;
    Record(ads->OnNativeCallShow, callShows);
    std::optional<NativeAdData> data = ads->GetNativeData("gameplay|level_1|normal|bottom");
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->HeadlineText.empty());
    EXPECT_TRUE(data->IconTexture);
    ASSERT_EQ(callShows.size(), 1u);
    EXPECT_EQ(callShows[0].AdShowResult, "Co_Eligible");
    EXPECT_EQ(callShows[0].AdSource, "Admob");
    // Handing out the content uses up the ready state, although the old content can still be read
    // until the fresh ad arrives.
    EXPECT_FALSE(custom->nativeAdReady);
    // Asked again before the fresh ad arrives: the same content.
    std::optional<NativeAdData> again = custom->GetNativeAdData();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->HeadlineText, data->HeadlineText);
    Seconds(0.4f);
    EXPECT_TRUE(custom->nativeAdReady) << "a fresh native ad is loaded right after one is handed out";
    EXPECT_EQ(Requests("native"), 2);

    sandbox::AdSandbox::ScriptLoad(AdNetwork::Admob, AdFormat::Native, {true, sandbox::LoadFailure::NoFill, 1000});
    std::vector<engine::SceneObject*> objects;
    // Ten attempts against nine places: the last one is ignored and leaves both counts at nine.
    // From then on the adapter gives out no data, even though its ad is still marked ready.
    for (int i = 0; i < 10; ++i) {
        objects.push_back(engine::SceneObject::Create("Part" + std::to_string(i)));
        custom->NativeAdRegisterSceneObject(objects.back());
    }
    EXPECT_EQ(custom->ListNativeAdComponentTypes.size(), 9u) << "a tenth registration finds no free component";
    EXPECT_EQ(custom->nativeAd->RegisteredObjectCount(), 9);
    EXPECT_FALSE(custom->GetNativeAdData());
    int requests = Requests("native");
    EXPECT_FALSE(custom->IsNativeAdAvailable());
    EXPECT_EQ(Requests("native"), requests) << "an ad is still ready, so no second load starts";
    custom->nativeAdReady = false;
    // Asking for availability is not a plain query: when no ad is ready it starts a load itself.
    // Clearing the flag by hand shows this, as the request count goes up by one from this call
    // alone.
    EXPECT_FALSE(custom->IsNativeAdAvailable());
    EXPECT_EQ(Requests("native"), requests + 1);
}

TEST_F(CustomAdmobTest, ANativeClickIsReportedAsClickedThenOpen) {
    Advertisements* ads = StartLoaded();
    std::vector<AdEventData> notices;
    for (auto* e : {&ads->OnNativeClicked, &ads->OnNativeOpen}) Record(*e, notices);
    // The data is taken and a container registered before the click, the same order a native panel
    // would need to display the ad and make it clickable.
    ASSERT_TRUE(ads->GetNativeData("gameplay|level_1|normal|bottom"));
    engine::SceneObject* container = engine::SceneObject::Create("Container");
    custom->NativeAdRegisterSceneObject(container);
    custom->nativeAd->SimulateClick();
    Seconds(0.5f);
    EXPECT_EQ(Actions(notices), (std::vector<std::string>{"clicked", "open"}));
    EXPECT_EQ(notices[0].AdSource, "AdMob Network");
}

// ---------------------------------------------------------------- connectivity and focus

TEST_F(CustomAdmobTest, LoadsWithoutInternetWaitForItAndFramesOfflineResetTheCounts) {
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::Admob).Format(AdFormat::Interstitial).fillRate = 0;
    StartWith(AdmobAsset());
    // The first load has failed by now, so the count is 1 and the retry is due 2 s after the
    // failure. The 3 s spent offline below go past that moment.
    Seconds(0.5f);
    EXPECT_EQ(custom->currentRetryInterstitial, 1);
    SetInternet(false);
    Seconds(3, 0.05f);  // the retry comes due while offline
    // The due retry is held back by this flag instead of being sent. Offline frames also clear the
    // count, so the waiting load does not use up an attempt.
    EXPECT_TRUE(custom->isLockReloadInter);
    EXPECT_EQ(custom->currentRetryInterstitial, 0);
    int before = Requests("interstitial");
    sandbox::AdSandbox::MutableConfig().Network(AdNetwork::Admob).Format(AdFormat::Interstitial).fillRate = 1;
    SetInternet(true);
    Seconds(0.1f);
    EXPECT_FALSE(custom->isLockReloadInter);
    EXPECT_EQ(Requests("interstitial"), before + 1);
    Seconds(0.4f);
    EXPECT_TRUE(custom->IsInterstitialAvailable());
}

TEST_F(CustomAdmobTest, RegainingFocusReloadsOnlyFormatsThatUsedUpTheirRetries) {
    StartLoaded();
    int before = Requests("interstitial") + Requests("rewarded") + Requests("appOpen");
    // The formats are loaded and their counts are below the maximum, so focus changes nothing
    // here.
    engine::Runtime::SendApplicationFocus(true);
    EXPECT_EQ(Requests("interstitial") + Requests("rewarded") + Requests("appOpen"), before);
    custom->interstitial.reset();
    // Together with the dropped ad, this puts the interstitial in the state reached after ten
    // failed retries without simulating several minutes. Rewarded and app-open keep their ads,
    // hence exactly one more request.
    custom->currentRetryInterstitial = custom->maxRetryCount;
    engine::Runtime::SendApplicationFocus(false);
    engine::Runtime::SendApplicationFocus(true);
    EXPECT_EQ(Requests("interstitial") + Requests("rewarded") + Requests("appOpen"), before + 1);
}

// ---------------------------------------------------------------- consent

TEST_F(CustomAdmobTest, AdmobsConsentWindowOpensEvenWithItsGdprSwitchOffAndPausesTheGame) {
    // A negative user consent leaves the stored value absent, which is what makes the manager ask.
    // The asset keeps `useGDPR` at false, so the window opens despite that switch.
    Advertisements* ads = StartWith(AdmobAsset(), -1);
    EXPECT_TRUE(ads->isGDPRAvailable);
    EXPECT_FALSE(custom->initialized) << "the networks wait for the window";
    ASSERT_TRUE(telemetrytest::TelemetryTest::RunUntil([] { return Screens::IsConsentFormOpen(); }, 120));
    EXPECT_EQ(engine::Time::timeScale, 0);
    // The form answers by itself after 0.5 s, and only then are the networks initialized. The time
    // scale is checked afterwards, once more frames have run.
    EXPECT_TRUE(telemetrytest::TelemetryTest::RunUntil([this] { return custom->initialized; }, 120));
    EXPECT_FALSE(Screens::IsConsentFormOpen());
    EXPECT_EQ(ump::ConsentInformation::GetConsentStatus(), ump::ConsentStatus::Obtained);
    EXPECT_EQ(ump::ConsentForm::LastAnswer(), "accept");
    EXPECT_TRUE(custom->GDPRConsentWasSet());
    Seconds(0.5f);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_TRUE(custom->IsInterstitialAvailable());
}

TEST_F(CustomAdmobTest, AnObtainedStatusFinishesTheWindowWithoutAForm) {
    // The status is stored under the consent SDK's own keys before the manager starts, so its
    // update finds consent already obtained and has no reason to open a form that is available.
    engine::Prefs::SetInt("UMP_consentStatus", static_cast<int>(ump::ConsentStatus::Obtained));
    engine::Prefs::SetInt("UMP_formAvailable", 1);
    StartWith(AdmobAsset(), -1);
    bool formSeen = false;
    EXPECT_TRUE(telemetrytest::TelemetryTest::RunUntil(
        [&] {
            // Checked on each poll and remembered, because a form that opened and closed again
            // before initialization would be missed by a single check at the end.
            formSeen = formSeen || Screens::IsConsentFormOpen();
            return custom->initialized;
        },
        120));
    EXPECT_FALSE(formSeen);
    EXPECT_EQ(engine::Time::timeScale, 1);
}

TEST_F(CustomAdmobTest, AFailedProbeOrUpdateStillStartsTheNetworks) {
    struct Case {
        const char* what;
        bool probeFails;
        // Empty means the consent update succeeds; the value is copied into the sandbox's
        // configuration for each row, so a row without an error also clears an earlier one.
        std::optional<int> updateError;
    };
    const Case cases[] = {{"no connectivity for the probe", true, std::nullopt},
                          {"the update fails", false, ump::kFormErrorNetwork}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.probeFails) ZetCommonConfig::DomainsCheckInternet = {server.Url("/missing")};
        sandbox::AdSandbox::MutableConfig().consent.updateErrorCode = c.updateError;
        StartWith(AdmobAsset(), -1);
        // A consent step that fails must not hold back start-up: the adapter still initializes, no
        // form stays open and the game is not left paused.
        EXPECT_TRUE(telemetrytest::TelemetryTest::RunUntil([this] { return custom->initialized; }, 120));
        EXPECT_FALSE(Screens::IsConsentFormOpen());
        EXPECT_EQ(engine::Time::timeScale, 1);
        Advertisements::ResetForTests();
        EndRun();
        gma::MobileAds::ResetForTesting();
        engine::Prefs::Use(engine::MakeMemoryStore());
    }
}

TEST_F(CustomAdmobTest, ConsentChangesReachTheNextRequests) {
    Advertisements* ads = StartLoaded();
    // The consent line is written at Info level, so that level has to be on for the capture to see
    // it. Standard error is silenced to keep the test output short.
    engine::Log::SetLevel(engine::LogLevel::Info);
    engine::Log::SetStderr(false);
    kittest::LogCapture log;
    ads->SetUserConsent(false);
    // The adapter keeps consent in the form of the npa extra: refusal is "1", and the next request
    // sends that value unchanged. CCPA reads as unset in the log because start-up stored no value
    // for it.
    EXPECT_EQ(custom->consent, "1");
    EXPECT_EQ(log.Count("Admob Update consent to Deny and CCPA Unset"), 1);
    // A banner is used because none has been requested yet, so this call is certain to build a new
    // request; the formats loaded at start-up were asked for with the earlier consent.
    ads->ShowBanner();
    Seconds(0.3f);
    EXPECT_EQ(LastRequest("banner").request.Extras.at("npa"), "1");
}

}  // namespace
}  // namespace adstest
