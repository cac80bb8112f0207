#include "kit/telemetry/zet_remote_config.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/util/json_util.h"
#include "engine/util/log.h"
#include "engine/util/resources.h"
#include "engine/util/web_request.h"
#include "kit/services/zet_common.h"
#include "kit/services/zet_debug_log.h"

namespace ZetToolKit {

namespace {

using Key = ZetRemoteConfigKey;

std::string KeyName(Key key) { return EnumUtils::ToString(key); }

/// The vendor's own fetch-time text: UTC "yyyy-MM-dd HH:mm:ss".
std::string FormatTime(double secondsSinceEpoch) {
    std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

/// A default registered "as a number": the shortest form the service's own JSON reading gives (60 for 60.0).
std::string NumberText(double value) {
    platform::ConfigMap m = platform::ToConfigMap(nlohmann::json{{"v", value}});
    return m["v"];
}
std::string BoolText(bool value) { return value ? "true" : "false"; }

std::string_view TrimSpaces(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

/// Invariant integer reading: optional sign, decimal digits, white space around. None when out of range.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    text = TrimSpaces(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// Invariant floating reading: decimal or exponent form with '.', white space around.
std::optional<double> ParseDouble(std::string_view text) {
    text = TrimSpaces(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = TrimSpaces(text);
    auto equalsIgnoreCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    if (equalsIgnoreCase(text, "true")) return true;
    if (equalsIgnoreCase(text, "false")) return false;
    return std::nullopt;
}

/// Stops the read pass at a value that cannot be read as its type (the vendor raises a format error there).
struct ReadFailure {
    std::string message;
};

}  // namespace

ZetRemoteConfig* ZetRemoteConfig::Instance() {
    if (!instance) instance = engine::SceneObject::FindObjectOfType<ZetRemoteConfig>(true);
    return instance.get();
}

void ZetRemoteConfig::Awake() {
    if (!instance) instance = this;
}

void ZetRemoteConfig::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void ZetRemoteConfig::DebugLine(std::string_view msg) const {
    if (EnableDebug) ZetDebugLog::LogDebug(msg);
}

void ZetRemoteConfig::DebugGameProces(std::string_view logname, std::string_view msg) const {
    if (EnableDebug) ZetDebugLog::LogDebugGameProces(logname, msg);
}

// ---- custom list ----

void ZetRemoteConfig::Initialize(const std::vector<CustomRemoteConfig>& CustomRemoteConfigs,
                                 bool notificationPermissionsAndroid) {
    adSettings = engine::Resources::Load<AdSettings>("AdSettingsData");
    if (!adSettings) {
        engine::Log::Error(
            "===> Zet Ads Plugin is not properly configured. Go to ZetPlugins > Mobile Ads to set up the plugin. See "
            "the documentation");
        return;
    }
    engine::Log::Info("===> Zet ADS success!");

    customRemoteConfigs.clear();
    auto has = [this](const std::string& key) { return FindCustom(key) != nullptr; };
    if (runtimeCustomRemoteConfigs) {
        for (const CustomRemoteConfig& c : *runtimeCustomRemoteConfigs) {
            if (has(c.key)) {
                DebugLine("ERROR: Runtime Remote Config Duplicate Key " + c.key);
                continue;
            }
            customRemoteConfigs.push_back(c);
        }
    }
    for (const CustomRemoteConfig& c : CustomRemoteConfigs) {
        if (has(c.key)) {
            DebugLine("ERROR: Editor Remote Config Duplicate Key " + c.key);
            continue;
        }
        customRemoteConfigs.push_back(c);
    }
    NotificationPermissionsAndroid = notificationPermissionsAndroid;
}

bool ZetRemoteConfig::SetRuntimeCustomConfig(std::string_view key, std::string_view value) {
    if (key.empty()) {
        DebugLine("[ERROR] Set Runtime Remote Config Key is Null Or Empty");
        return false;
    }
    if (!runtimeCustomRemoteConfigs) {
        runtimeCustomRemoteConfigs.emplace();
        runtimeCustomRemoteConfigs->push_back({std::string(key), std::string(value)});
        return true;
    }
    for (const CustomRemoteConfig& c : *runtimeCustomRemoteConfigs) {
        if (c.key == key) {
            DebugLine("ERROR: Set Runtime Remote Config Duplicate Key " + std::string(key));
            return false;
        }
    }
    runtimeCustomRemoteConfigs->push_back({std::string(key), std::string(value)});
    return true;
}

const CustomRemoteConfig* ZetRemoteConfig::FindCustom(std::string_view key) const {
    for (const CustomRemoteConfig& c : customRemoteConfigs)
        if (c.key == key) return &c;
    return nullptr;
}

int32_t ZetRemoteConfig::GetIntCustomConfig(std::string_view key) const {
    const CustomRemoteConfig* c = FindCustom(key);
    if (!c) return 0;
    if (auto v = ParseInteger<int32_t>(c->value)) return *v;
    engine::Log::Error("Remote Config: custom key {} holds '{}', not a whole number; using 0", key, c->value);
    return 0;
}

int64_t ZetRemoteConfig::GetLongCustomConfig(std::string_view key) const {
    const CustomRemoteConfig* c = FindCustom(key);
    if (!c) return 0;
    if (auto v = ParseInteger<int64_t>(c->value)) return *v;
    engine::Log::Error("Remote Config: custom key {} holds '{}', not a whole number; using 0", key, c->value);
    return 0;
}

float ZetRemoteConfig::GetFloatCustomConfig(std::string_view key) const {
    const CustomRemoteConfig* c = FindCustom(key);
    if (!c) return 0;
    if (auto v = ParseDouble(c->value)) return static_cast<float>(*v);
    engine::Log::Error("Remote Config: custom key {} holds '{}', not a number; using 0", key, c->value);
    return 0;
}

double ZetRemoteConfig::GetDoubleCustomConfig(std::string_view key) const {
    const CustomRemoteConfig* c = FindCustom(key);
    if (!c) return 0;
    if (auto v = ParseDouble(c->value)) return *v;
    engine::Log::Error("Remote Config: custom key {} holds '{}', not a number; using 0", key, c->value);
    return 0;
}

std::optional<std::string> ZetRemoteConfig::GetStringCustomConfig(std::string_view key) const {
    const CustomRemoteConfig* c = FindCustom(key);
    if (!c) return std::nullopt;
    return c->value;
}

bool ZetRemoteConfig::GetBoolCustomConfig(std::string_view key) const {
    const CustomRemoteConfig* c = FindCustom(key);
    if (!c) return false;
    if (auto v = ParseBool(c->value)) return *v;
    engine::Log::Error("Remote Config: custom key {} holds '{}', not true or false; using false", key, c->value);
    return false;
}

// ---- defaults, probe, fetch ----

void ZetRemoteConfig::InitializeRemote() {
    DebugGameProces("Remote Config", "Initialize");
    platform::ConfigMap defaults;
    for (const CustomRemoteConfig& c : customRemoteConfigs) {
        DebugLine("Custom Remote Config " + c.key + " " + c.value);
        defaults.emplace(c.key, c.value);
    }

    // Without the ad asset (already reported by Initialize) the built-in keys still get a newly created asset's
    // values, so every key has a default.
    const AdSettings ads = adSettings.value_or(AdSettings{});
    auto add = [&defaults](Key key, std::string value) {
        std::string name = KeyName(key);
        if (!defaults.emplace(name, std::move(value)).second)
            engine::Log::Error("Remote Config: custom key {} is also a built-in key; the custom default is kept", name);
    };
    add(Key::interval_appopen_from_start, NumberText(ads.IntervalAppOpenFromStart));
    add(Key::interval_between_appopen, NumberText(ads.IntervalBetweenAppOpen));
    add(Key::interval_between_appopen_interstitial, NumberText(ads.IntervalBetweenAppOpenInterstitial));
    add(Key::interval_between_appopen_rewarded, NumberText(ads.IntervalBetweenAppOpenRewarded));
    add(Key::interval_interstitial_from_start, NumberText(ads.IntervalInterstitialFromStart));
    add(Key::interval_between_interstitial, NumberText(ads.IntervalBetweenInterstitial));
    add(Key::interval_between_interstitial_appopen, NumberText(ads.IntervalBetweenInterstitialAppOpen));
    add(Key::interval_between_interstitial_rewarded, NumberText(ads.IntervalBetweenInterstitialRewarded));
    add(Key::max_retry_load_ad, std::to_string(ads.MaxRetryLoadAd));
    add(Key::wait_addition_retry_load_ad, NumberText(ads.WaitAdditionRetryLoadAd));
    add(Key::enable_show_loading_ads, BoolText(ads.enableLoadingShow));
    add(Key::time_show_loading_ads, NumberText(ads.timeLoadingShow));
    add(Key::banner_type, EnumUtils::ToString(ads.bannerType));
    add(Key::banner_position, EnumUtils::ToString(ads.bannerPosition));
    add(Key::use_collapsible_banner, BoolText(ads.useAdmobCollapsibleBanner));
    add(Key::interval_collapsible_banner_from_start, NumberText(ads.intervalCollapsibleBannerFromStart));
    add(Key::hide_banner_when_show_appopen, BoolText(ads.hideBannerWhenShowAppOpen));
    add(Key::hide_banner_when_show_interstitial, BoolText(ads.hideBannerWhenShowInterstitial));
    add(Key::hide_banner_when_show_rewarded, BoolText(ads.hideBannerWhenShowRewarded));
    add(Key::interval_beetween_collasible_banner, NumberText(ads.intervalBetweenCollapsibleBanner));
    add(Key::mrec_position, EnumUtils::ToString(ads.mrecPosition));
    add(Key::admob_key, "");
    add(Key::applovin_key, "");
    add(Key::ads_order, "");
    add(Key::rate_order, "");
    add(Key::notification_permissions_android, BoolText(NotificationPermissionsAndroid));
    add(Key::enable_network_reachable, BoolText(ZetCommonConfig::EnableNetworkReachable));
    add(Key::enable_internet_connection, BoolText(ZetCommonConfig::EnableInternetConnection));
    add(Key::interval_check_internet_connection, std::to_string(ZetCommonConfig::IntervalCheckInternetConnection));

    ZetDebugLog::LogDebugGameProces("Remote Config", "Import default data");
    ZetDebugLog::LogDebugGameProces("Remote Config", "Set Real Time remote");

    engine::Ref<ZetRemoteConfig> self(this);
    platform::FirebaseRemoteConfig::DefaultInstance().SetDefaultsAsync(
        std::move(defaults), [self](const platform::TaskOutcome&) {
            if (!self) return;
            self->DebugLine("RemoteConfig configured and ready!");
            engine::Ref<ZetRemoteConfig> owner = self;
            self->StartRoutine(self->CheckInternetConnection([owner](bool online) {
                if (!owner) return;
                if (online) {
                    owner->FetchDataAsync();
                    return;
                }
                owner->DebugLine("RemoteConfig error with no internet!");
                owner->InitMobileAdsConfig();
                owner->InitCustomConfig();
                owner->SetFetchDone();
            }));
        });
}

engine::Routine ZetRemoteConfig::CheckInternetConnection(std::function<void(bool)> result) {
    struct Probe {
        bool done = false;
        bool success = false;
    };
    auto probe = std::make_shared<Probe>();
    if (ZetCommonConfig::ProbeAddresses().empty()) {
        engine::Log::Error("Remote Config: no probe address is configured; treating the device as offline");
        probe->done = true;
    } else {
        engine::WebRequest::Get(ZetCommonConfig::ProbeAddresses().front(), kProbeTimeoutSeconds,
                                [probe](const engine::WebResponse& response) {
                                    probe->success = response.result == engine::WebResult::Success;
                                    probe->done = true;
                                });
        auto wait = engine::WaitUntil([probe] { return probe->done; });
        // Built outside the co_await: g++ 12 mishandles temporaries with captures inside a co_await operand.
        co_await wait;
    }
    if (result) result(probe->success);
}

void ZetRemoteConfig::FetchDataAsync() {
    DebugLine("Fetching data...");
    platform::RemoteConfigService& service = platform::FirebaseRemoteConfig::DefaultInstance();
    platform::ConfigSettings settings;
    settings.fetchTimeoutInMilliseconds = kFetchTimeoutMilliseconds;
    settings.minimumFetchIntervalInMilliseconds = 0;
    service.SetConfigSettingsAsync(settings, nullptr);
    engine::Ref<ZetRemoteConfig> self(this);
    service.FetchAsync(0, [self](const platform::TaskOutcome& task) {
        if (self) self->FetchComplete(task);
    });
}

void ZetRemoteConfig::FetchComplete(const platform::TaskOutcome& task) {
    if (task.IsCanceled()) {
        DebugLine("Fetch canceled.");
        StartRoutine(DelayCheckTimeout());
    } else if (task.IsFaulted()) {
        DebugLine("Fetch encountered an error.");
        StartRoutine(DelayCheckTimeout());
    } else if (task.IsCompleted()) {
        DebugLine("Fetch completed successfully!");
        StartRoutine(DelayCheckTimeout());
    }

    platform::RemoteConfigService& service = platform::FirebaseRemoteConfig::DefaultInstance();
    const platform::ConfigInfo info = service.Info();
    switch (info.lastFetchStatus) {
        case platform::LastFetchStatus::Success: {
            engine::Ref<ZetRemoteConfig> self(this);
            service.ActivateAsync([self](const platform::TaskOutcome&, bool) {
                if (!self) return;
                self->IsFetchSuccess = true;
                self->InitMobileAdsConfig();
                self->InitCustomConfig();
                self->SetFetchDone();
                self->DebugLine(fmt::format("Remote data loaded and ready (last fetch time {0}).",
                                            FormatTime(platform::FirebaseRemoteConfig::DefaultInstance().Info().fetchTime)));
            });
            break;
        }
        case platform::LastFetchStatus::Failure:
            switch (info.lastFetchFailureReason) {
                case platform::FetchFailureReason::Throttled:
                    DebugLine("Fetch throttled until " + FormatTime(info.throttledEndTime));
                    break;
                case platform::FetchFailureReason::Error:
                    DebugLine("Fetch failed for unknown reason");
                    break;
                default:
                    break;
            }
            SetFetchDone();
            break;
        case platform::LastFetchStatus::Pending:
            DebugLine("Latest Fetch call still pending.");
            SetFetchDone();
            break;
    }
}

engine::Routine ZetRemoteConfig::DelayCheckTimeout() {
    co_await engine::WaitForSecondsRealtime(kActivateTimeoutSeconds);
    if (!IsFetchDone) {
        InitMobileAdsConfig();
        InitCustomConfig();
        SetFetchDone();
    }
}

// ---- reading the values ----

void ZetRemoteConfig::InitMobileAdsConfig() {
    DebugLine("== Init Mobile Ads Remote Config ==");
    const platform::RemoteConfigService& service = platform::FirebaseRemoteConfig::DefaultInstance();
    const bool logValues = EnableDebug && IsFetchSuccess;

    auto text = [&](Key key) {
        std::string value = service.GetValue(KeyName(key)).StringValue();
        if (logValues) ZetDebugLog::LogDebug(KeyName(key), value);
        return value;
    };
    auto whole = [&](Key key) -> int64_t {
        platform::ConfigValue value = service.GetValue(KeyName(key));
        std::optional<int64_t> v = value.LongValue();
        if (!v) throw ReadFailure{"the value '" + value.StringValue() + "' of " + KeyName(key) + " is not a whole number"};
        if (logValues) ZetDebugLog::LogDebug(KeyName(key), std::to_string(*v));
        return *v;
    };
    auto boolean = [&](Key key) -> bool {
        platform::ConfigValue value = service.GetValue(KeyName(key));
        std::optional<bool> v = value.BooleanValue();
        if (!v) throw ReadFailure{"the value '" + value.StringValue() + "' of " + KeyName(key) + " is not a boolean"};
        if (logValues) ZetDebugLog::LogDebug(KeyName(key), BoolText(*v));
        return *v;
    };
    auto adKey = [&](Key key, std::optional<AdKey>& into) {
        std::string json = text(key);
        if (json.empty()) return;
        nlohmann::json parsed;
        std::string error;
        if (!engine::ParseJson(json, parsed, error))
            throw ReadFailure{"the value of " + KeyName(key) + " is not JSON: " + error};
        try {
            into = parsed.get<AdKey>();
        } catch (const nlohmann::json::exception& e) {
            throw ReadFailure{"the value of " + KeyName(key) + " is not an ad key record: " + e.what()};
        }
    };

    try {
        adKey(Key::admob_key, AdmobKey);
        adKey(Key::applovin_key, ApplovinKey);
        AdOrderJson = text(Key::ads_order);
        RateOrderJson = text(Key::rate_order);
        NotificationPermissionsAndroid = boolean(Key::notification_permissions_android);
        IntervalAppOpenFromStart = static_cast<float>(whole(Key::interval_appopen_from_start));
        IntervalBetweenAppOpen = static_cast<float>(whole(Key::interval_between_appopen));
        IntervalBetweenAppOpenInterstitial = static_cast<float>(whole(Key::interval_between_appopen_interstitial));
        IntervalBetweenAppOpenRewarded = static_cast<float>(whole(Key::interval_between_appopen_rewarded));
        IntervalInterstitialFromStart = static_cast<float>(whole(Key::interval_interstitial_from_start));
        IntervalBetweenInterstitial = static_cast<float>(whole(Key::interval_between_interstitial));
        IntervalBetweenInterstitialAppOpen = static_cast<float>(whole(Key::interval_between_interstitial_appopen));
        IntervalBetweenInterstitialRewarded = static_cast<float>(whole(Key::interval_between_interstitial_rewarded));
        MaxRetryLoadAd = static_cast<int32_t>(whole(Key::max_retry_load_ad));
        WaitAdditionRetryLoadAd = static_cast<float>(whole(Key::wait_addition_retry_load_ad));
        EnableShowLoadingAds = boolean(Key::enable_show_loading_ads);
        TimeShowLoadingAds = static_cast<float>(whole(Key::time_show_loading_ads));
        BannerType = text(Key::banner_type);
        BannerPosition = text(Key::banner_position);
        UseCollapsibleBanner = boolean(Key::use_collapsible_banner);
        IntervalCollapsibleBannerFromStart = static_cast<float>(whole(Key::interval_collapsible_banner_from_start));
        HideBannerWhenShowAppOpen = boolean(Key::hide_banner_when_show_appopen);
        HideBannerWhenShowInterstitial = boolean(Key::hide_banner_when_show_interstitial);
        HideBannerWhenShowRewarded = boolean(Key::hide_banner_when_show_rewarded);
        IntervalBetweenCollapsibleBanner = static_cast<float>(whole(Key::interval_beetween_collasible_banner));
        MrecPosition = text(Key::mrec_position);
        ZetCommonConfig::EnableNetworkReachable = boolean(Key::enable_network_reachable);
        ZetCommonConfig::EnableInternetConnection = boolean(Key::enable_internet_connection);
        ZetCommonConfig::IntervalCheckInternetConnection =
            static_cast<int32_t>(whole(Key::interval_check_internet_connection));
    } catch (const ReadFailure& failure) {
        engine::Log::Error("Remote Config: reading the built-in keys stopped: {}", failure.message);
    }
}

void ZetRemoteConfig::InitCustomConfig() {
    DebugLine("== Init Custom Remote Config ==");
    const platform::RemoteConfigService& service = platform::FirebaseRemoteConfig::DefaultInstance();
    for (CustomRemoteConfig& c : customRemoteConfigs) {
        c.value = service.GetValue(c.key).StringValue();
        if (EnableDebug) ZetDebugLog::LogDebug(c.key, c.value);
    }
}

void ZetRemoteConfig::SetFetchDone() {
    if (isSetFetchDone) return;
    isSetFetchDone = true;
    DebugGameProces("Remote Config", "Fetch Done");
    IsFetchDone = true;
    if (OnFetchDoneEvent.HasSubscribers()) OnFetchDoneEvent.Invoke();
}

}  // namespace ZetToolKit
