// CustomAdmob: loads, shows, retries and reports AdMob's formats for the ad manager, and runs the built-in consent
// window. SDK handlers that only set flags are turned into actions by the every-frame step.
#include "kit/ads/admob/custom_admob.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "engine/core/time.h"
#include "engine/util/log.h"
#include "kit/ads/ad_unit.h"
#include "kit/ads/advertisements.h"
#include "kit/services/zet_common.h"
#include "platform/ads/sandbox/ad_sandbox.h"
#include "platform/android/android_services.h"

namespace ZetToolKit {

namespace {

namespace gma = platform::admob;
namespace ump = platform::ump;

constexpr const char* kAdmob = "Admob";

const char* Bool(bool b) { return b ? "True" : "False"; }

// A random GUID in its usual hyphenated lower-case form (version 4). Not drawn from the game's seeded source: a
// request id must differ between runs and must not shift the game's random sequence.
std::string NewGuid() {
    // The generator is seeded once, on the first call, and later calls continue the same sequence,
    // so two ids made in one run differ as well.
    static std::mt19937_64 rng{std::random_device{}()};
    uint64_t hi = rng(), lo = rng();
    // These two lines stamp the version and variant bits. The third group's first digit is forced
    // to 4, so a low word of def0 becomes 4ef0. The top two bits of lo become 10, so the fourth
    // group begins with 8, 9, a or b.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // Each group is cut out by shift and mask and padded with zeros to its width: 32, 16 and 16
    // bits from hi, then 16 and 48 bits from lo. Without the padding a small value would shorten
    // the id.
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", hi >> 32, (hi >> 16) & 0xFFFF, hi & 0xFFFF, lo >> 48,
                       lo & 0xFFFFFFFFFFFFull);
}

// Returns an empty string when there is no response or no adapter filled it. The load-failure
// handlers rely on that to tell "no name" from a real one, and NativeSource replaces it with the
// network's own name.
std::string SourceName(const std::optional<gma::ResponseInfo>& info) {
    if (!info || !info->LoadedAdapterResponseInfo) return {};
    return info->LoadedAdapterResponseInfo->AdSourceName;
}

// A missing response becomes the text "null", so log lines and failure records keep the same
// shape.
std::string ResponseText(const std::optional<gma::ResponseInfo>& info) { return info ? info->ToString() : "null"; }

// Builds the record that the load-failure handlers keep in a field. Its message goes through
// ConvertErrorMessage, while the notices sent to the manager carry the raw message from the error.
AdLoadFailedData FailureRecord(const gma::LoadAdError& error) {
    AdLoadFailedData d;
    d.ErrorDomain = error.GetDomain();
    d.ErrorCode = std::to_string(error.GetCode());
    d.ErrorMessage = Advertisements::ConvertErrorMessage(error.GetMessage());
    d.ErrorResponse = ResponseText(error.GetResponseInfo());
    return d;
}

// Game callbacks run inside the adapter's steps; whatever they do wrong must not stop the step.
template <class Fn>
void Guarded(std::string_view what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // The exception ends here and the caller carries on with the statement after Guarded.
        // Anything that must happen even when the callback throws therefore belongs outside the
        // guarded lambda.
        engine::Log::Warn("Admob: {} failed: {}", what, e.what());
    } catch (...) {
        engine::Log::Warn("Admob: {} failed", what);
    }
}

}  // namespace

// ---------------------------------------------------------------- helpers

CustomAdmob::CustomAdmob() : AdNetworkAdapter(kAdmob) {}

// Unlike the blocks guarded by the debug flag, these lines depend only on the global switch.
void CustomAdmob::Log(std::string_view msg) const {
    if (!ZetCommonConst::DisableAllDebugLog) engine::Log::Info("{}", msg);
}

// The wait doubles with each failed attempt and stops growing at the sixth. On top of
// waitAdditionRetryLoadAd, count 0 gives 1, count 3 gives 8, and count 6 or more gives 64. The cap
// keeps a long run of failures from pushing the next attempt out of reach.
float CustomAdmob::RetryDelay(int count) const {
    return waitAdditionRetryLoadAd + static_cast<float>(std::pow(2.0, std::min(count, 6)));
}

// AdMob reports revenue in millionths of the currency unit. A value of 1250000 is therefore stored
// as 1.25 in Value, while DefaultValue and MicroValue both keep 1250000. The mediation argument is
// the source name saved when the ad loaded.
AdPaidData CustomAdmob::PaidData(const gma::AdValue& value, const std::string& mediation,
                                 const std::string& adUnit) const {
    AdPaidData d;
    d.DefaultValue = static_cast<double>(value.Value);
    // The quotient is taken in single precision, as the revenue reports have always carried it.
    d.Value = static_cast<double>(static_cast<float>(value.Value) / 1000000.0f);
    d.MicroValue = static_cast<double>(value.Value);
    d.Precision = gma::PrecisionTypeName(value.Precision);
    d.CurrencyCode = value.CurrencyCode;
    d.AdUnit = adUnit;
    d.Mediation = mediation;
    return d;
}

// Maps a format to its loader. Banner falls into the default branch and does nothing, because a
// banner is loaded by ShowBanner, which also has a result callback to serve.
void CustomAdmob::LoadFormat(SupportedAdTypes type) {
    switch (type) {
        case SupportedAdTypes::Interstitial: LoadInterstitial(); break;
        case SupportedAdTypes::Rewarded: LoadRewardedVideo(); break;
        case SupportedAdTypes::AppOpen: LoadAppOpenAd(); break;
        case SupportedAdTypes::Native: LoadNativeAd(); break;
        default: break;
    }
}

// ---------------------------------------------------------------- start

void CustomAdmob::InitializeAds(int consentValue, int ccpaConsentValue,
                                const std::vector<PlatformSettings>* platformSettings) {
    // The manager's settings are taken before the early return, so a repeated call still picks
    // them up even though nothing is initialized a second time.
    Advertisements* m = TakeManagerSettings();
    if (initialized) return;

    DebugLog("Admob Start Initialization");
    AdUnitIds ids = ResolveAdUnitIds(SupportedAdvertisers::Admob, platformSettings, AdsRemoteConfig());
    // The native id is copied separately on the next line. An empty id switches its format off:
    // the loaders return at once and InitComplete does not call them.
    TakeUnitIds(ids);
    nativeId = ids.nativeId;

    gma::RequestConfiguration config;
    // The families flag and the three request tags must agree, so both branches set all four. The
    // flag travels as an extra in CreateRequest, while the tags apply to the whole SDK.
    if (directedForChildren) {
        designedForFamilies = "true";
        config.MaxAdContentRating = gma::MaxAdContentRating::G;
        config.TagForChildDirectedTreatment = gma::TagForChildDirectedTreatment::True;
        config.TagForUnderAgeOfConsent = gma::TagForUnderAgeOfConsent::True;
    } else {
        designedForFamilies = "false";
        config.MaxAdContentRating = gma::MaxAdContentRating::Unspecified;
        config.TagForChildDirectedTreatment = gma::TagForChildDirectedTreatment::Unspecified;
        config.TagForUnderAgeOfConsent = gma::TagForUnderAgeOfConsent::Unspecified;
    }
    config.TestDeviceIds = TestDeviceIds(m && m->enableTestAllDevices, platform::Android::Instance().AndroidId());
    // The configuration is set before Initialize, and the first loads start from InitComplete, so
    // those requests already carry the child and test-device settings.
    gma::MobileAds::SetRequestConfiguration(config);
    // Asks the SDK to raise ad events on the main thread. The handlers that act directly, such as
    // the paid and clicked ones, call the manager without any locking of their own.
    gma::MobileAds::SetRaiseAdEventsOnUnityMainThread(true);
    if (debug) {
        DebugLog("Admob Banner ID: " + bannerId);
        DebugLog("Admob Interstitial ID: " + interstitialId);
        DebugLog("Admob Rewarded Video ID: " + rewardedVideoId);
        DebugLog("Admob App Open ID: " + appOpenId);
        DebugLog("Admob Native Ad ID: " + nativeId);
        DebugLog(std::string("Admob Directed for children: ") + Bool(directedForChildren));
    }
    // Only an explicit Deny gives "1"; any other consent value gives "0". CreateRequest sends the
    // first as npa, which asks for non-personalized ads, and the second as rdp, which asks for
    // restricted data processing.
    consent = consentValue == static_cast<int>(UserConsent::Deny) ? "1" : "0";
    ccpaConsent = ccpaConsentValue == static_cast<int>(UserConsent::Deny) ? "1" : "0";
    gma::MobileAds::Initialize(
        Alive<const gma::InitializationStatus&>([this](const gma::InitializationStatus& s) { InitComplete(s); }));
    // Set as soon as initialization has been requested, not when it completes, so a second call
    // made while the SDK is still starting does not start it again.
    initialized = true;
}

void CustomAdmob::InitComplete(const gma::InitializationStatus& status) {
    if (debug) {
        DebugLog(name() + " Init Complete: ");
        for (const auto& [adapter, st] : status.getAdapterStatusMap())
            DebugLog(adapter + " " + gma::AdapterStateName(st.InitializationState) + " " + st.Description);
    }
    // The manual trigger is hooked up before any automatic load starts. Formats held back below
    // can then still be loaded later through ActionLoadAdsManual.
    if (Advertisements* m = Manager()) m->ActionLoadAdManual.Add(Alive([this] { ActionLoadAdsManual(); }));
    // Each format needs an id and must not be held back. The loads are started one after another
    // without waiting for results, native first and rewarded last. The banner is absent because it
    // waits for ShowBanner.
    if (!nativeId.empty() && !IsHeldBack(SupportedAdTypes::Native)) LoadNativeAd();
    if (!appOpenId.empty() && !IsHeldBack(SupportedAdTypes::AppOpen)) LoadAppOpenAd();
    if (!interstitialId.empty() && !IsHeldBack(SupportedAdTypes::Interstitial)) LoadInterstitial();
    if (!rewardedVideoId.empty() && !IsHeldBack(SupportedAdTypes::Rewarded)) LoadRewardedVideo();
}

void CustomAdmob::ActionLoadAdsManual() {
    // A one-shot latch. It is set by the first call whatever the load mode turns out to be, so
    // repeated triggers cannot start the same loads twice.
    if (isCallActionLoadAds) return;
    isCallActionLoadAds = true;
    Advertisements* m = Manager();
    if (!m || m->loadAdsType != LoadAdsType::Manual) return;
    if (!nativeId.empty() && m->nativeLoadManual) LoadNativeAd();
    if (!appOpenId.empty() && m->appOpenLoadManual) LoadAppOpenAd();
    if (!interstitialId.empty() && m->interLoadManual) LoadInterstitial();
    if (!rewardedVideoId.empty() && m->rewardLoadManual) LoadRewardedVideo();
}

// Builds the request with the consent values as they stand now, so a change made by UpdateConsent
// reaches the next load and not an ad already held.
gma::AdRequest CustomAdmob::CreateRequest(SupportedAdTypes supportedAdTypes) {
    gma::AdRequest request;
    request.Extras["npa"] = consent;
    request.Extras["is_designed_for_families"] = designedForFamilies;
    request.Extras["rdp"] = ccpaConsent;
    Advertisements* m = Manager();
    // The collapsible extras need three things together: a banner request, a reload armed by
    // ForceReloadBanner, and the manager's agreement. Otherwise the banner request is an ordinary
    // one.
    if (supportedAdTypes == SupportedAdTypes::Banner && isCallLoadCollapsibleBanner && m &&
        m->CanShowCollapsibleBanner()) {
        request.Extras["collapsible"] = m->adsBannerPosition == BannerPosition::Bottom ? "bottom" : "top";
        // An id that is already there is kept. ForceReloadBanner empties it, so the next
        // collapsible request after a forced reload gets a fresh one.
        if (UUID.empty()) UUID = NewGuid();
        request.Extras["collapsible_request_id"] = UUID;
    }
    isCallLoadCollapsibleBanner = false;
    return request;
}

// ---------------------------------------------------------------- interstitial

void CustomAdmob::LoadInterstitial() {
    if (interstitialId.empty()) return;
    if (!HasInternet()) {
        // Offline, the wish is only remembered. The every-frame step deals with waiting formats
        // once the connection is back, so the caller need not try again.
        isLockReloadInter = true;
        return;
    }
    Advertisements* m = Manager();
    if (m) m->HandleInterstitialCallLoad(Notice(interstitialId, "", "call_load"));
    DebugLog("Admob Start Loading Interstitial ID " + interstitialId);
    // A full-screen ad object is good for one showing, so the old one is destroyed and dropped
    // before the next is requested. From here until the load succeeds, IsInterstitialAvailable
    // returns false.
    if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
    }
    // Two notices mark two stages: call_load says a load was asked for, and request says it is
    // about to go out. Both leave the source empty because no network has answered yet.
    if (m) m->HandleInterstitialRequest(Notice(interstitialId, "", "request"));
    SetLoading(SupportedAdTypes::Interstitial, true);
    auto live = LiveCheck();
    gma::InterstitialAd::Load(
        interstitialId, CreateRequest(SupportedAdTypes::Interstitial),
        [this, live](std::shared_ptr<gma::InterstitialAd> ad, std::optional<gma::LoadAdError> error) {
            // The answer can arrive after the adapter is gone. The check must come first, before
            // any member is touched; the other SDK callbacks follow the same pattern.
            if (!live()) return;
            SetLoading(SupportedAdTypes::Interstitial, false);
            // A missing ad without an error also counts as a failure. A default error is then
            // passed on, so the failure handler always has an object to read.
            if (error || !ad) HandleInterstitialLoadFailed(error.value_or(gma::LoadAdError{}));
            else HandleInterstitialLoaded(std::move(ad));
        });
}

// Takes over the ad and attaches its handlers before anyone can show it. Opening and closing only
// raise flags for Update, while paid, clicked and failed-to-show events are handled on the spot.
void CustomAdmob::HandleInterstitialLoaded(std::shared_ptr<gma::InterstitialAd> ad) {
    DebugLog("Admob Interstitial Loaded");
    interstitial = std::move(ad);
    auto live = LiveCheck();
    interstitial->OnAdPaid = [this, live](const gma::AdValue& v) {
        if (live()) HandleInterstitialPaid(v);
    };
    interstitial->OnAdFullScreenContentOpened = [this, live] {
        if (live()) isInterShowCallback = true;
    };
    interstitial->OnAdFullScreenContentClosed = [this, live] {
        if (live()) isInterCloseCallback = true;
    };
    interstitial->OnAdFullScreenContentFailed = [this, live](const gma::AdError& e) {
        if (live()) HandleInterstitialFailedToShow(e);
    };
    interstitial->OnAdClicked = [this, live] {
        if (!live()) return;
        DebugLog("Admob InterstitialClicked");
        if (Advertisements* m = Manager())
            m->HandleInterstitialClicked(Notice(interstitialId, adSourceNameInterstitial, "clicked"));
    };
    // A success ends the run of failures, so the next failed load starts again from the shortest
    // wait.
    currentRetryInterstitial = 0;
    // The name is read before the loaded notice because that notice carries it. It is then kept
    // for the clicked, opened, closed and paid notices of the same ad.
    adSourceNameInterstitial = SourceName(interstitial->GetResponseInfo());
    if (Advertisements* m = Manager())
        m->HandleInterstitialLoaded(Notice(interstitialId, adSourceNameInterstitial, "loaded"));
}

void CustomAdmob::HandleInterstitialLoadFailed(const gma::LoadAdError& error) {
    Log("Load error string: " + error.ToString());
    if (debug) {
        DebugLog(fmt::format("Admob Interstitial Load Failed, Retry Number [{0}]", currentRetryInterstitial));
        DebugLog("Admob Interstitial -> Load error string: " + error.ToString());
        DebugLog("Admob Interstitial -> Response info: " + ResponseText(error.GetResponseInfo()));
    }
    interstitialErrorLoadFailed = FailureRecord(error);
    // A failed response often names no source. The last known name is then kept rather than
    // overwritten with an empty one, and the notice below sends it.
    if (std::string source = SourceName(error.GetResponseInfo()); !source.empty()) adSourceNameInterstitial = source;
    if (Advertisements* m = Manager())
        m->HandleInterstitialLoadFailed(
            FailureNotice(interstitialId, adSourceNameInterstitial, "load_failed", error.GetMessage()));
    // CountRetry decides whether another attempt is due and works with the counter and the delay.
    // Only the flag is raised here; Update later passes the delay to ScheduleLoad, so the load
    // never restarts from inside the SDK's failure callback.
    if (CountRetry(currentRetryInterstitial, reloadTimeOfInterstitial, "Admob RETRY Interstitial"))
        interstitialFailedToLoad = true;
}

bool CustomAdmob::IsInterstitialAvailable() { return interstitial && interstitial->CanShowAd(); }

void CustomAdmob::ShowInterstitial(std::function<void()> InterstitialClosed) {
    // The callback is stored before Show, so it is in place when the ad closes. With no ad ready
    // it is called at once, so a game flow waiting for the close continues either way.
    if (IsInterstitialAvailable()) {
        OnInterstitialClosed = std::move(InterstitialClosed);
        interstitial->Show();
    } else if (InterstitialClosed) {
        InterstitialClosed();
    }
}

void CustomAdmob::ShowInterstitial(std::function<void()> InterstitialClosed, const std::string&) {
    ShowInterstitial(std::move(InterstitialClosed));
}

// This variant keeps its callback in a field of its own, because it also passes on the
// advertiser's name. When no ad can be shown, the name passed is this adapter's.
void CustomAdmob::ShowInterstitial(std::function<void(const std::string&)> InterstitialClosed) {
    if (IsInterstitialAvailable()) {
        OnInterstitialClosedWithAdvertiser = std::move(InterstitialClosed);
        interstitial->Show();
    } else if (InterstitialClosed) {
        InterstitialClosed(kAdmob);
    }
}

void CustomAdmob::HandleInterstitialOpened() {
    AdEventData d = OpenedNotice(interstitialId, adSourceNameInterstitial, timeShowInterstitial);
    if (Advertisements* m = Manager()) m->HandleInterstitialOpen(d);
}

void CustomAdmob::HandleInterstitialClosed() {
    // The game's callback runs before the closed notice, both under the guard. The reload stands
    // outside it, so a callback that throws cannot leave the game without a next interstitial.
    Guarded("the interstitial close step", [&] {
        DebugLog("Admob Reload Interstitial");
        CallInterstitialClosed();
        AdEventData d = ClosedNotice(interstitialId, adSourceNameInterstitial, timeShowInterstitial);
        if (Advertisements* m = Manager()) m->HandleInterstitialClosed(d);
    });
    LoadInterstitial();
}

void CustomAdmob::HandleInterstitialFailedToShow(const gma::AdError& error) {
    // A show failure does not go through CountRetry: it sets a fixed wait and leaves the retry
    // counter as it was. The stored close callback is released as well, so the game does not wait
    // for a close that will not come.
    reloadTimeOfInterstitial = waitWaterfallLoadAd;
    interstitialFailedToLoad = true;
    CallInterstitialClosed();
    if (Advertisements* m = Manager())
        m->HandleInterstitialShowFailed(
            FailureNotice(interstitialId, adSourceNameInterstitial, "show_failed", error.GetMessage()));
}

void CustomAdmob::HandleInterstitialPaid(const gma::AdValue& value) {
    Log(fmt::format("Interstitial received a paid event. (currency: {0}, value: {1}", value.CurrencyCode,
                    value.Value));
    // The record is kept even when there is no manager to receive it. With a manager, the general
    // revenue event goes first and the format's own paid notice second, carrying the value in
    // whole currency units.
    interstitialPaidData = PaidData(value, adSourceNameInterstitial, interstitialId);
    Advertisements* m = Manager();
    if (!m) return;
    m->HandlePaidEvent(SupportedAdvertisers::Admob, SupportedAdTypes::Interstitial, interstitialPaidData);
    m->HandleInterstitialPaid(PaidNotice(interstitialId, adSourceNameInterstitial, interstitialPaidData.Value));
}

// ---------------------------------------------------------------- rewarded

void CustomAdmob::LoadRewardedVideo() {
    if (rewardedVideoId.empty()) return;
    if (!HasInternet()) {
        // As with the interstitial, an offline request is parked in a flag instead of being
        // reported as a failure, so it does not use up a retry.
        isLockReloadReward = true;
        return;
    }
    Advertisements* m = Manager();
    if (m) m->HandleRewardedCallLoad(Notice(rewardedVideoId, "", "call_load"));
    DebugLog("Admob Start Loading Rewarded Video");
    if (rewardedVideo) {
        rewardedVideo->Destroy();
        rewardedVideo.reset();
    }
    if (m) m->HandleRewardedRequest(Notice(rewardedVideoId, "", "request"));
    SetLoading(SupportedAdTypes::Rewarded, true);
    auto live = LiveCheck();
    gma::RewardedAd::Load(rewardedVideoId, CreateRequest(SupportedAdTypes::Rewarded),
                          [this, live](std::shared_ptr<gma::RewardedAd> ad, std::optional<gma::LoadAdError> error) {
                              if (!live()) return;
                              // The loading mark is cleared before either handler runs, so code
                              // reached from the loaded or failed notice already sees the format
                              // as idle.
                              SetLoading(SupportedAdTypes::Rewarded, false);
                              if (error || !ad) HandleRewardedLoadFailed(error.value_or(gma::LoadAdError{}));
                              else HandleRewardedLoaded(std::move(ad));
                          });
}

void CustomAdmob::HandleRewardedLoaded(std::shared_ptr<gma::RewardedAd> ad) {
    DebugLog("Admob Rewarded Video Loaded.");
    rewardedVideo = std::move(ad);
    auto live = LiveCheck();
    rewardedVideo->OnAdPaid = [this, live](const gma::AdValue& v) {
        if (live()) HandleRewardedPaid(v);
    };
    // Show, close and reward events all end up as flags, and Update runs their steps. Game code
    // therefore runs from the frame loop and not inside the SDK's callback.
    rewardedVideo->OnAdFullScreenContentOpened = [this, live] {
        if (live()) isRewardShowCallback = true;
    };
    rewardedVideo->OnAdFullScreenContentClosed = [this, live] {
        if (live()) isRewardCloseCallback = true;
    };
    rewardedVideo->OnAdFullScreenContentFailed = [this, live](const gma::AdError& e) {
        if (live()) HandleRewardedFailedToShow(e);
    };
    rewardedVideo->OnAdClicked = [this, live] {
        if (!live()) return;
        DebugLog("Admob OnAdClicked");
        if (Advertisements* m = Manager())
            m->HandleRewardedClicked(Notice(rewardedVideoId, adSourceNameRewarded, "clicked"));
    };
    currentRetryRewardedVideo = 0;
    adSourceNameRewarded = SourceName(rewardedVideo->GetResponseInfo());
    if (Advertisements* m = Manager())
        m->HandleRewardedLoaded(Notice(rewardedVideoId, adSourceNameRewarded, "loaded"));
}

void CustomAdmob::HandleRewardedLoadFailed(const gma::LoadAdError& error) {
    if (debug) {
        DebugLog(fmt::format("Admob Rewarded Video Load Failed, Retry Number [{0}]", currentRetryRewardedVideo));
        DebugLog("Admob Rewarded Video -> Load error string: " + error.ToString());
        DebugLog("Admob Rewarded Video -> Response info: " + ResponseText(error.GetResponseInfo()));
    }
    rewardedErrorLoadFailed = FailureRecord(error);
    if (std::string source = SourceName(error.GetResponseInfo()); !source.empty()) adSourceNameRewarded = source;
    // The retry is settled before the manager hears of the failure, so whatever the notice sets
    // off already sees the new counter and flag.
    if (CountRetry(currentRetryRewardedVideo, reloadTimeOfRewardVideo, "Admob RETRY Reward Video"))
        rewardedVideoFailedToLoad = true;
    if (Advertisements* m = Manager())
        m->HandleRewardedLoadFailed(
            FailureNotice(rewardedVideoId, adSourceNameRewarded, "load_failed", error.GetMessage()));
}

bool CustomAdmob::IsRewardVideoAvailable() { return rewardedVideo && rewardedVideo->CanShowAd(); }

void CustomAdmob::ShowRewardVideo(std::function<void(bool)> CompleteMethod) {
    // Precondition: check IsRewardVideoAvailable first. With no ad ready this returns without
    // storing or calling the callback, unlike ShowInterstitial, which answers at once.
    if (!IsRewardVideoAvailable()) return;
    OnCompleteMethod = std::move(CompleteMethod);
    auto live = LiveCheck();
    // This handler runs when the viewer has earned the reward, which is separate from the ad being
    // closed. It raises the flag that leads to HandleRewardedEarned.
    rewardedVideo->Show([this, live](const gma::Reward&) {
        if (!live()) return;
        DebugLog(name() + "Admob Handle RewardedVideoWatched");
        isRewardEarnCallback = true;
    });
}

void CustomAdmob::ShowRewardVideo(std::function<void(bool)> CompleteMethod, const std::string&) {
    ShowRewardVideo(std::move(CompleteMethod));
}

void CustomAdmob::HandleRewardedEarned() {
    Log("==> On Reward Ad Complete => ");
    DebugLog("Admob RewardedVideoWatched");
    // The game's reward code runs under the guard, so the receive notice still goes out if that
    // code throws.
    Guarded("the reward callback", [&] { CallRewardedComplete(true); });
    if (Advertisements* m = Manager())
        m->HandleRewardedRecieve(Notice(rewardedVideoId, adSourceNameRewarded, "receive"));
}

void CustomAdmob::HandleRewardedOpened() {
    DebugLog("Admob OnAdOpening ");
    AdEventData d = OpenedNotice(rewardedVideoId, adSourceNameRewarded, timeShowRewarded);
    if (Advertisements* m = Manager()) m->HandleRewardedOpen(d);
}

void CustomAdmob::HandleRewardedClosed() {
    DebugLog("Admob OnAdClosed");
    AdEventData d = ClosedNotice(rewardedVideoId, adSourceNameRewarded, timeShowRewarded);
    if (Advertisements* m = Manager()) m->HandleRewardedClosed(d);
    // The next video is requested only after the closed notice, because loading destroys the ad
    // that was just shown.
    LoadRewardedVideo();
}

void CustomAdmob::HandleRewardedFailedToShow(const gma::AdError& error) {
    DebugLog("Admob OnAdFailedToShow " + error.GetMessage());
    // The same treatment as for a failed interstitial: a fixed wait, a flag for Update, and no
    // change to the retry counter.
    reloadTimeOfRewardVideo = waitWaterfallLoadAd;
    rewardedVideoFailedToLoad = true;
    if (Advertisements* m = Manager())
        m->HandleRewardShowFailed(
            FailureNotice(rewardedVideoId, adSourceNameRewarded, "show_failed", error.GetMessage()));
}

void CustomAdmob::HandleRewardedPaid(const gma::AdValue& value) {
    Log(fmt::format("Rewarded received a paid event. (currency: {0}, value: {1}", value.CurrencyCode, value.Value));
    rewardedPaidData = PaidData(value, adSourceNameRewarded, rewardedVideoId);
    Advertisements* m = Manager();
    if (!m) return;
    m->HandlePaidEvent(SupportedAdvertisers::Admob, SupportedAdTypes::Rewarded, rewardedPaidData);
    m->HandleRewardedPaid(PaidNotice(rewardedVideoId, adSourceNameRewarded, rewardedPaidData.Value));
}

// ---------------------------------------------------------------- app-open

void CustomAdmob::LoadAppOpenAd() {
    if (appOpenId.empty()) return;
    if (!HasInternet()) {
        isLockReloadAppOpen = true;
        return;
    }
    Advertisements* m = Manager();
    if (m) m->HandleAppOpenCallLoad(Notice(appOpenId, "", "call_load"));
    // The held ad is dropped before the request, so neither an expired nor an already shown ad can
    // be offered while the new one is on its way.
    if (appOpenAd) {
        appOpenAd->Destroy();
        appOpenAd.reset();
    }
    if (m) m->HandleAppOpenRequest(Notice(appOpenId, "", "request"));
    SetLoading(SupportedAdTypes::AppOpen, true);
    auto live = LiveCheck();
    gma::AppOpenAd::Load(appOpenId, gma::AdRequest{},
                         [this, live](std::shared_ptr<gma::AppOpenAd> ad, std::optional<gma::LoadAdError> error) {
                             if (!live()) return;
                             SetLoading(SupportedAdTypes::AppOpen, false);
                             if (error || !ad) HandleAppOpenLoadFailed(error.value_or(gma::LoadAdError{}));
                             else HandleAppOpenLoaded(std::move(ad));
                         });
}

void CustomAdmob::HandleAppOpenLoaded(std::shared_ptr<gma::AppOpenAd> ad) {
    DebugLog("App Open ad loaded. Please background the app and return.");
    appOpenAd = std::move(ad);
    currentRetryAppOpen = 0;
    // An app-open ad goes stale if it is held too long, so its deadline is fixed at the moment it
    // loads. IsAppOpenAvailable compares the same clock against it.
    appOpenExpireTime = platform::ads::AdSandbox::Now() + APPOPEN_TIMEOUT;
    auto live = LiveCheck();
    appOpenAd->OnAdPaid = [this, live](const gma::AdValue& v) {
        if (live()) HandleAppOpenPaid(v);
    };
    // Unlike the interstitial and rewarded handlers, these act directly and set no flags, so the
    // opened and closed steps run inside the SDK's callback.
    appOpenAd->OnAdFullScreenContentOpened = [this, live] {
        if (live()) HandleAppOpenOpened();
    };
    appOpenAd->OnAdFullScreenContentClosed = [this, live] {
        if (live()) HandleAppOpenClosed();
    };
    appOpenAd->OnAdFullScreenContentFailed = [this, live](const gma::AdError& e) {
        if (live()) HandleAppOpenFailedToShow(e);
    };
    appOpenAd->OnAdClicked = [this, live] {
        if (!live()) return;
        if (Advertisements* m = Manager()) m->HandleAppOpenClicked(Notice(appOpenId, adSourceNameAppOpen, "clicked"));
    };
    adSourceNameAppOpen = SourceName(appOpenAd->GetResponseInfo());
    if (Advertisements* m = Manager()) m->HandleAppOpenLoaded(Notice(appOpenId, adSourceNameAppOpen, "loaded"));
}

void CustomAdmob::HandleAppOpenLoadFailed(const gma::LoadAdError& error) {
    DebugLog("App open ad failed to load with error: " + error.GetMessage());
    DebugLog(fmt::format("Admob App Open Load Failed, Retry Number [{0}]", currentRetryAppOpen));
    // Every load failure is reported, like the other formats' (the held ad was dropped when the load began, so
    // its source name cannot be read back; the last known one is sent).
    if (Advertisements* m = Manager())
        m->HandleAppOpenLoadFailed(FailureNotice(appOpenId, adSourceNameAppOpen, "load_failed", error.GetMessage()));
    if (CountRetry(currentRetryAppOpen, reloadTimeOfAppOpen, "Admob RETRY App Open")) appOpenFailedToLoad = true;
}

// Past the deadline the ad counts as unavailable but stays in the field until the next
// LoadAppOpenAd destroys it.
bool CustomAdmob::IsAppOpenAvailable() {
    return appOpenAd && platform::ads::AdSandbox::Now() < appOpenExpireTime;
}

void CustomAdmob::ShowAppOpenAd() {
    if (IsAppOpenAvailable()) appOpenAd->Show();
}

// The callback is stored only when the ad is really about to be shown; otherwise it is called
// right away. Either way the caller gets its answer.
void CustomAdmob::ShowAppOpenAd(std::function<void()> AppOpenAdClosed) {
    if (IsAppOpenAvailable() && appOpenAd->CanShowAd()) {
        OnAppOpenAdClosed = std::move(AppOpenAdClosed);
        appOpenAd->Show();
    } else if (AppOpenAdClosed) {
        AppOpenAdClosed();
    }
}

void CustomAdmob::HandleAppOpenOpened() {
    AdEventData d = OpenedNotice(appOpenId, adSourceNameAppOpen, timeShowAppOpen);
    if (Advertisements* m = Manager()) m->HandleAppOpenOpen(d);
}

void CustomAdmob::HandleAppOpenClosed() {
    AdEventData d = ClosedNotice(appOpenId, adSourceNameAppOpen, timeShowAppOpen);
    if (Advertisements* m = Manager()) m->HandleAppOpenClosed(d);
    LoadAppOpenAd();
    // The callback is moved out of the field before it runs, so it fires once and may itself store
    // a new one by showing another ad. The reload has already been started by then.
    if (auto cb = std::exchange(OnAppOpenAdClosed, nullptr)) Guarded("the app-open closing callback", cb);
}

void CustomAdmob::HandleAppOpenFailedToShow(const gma::AdError& error) {
    // The replacement is requested at once, without the waterfall wait used by the interstitial
    // and rewarded formats.
    LoadAppOpenAd();
    if (auto cb = std::exchange(OnAppOpenAdClosed, nullptr)) Guarded("the app-open closing callback", cb);
    if (Advertisements* m = Manager())
        m->HandleAppOpenShowFailed(FailureNotice(appOpenId, adSourceNameAppOpen, "show_failed", error.GetMessage()));
}

void CustomAdmob::HandleAppOpenPaid(const gma::AdValue& value) {
    Log(fmt::format("App open ad received a paid event. (currency: {0}, value: {1}", value.CurrencyCode,
                    value.Value));
    // These checks only log. The revenue record is still made, since its source name was saved
    // when the ad loaded and does not depend on the ad object.
    if (!appOpenAd) engine::Log::Error("App Open Ad Is Null");
    else if (!appOpenAd->GetResponseInfo()) engine::Log::Error("App Open Ad Get Response Info Is Null");
    appOpenPaidData = PaidData(value, adSourceNameAppOpen, appOpenId);
    Advertisements* m = Manager();
    if (!m) return;
    m->HandleAppOpenPaid(PaidNotice(appOpenId, adSourceNameAppOpen, appOpenPaidData.Value));
    m->HandlePaidEvent(SupportedAdvertisers::Admob, SupportedAdTypes::AppOpen, appOpenPaidData);
}

// ---------------------------------------------------------------- banner

void CustomAdmob::ShowBanner(std::function<void(bool)> displayResult) {
    DisplayResult = std::move(displayResult);
    bannerLoaded = false;
    bannerUsed = true;
    // Without a view, or after a forced reload, a new banner is loaded and the result callback
    // waits for the loaded or failed step. A banner that was merely hidden is shown again and
    // reports true immediately.
    if (!banner || forceReload) {
        LoadBanner();
        return;
    }
    DebugLog("Admob Show banner");
    bannerLoaded = true;
    banner->Show();
    if (auto cb = std::exchange(DisplayResult, nullptr)) cb(true);
}

// The SDK's view is destroyed explicitly before the pointer is dropped, because it is drawn over
// the game and releasing our reference is not the way to take it down. Calling this with no banner
// does nothing.
void CustomAdmob::DestroyBannerView() {
    if (!banner) return;
    DebugLog("Destroy Admob Banner");
    banner->Destroy();
    banner.reset();
}

void CustomAdmob::LoadBanner() {
    if (bannerId.empty() || !HasInternet()) return;
    DebugLog("Admob  Start Loading Banner");
    // The forced reload is used up here, after the id and connection checks. If either of those
    // stops the load, the request for a reload stays in force for the next try.
    forceReload = false;
    DestroyBannerView();
    Advertisements* m = Manager();
    // Without a manager the banner is adaptive and sits at the bottom. SmartBanner and Adaptive
    // have their own sizes, and any other type gets the standard banner size.
    BannerType type = m ? m->adsBannerType : BannerType::Adaptive;
    gma::AdSize size = type == BannerType::SmartBanner ? gma::AdSize::SmartBanner()
                       : type == BannerType::Adaptive
                           ? gma::AdSize::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(
                                 gma::AdSize::FullWidth)
                           : gma::AdSize::Banner();
    bool bottom = !m || m->adsBannerPosition == BannerPosition::Bottom;
    banner = std::make_shared<gma::BannerView>(bannerId, size, bottom ? gma::AdPosition::Bottom : gma::AdPosition::Top);
    // The height is stored only when it is positive. A view that cannot tell its size yet leaves
    // the last known height in place.
    if (float h = banner->GetHeightInPixels(); h > 0) _bannerHeight = h;
    auto live = LiveCheck();
    banner->OnBannerAdLoaded = [this, live] {
        if (live()) isBannerLoadedCallback = true;
    };
    banner->OnAdImpressionRecorded = [this, live] {
        if (live()) isBannerShowCallback = true;
    };
    banner->OnBannerAdLoadFailed = [this, live](const gma::LoadAdError& e) {
        if (live()) HandleBannerLoadFailed(e);
    };
    banner->OnAdClicked = [this, live] {
        if (!live()) return;
        DebugLog(name() + " banner ad clicked");
        // A click is reported twice, as clicked and as opened, since no separate open handler is
        // attached to the banner here.
        if (Advertisements* mm = Manager()) {
            mm->HandleBannerClicked(Notice(bannerId, adSourceNameBanner, "clicked"));
            mm->HandleBannerOpen(Notice(bannerId, adSourceNameBanner, "opened"));
        }
    };
    banner->OnAdPaid = [this, live](const gma::AdValue& v) {
        if (!live()) return;
        Log(fmt::format("Banner received a paid event. (currency: {0}, value: {1}", v.CurrencyCode, v.Value));
        bannerPaidData = PaidData(v, adSourceNameBanner, bannerId);
        if (Advertisements* mm = Manager()) {
            mm->HandlePaidEvent(SupportedAdvertisers::Admob, SupportedAdTypes::Banner, bannerPaidData);
            mm->HandleBannerPaid(PaidNotice(bannerId, adSourceNameBanner, bannerPaidData.Value));
        }
    };
    if (m) {
        // The source name in these notices is the one from the previous load, because the new
        // banner has no response yet. HandleBannerLoaded replaces it.
        m->HandleBannerCallLoad(Notice(bannerId, adSourceNameBanner, "load"));
        m->HandleBannerRequest(Notice(bannerId, adSourceNameBanner, "create"));
    }
    SetLoading(SupportedAdTypes::Banner, true);
    // LoadAd comes last, after all handlers are attached and the loading mark is set, so an answer
    // that comes quickly finds everything in place.
    banner->LoadAd(CreateRequest(SupportedAdTypes::Banner));
}

void CustomAdmob::HandleBannerLoaded() {
    DebugLog("Admob Banner Loaded");
    SetLoading(SupportedAdTypes::Banner, false);
    bannerLoaded = true;
    // AdMob banners can refresh themselves, so this step may run many times for one ShowBanner.
    // Moving the callback out of its field makes sure that only the first load answers it.
    if (auto cb = std::exchange(DisplayResult, nullptr)) Guarded("the banner result callback", [&] { cb(true); });
    if (banner) adSourceNameBanner = SourceName(banner->GetResponseInfo());
    Guarded("the banner loaded notice", [&] {
        if (Advertisements* m = Manager()) {
            AdEventData d = Notice(bannerId, adSourceNameBanner, "loaded");
            // The banner can be gone by the time the flag is handled, for instance if it was
            // destroyed in the same frame, hence the null check here and above.
            d.AdNote = banner && banner->IsCollapsible() ? "Collapsible banner" : "Normal banner";
            m->HandleBannerLoaded(d);
        }
    });
}

void CustomAdmob::HandleBannerImpression() {
    DebugLog("=====> admob banner show");
    // Only a collapsible banner is timed by the manager; an impression of a normal one is just
    // logged.
    if (banner && banner->IsCollapsible())
        if (Advertisements* m = Manager()) m->SetTimeShowCollapsibleBanner();
}

void CustomAdmob::HandleBannerLoadFailed(const gma::LoadAdError& error) {
    SetLoading(SupportedAdTypes::Banner, false);
    Log("Admob Banner -> Load error string: " + error.ToString());
    Log("Admob Banner -> Response info: " + ResponseText(error.GetResponseInfo()));
    // The view and the loaded mark are cleared before the callback is told false. A ShowBanner
    // called from inside that callback then finds no banner and starts a clean load, and nothing
    // later in this step undoes it.
    DestroyBannerView();
    bannerLoaded = false;
    if (auto cb = std::exchange(DisplayResult, nullptr)) cb(false);
    bannerErrorLoadFailed = FailureRecord(error);
    if (Advertisements* m = Manager())
        m->HandleBannerLoadFailed(FailureNotice(bannerId, adSourceNameBanner, "load_failed", error.GetMessage()));
}

void CustomAdmob::HideBanner() {
    DebugLog("Admob Hide banner");
    if (!banner) return;
    // A banner that has not loaded, or is due for a reload, is not worth keeping: a waiting
    // callback gets false and the view is destroyed. A loaded banner is only hidden, so the next
    // ShowBanner can bring it back without a request.
    if (!bannerLoaded || forceReload) {
        if (auto cb = std::exchange(DisplayResult, nullptr)) cb(false);
        DestroyBannerView();
        forceReload = true;
    } else {
        banner->Hide();
        forceReload = false;
    }
}

void CustomAdmob::DestroyBanner() {
    DebugLog("Admob Destroy banner");
    if (!banner) return;
    // The callback is answered while the view still exists, and the view is destroyed afterwards.
    // Setting the reload mark last makes the next ShowBanner load again.
    if (auto cb = std::exchange(DisplayResult, nullptr)) cb(false);
    DestroyBannerView();
    forceReload = true;
}

// Nothing is loaded here. This only arms the next ShowBanner: the reload mark makes it go through
// LoadBanner, and the collapsible mark lets CreateRequest add its extras under a new id.
void CustomAdmob::ForceReloadBanner() {
    UUID.clear();
    forceReload = true;
    isCallLoadCollapsibleBanner = true;
}

// ---------------------------------------------------------------- native

void CustomAdmob::LoadNativeAd() {
    if (nativeId.empty()) return;
    if (!HasInternet()) {
        isLockReloadNatve = true;
        return;
    }
    Advertisements* m = Manager();
    // This notice goes out before the check below, so the manager hears of each online attempt,
    // even one that ends without a request.
    if (m) m->HandleNativeCallLoad(Notice(nativeId, kAdmob, "call_load"));
    DebugLog(std::string("==> Request Native Ads, current loading is ") + Bool(isNativeAdLoading) + ", ad is ready " +
             Bool(nativeAdReady));
    // One load at a time, and none while an unused ad is waiting. GetNativeAdData clears the ready
    // mark, which is what opens the way for the next request.
    if (isNativeAdLoading || nativeAdReady) return;
    isNativeAdLoading = true;
    if (m) m->HandleNativeRequest(Notice(nativeId, kAdmob, "request"));
    // The loader is kept in a member because its answer comes after this function has returned. A
    // new load replaces the previous loader together with its handlers.
    adLoader_ = gma::AdLoader::Builder(nativeId).ForNativeAd().Build();
    auto live = LiveCheck();
    adLoader_->OnNativeAdLoaded = [this, live](std::shared_ptr<gma::NativeAd> ad) {
        if (live()) HandleNativeLoaded(std::move(ad));
    };
    adLoader_->OnAdFailedToLoad = [this, live](const gma::LoadAdError& e) {
        if (live()) HandleNativeLoadFailed(e);
    };
    adLoader_->OnNativeAdOpening = [this, live] {
        if (!live()) return;
        DebugLog("==> Native Ad Opening");
        if (Advertisements* mm = Manager()) {
            mm->HandleNativeClicked(Notice(nativeId, NativeSource(), "clicked"));
            mm->HandleNativeOpen(Notice(nativeId, NativeSource(), "open"));
        }
    };
    adLoader_->OnNativeAdClosed = [this, live] {
        if (live()) DebugLog("==> Native Ad Closed");
    };
    adLoader_->OnNativeAdClicked = [this, live] {
        if (live()) DebugLog("==> Native Ad Clicked");
    };
    adLoader_->LoadAd(CreateRequest(SupportedAdTypes::Native));
}

// Native notices carry a source even when none is known: without an ad, or when the response names
// no source, the adapter's own name is used.
std::string CustomAdmob::NativeSource() const {
    std::string source = nativeAd ? SourceName(nativeAd->GetResponseInfo()) : std::string();
    return source.empty() ? kAdmob : source;
}

void CustomAdmob::HandleNativeLoaded(std::shared_ptr<gma::NativeAd> ad) {
    DebugLog("==>  Handle On Native Ads Loaded");
    currentRetryNativeAd = 0;
    nativeAd = std::move(ad);
    nativeAdReady = true;
    isNativeAdLoading = false;
    // The list records which parts of the ad have been tied to scene objects. A new ad starts with
    // none, so registration begins again from the first type.
    ListNativeAdComponentTypes.clear();
    if (Advertisements* m = Manager()) m->HandleNativeLoaded(Notice(nativeId, NativeSource(), "loaded"));
}

void CustomAdmob::HandleNativeLoadFailed(const gma::LoadAdError& error) {
    DebugLog("==>  Handle On Native Ads Load Failed " + error.GetMessage());
    if (Advertisements* m = Manager())
        m->HandleNativeAdLoadFailed(FailureNotice(nativeId, NativeSource(), "load_failed", error.GetMessage()));
    // The loading mark must be cleared, or the retry would be turned away by the check at the
    // start of LoadNativeAd.
    isNativeAdLoading = false;
    if (CountRetry(currentRetryNativeAd, reloadTimeOfNativeAd, "Admob RETRY Native Ad")) nativeAdFailedToLoad = true;
}

bool CustomAdmob::IsNativeAdAvailable() {
    // There are nine component types, so a ninth entry means that the current ad is fully placed.
    // The ad is then treated as used: a new load is asked for and the answer is false until it
    // arrives.
    if (ListNativeAdComponentTypes.size() <= 8) return nativeAd && nativeAdReady;
    LoadNativeAd();
    return false;
}

std::optional<NativeAdData> CustomAdmob::GetNativeAdData() {
    Advertisements* m = Manager();
    if (m) {
        AdEventData d = Notice(nativeId, kAdmob, "call_show");
        // The notice records whether the ad could be shown at the moment of asking, so it must be
        // built before the ready mark is cleared further down.
        d.AdShowResult = std::string(
            EnumUtils::ToString(m->AdConditionShowReult(SupportedAdTypes::Native, nativeAd && nativeAdReady)));
        m->HandleNativeAdCallShow(d);
    }
    if (ListNativeAdComponentTypes.size() >= 9) return std::nullopt;
    if (m) m->HandNativeShowing();
    // With no fresh ad, the data handed out last time is returned again, so a view can keep its
    // content. Before the first ad this is empty.
    if (!nativeAdReady || !nativeAd) return currentNativeAd;
    // The ad is marked as used but not released. nativeAd must stay, because scene objects are
    // still to be registered on it and NativeSource reads its response.
    nativeAdReady = false;
    NativeAdData data;
    data.IconTexture = nativeAd->GetIconTexture();
    data.IconAdChoicesTexture = nativeAd->GetAdChoicesLogoTexture();
    data.HeadlineText = nativeAd->GetHeadlineText();
    data.BodyText = nativeAd->GetBodyText();
    data.AdvertiserText = nativeAd->GetAdvertiserText();
    data.CallToActionText = nativeAd->GetCallToActionText();
    data.ImageTextures = nativeAd->GetImageTextures();
    data.Store = nativeAd->GetStore();
    data.StarRating = nativeAd->GetStarRating();
    currentNativeAd = data;
    // A delay of zero with the retry flag makes Update schedule the next load straight away, so a
    // replacement is under way while this ad is on screen.
    reloadTimeOfNativeAd = 0;
    nativeAdFailedToLoad = true;
    return data;
}

// Ties one scene object to one part of the ad, so that the SDK can follow views and clicks on it.
// Without an ad or an object it does nothing.
void CustomAdmob::NativeAdRegisterSceneObject(NativeAdComponentType type, engine::SceneObject* obj) {
    if (!nativeAd || !obj) return;
    switch (type) {
        case NativeAdComponentType::Image: nativeAd->RegisterImageGameObjects({obj}); break;
        case NativeAdComponentType::Icon: nativeAd->RegisterIconImageGameObject(obj); break;
        case NativeAdComponentType::AdChoices: nativeAd->RegisterAdChoicesLogoGameObject(obj); break;
        case NativeAdComponentType::HeadlineText: nativeAd->RegisterHeadlineTextGameObject(obj); break;
        case NativeAdComponentType::BodyText: nativeAd->RegisterBodyTextGameObject(obj); break;
        case NativeAdComponentType::AdvertiserText: nativeAd->RegisterAdvertiserTextGameObject(obj); break;
        case NativeAdComponentType::CTA: nativeAd->RegisterCallToActionGameObject(obj); break;
        case NativeAdComponentType::Store: nativeAd->RegisterStoreGameObject(obj); break;
        case NativeAdComponentType::Price: nativeAd->RegisterPriceGameObject(obj); break;
    }
}

void CustomAdmob::NativeAdRegisterSceneObject(engine::SceneObject* obj) {
    // Each call takes the lowest type not yet in the list and stops. The first call registers type
    // 0, the second type 1, the ninth type 8, and a tenth finds nothing free. Callers must
    // therefore pass their objects in the order of the enum values.
    for (int t = 0; t <= 8; ++t) {
        auto type = static_cast<NativeAdComponentType>(t);
        if (std::find(ListNativeAdComponentTypes.begin(), ListNativeAdComponentTypes.end(), type) !=
            ListNativeAdComponentTypes.end())
            continue;
        ListNativeAdComponentTypes.push_back(type);
        NativeAdRegisterSceneObject(type, obj);
        return;
    }
}

// ---------------------------------------------------------------- consent

bool CustomAdmob::GDPRConsentWasSet() {
    ump::ConsentStatus s = ump::ConsentInformation::GetConsentStatus();
    return s == ump::ConsentStatus::Obtained || s == ump::ConsentStatus::NotRequired;
}

bool CustomAdmob::CCPAConsentWasSet() { return GDPRConsentWasSet(); }
bool CustomAdmob::GetGDPRConsent() { return GDPRConsentWasSet(); }
bool CustomAdmob::GetCCPAConsent() { return GDPRConsentWasSet(); }

void CustomAdmob::SetGDPRConsent(bool) {
    DebugLog("Admob does not support SetGDPRConsent. Use build in consent popup for settings");
}

void CustomAdmob::SetCCPAConsent(bool) {
    DebugLog("Admob does not support SetCCPAConsent. Use build in consent popup for settings");
}

// The consent flow stops the game's clock, and FinishConsent starts it again. Any new way out of
// that flow must pass through FinishConsent, or the game stays frozen.
void CustomAdmob::PauseGame() { engine::Time::timeScale = 0; }
void CustomAdmob::ResumeGame() { engine::Time::timeScale = 1; }

void CustomAdmob::UpdateConsent(int consentValue, int ccpaConsentValue) {
    // The same mapping as in InitializeAds, with only Deny giving "1". Ads already loaded keep the
    // values they were requested with.
    consent = consentValue == static_cast<int>(UserConsent::Deny) ? "1" : "0";
    ccpaConsent = ccpaConsentValue == static_cast<int>(UserConsent::Deny) ? "1" : "0";
    Log("Admob Update consent to " + std::string(EnumUtils::ToString(static_cast<UserConsent>(consentValue))) +
        " and CCPA " + std::string(EnumUtils::ToString(static_cast<UserConsent>(ccpaConsentValue))));
}

void CustomAdmob::ShowBuiltInConsentWindow(std::function<void()> consentPopupClosed) {
    // The callback is stored first because every ending of the flow, including the early one
    // without a manager, delivers it through FinishConsent.
    onConsentPopupClosed = std::move(consentPopupClosed);
    Advertisements* m = Manager();
    if (!m) {
        FinishConsent(std::nullopt);
        return;
    }
    // The first callback runs the consent flow and the second ends it at once. The clock is
    // stopped only inside the first, so the game keeps running while the connection is being
    // checked.
    m->CheckInternetAvailability(Alive([this] {
                                     PauseGame();
                                     Log("==========> GDPR CONSENT");
                                     ump::ConsentStatus s = ump::ConsentInformation::GetConsentStatus();
                                     // When the status is already settled, the information update
                                     // is skipped and the flow goes directly to the form.
                                     if (s == ump::ConsentStatus::Obtained || s == ump::ConsentStatus::NotRequired) {
                                         ShowConsentForm();
                                         return;
                                     }
                                     ump::ConsentRequestParameters request;
                                     request.TagForUnderAgeOfConsent = false;
                                     request.ConsentDebugSettings.DebugGeography = ump::DebugGeography::EEA;
                                     Advertisements* mm = Manager();
                                     request.ConsentDebugSettings.TestDeviceHashedIds =
                                         TestDeviceIds(mm && mm->enableTestAllDevices,
                                                       platform::Android::Instance().AndroidId());
                                     auto live = LiveCheck();
                                     ump::ConsentInformation::Update(
                                         request, [this, live](std::optional<ump::FormError> error) {
                                             if (!live()) return;
                                             if (error) FinishConsent(error);
                                             else LoadConsentForm();
                                         });
                                 }),
                                 Alive([this] { FinishConsent(std::nullopt); }));
}

void CustomAdmob::LoadConsentForm() {
    // Having no form to offer is a normal ending, not an error, so the window closes without one.
    if (!ump::ConsentInformation::IsConsentFormAvailable()) {
        FinishConsent(std::nullopt);
        return;
    }
    auto live = LiveCheck();
    ump::ConsentForm::Load([this, live](std::shared_ptr<ump::ConsentForm> form, std::optional<ump::FormError> error) {
        if (!live()) return;
        if (error || !form) {
            FinishConsent(error);
            return;
        }
        // The form is kept whatever the status is, and shown at once only when consent is still
        // required. Otherwise it waits in the field for the next time the window is opened.
        _consentForm = std::move(form);
        if (ump::ConsentInformation::GetConsentStatus() == ump::ConsentStatus::Required) ShowConsentForm();
        else FinishConsent(std::nullopt);
    });
}

void CustomAdmob::ShowConsentForm() {
    // With no form in hand one is loaded first. LoadConsentForm comes back here only after filling
    // the field, so the two methods do not call each other endlessly.
    if (!_consentForm) {
        LoadConsentForm();
        return;
    }
    // A local reference keeps this form alive while it is shown, since LoadConsentForm can replace
    // the field from inside the callback.
    std::shared_ptr<ump::ConsentForm> form = _consentForm;
    auto live = LiveCheck();
    form->Show([this, live](std::optional<ump::FormError> error) {
        if (!live()) return;
        if (error) {
            FinishConsent(error);
            return;
        }
        // The player is released first and the next form is fetched afterwards. That fetch may end
        // in FinishConsent again, which does no harm because the callback has already been taken
        // out.
        FinishConsent(std::nullopt);
        LoadConsentForm();
    });
}

// The common ending of the flow. The clock is restarted before the callback, so game code in it
// already runs at normal speed, and the callback is called at most once.
void CustomAdmob::FinishConsent(const std::optional<ump::FormError>& error) {
    if (error && debug) engine::Log::Info("{0} {1}", error->ErrorCode, error->Message);
    ResumeGame();
    if (auto cb = std::exchange(onConsentPopupClosed, nullptr)) cb();
}

// ---------------------------------------------------------------- every frame

void CustomAdmob::Update() {
    // Each flag is read and cleared in one expression, so one failure schedules one load. A
    // failure raised while the steps below run is picked up in the next frame.
    if (std::exchange(interstitialFailedToLoad, false))
        ScheduleLoad(SupportedAdTypes::Interstitial, reloadTimeOfInterstitial);
    if (std::exchange(rewardedVideoFailedToLoad, false))
        ScheduleLoad(SupportedAdTypes::Rewarded, reloadTimeOfRewardVideo);
    if (std::exchange(appOpenFailedToLoad, false)) ScheduleLoad(SupportedAdTypes::AppOpen, reloadTimeOfAppOpen);
    if (std::exchange(nativeAdFailedToLoad, false)) ScheduleLoad(SupportedAdTypes::Native, reloadTimeOfNativeAd);
    // If close and reward arrive in the same frame, the close step runs first.
    // HandleRewardedClosed does not itself touch the stored completion callback, so the earned
    // step below can still deliver it.
    if (isRewardCloseCallback.exchange(false)) HandleRewardedClosed();
    if (isRewardShowCallback.exchange(false)) HandleRewardedOpened();
    if (isRewardEarnCallback.exchange(false)) HandleRewardedEarned();
    if (isInterShowCallback.exchange(false)) HandleInterstitialOpened();
    if (isInterCloseCallback.exchange(false)) HandleInterstitialClosed();
    if (isBannerLoadedCallback.exchange(false)) HandleBannerLoaded();
    if (isBannerShowCallback.exchange(false)) HandleBannerImpression();

    if (HasInternet()) {
        // The waiting mark is cleared even when no load follows, because an ad that is still ready
        // makes the parked request pointless.
        if (std::exchange(isLockReloadNatve, false) && !(nativeAd && nativeAdReady)) LoadNativeAd();
        LoadWaitingFormats();
    } else {
        // While offline the counters are held at zero, so failures caused by the lost connection
        // do not lengthen the waits once it returns.
        currentRetryInterstitial = 0;
        currentRetryRewardedVideo = 0;
        currentRetryAppOpen = 0;
        currentRetryNativeAd = 0;
    }
}

void CustomAdmob::OnApplicationFocus(bool focus) {
    // Only regaining focus matters. The counters are handed over so that formats which had spent
    // their retries can be tried again when the player comes back.
    if (focus) ReloadSpentFormats(currentRetryInterstitial, currentRetryRewardedVideo, currentRetryAppOpen);
}

void CustomAdmob::OnDestroy() {
    AdNetworkAdapter::OnDestroy();
    // The banner view lies over the game and would otherwise stay on screen after the adapter is
    // gone.
    if (banner) banner->Destroy();
}

std::vector<AdFormatStatus> CustomAdmob::FormatStatus() {
    AdFormatStatus native = FormatRow(SupportedAdTypes::Native, nativeId, nativeAd && nativeAdReady,
                                      currentRetryNativeAd, isLockReloadNatve);
    // The native loader keeps its own loading flag and does not use SetLoading, so the row's value
    // is filled in by hand.
    native.loading = isNativeAdLoading;
    // The banner row has a fixed zero and false, since this adapter neither counts banner retries
    // nor parks a banner load while offline.
    return {
        FormatRow(SupportedAdTypes::Banner, bannerId, bannerLoaded, 0, false),
        FormatRow(SupportedAdTypes::Interstitial, interstitialId, IsInterstitialAvailable(), currentRetryInterstitial,
                  isLockReloadInter),
        FormatRow(SupportedAdTypes::Rewarded, rewardedVideoId, IsRewardVideoAvailable(), currentRetryRewardedVideo,
                  isLockReloadReward),
        FormatRow(SupportedAdTypes::AppOpen, appOpenId, IsAppOpenAvailable(), currentRetryAppOpen, isLockReloadAppOpen),
        native};
}

}  // namespace ZetToolKit
