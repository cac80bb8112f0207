// The kit's common service: kit-wide switches from "CommonSettingsData", the shared overlay canvas, and the
// connectivity monitor whose last answer the ad kit, analytics and the connection-lost popup read.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "kit/services/enum_utils.h"

namespace ZetToolKit {

ZET_ENUM(ConnectionResult, int, Working = 0, NetworkCardDisabled = 1, CannotReachInternet = 2)

/// The settings asset "CommonSettingsData". Members missing from the file keep these defaults.
struct CommonSettings {
    std::string GameID;
    std::string BuildInforUrl;  // not used at run time
    bool EnableProductBuild = false;
    bool DisableAllDebugMode = false;
    bool DisableAllDebugLog = false;
    bool DisableInGameDebug = false;
    std::string PolicyLink;
    std::string TermOfService;
    std::string PackageNameIOS;
    std::string CustomNameBuild;  // build-tool settings, not used at run time
    std::string CustomPathBuild;
    bool EnableCheckNetworkReachability = true;
    bool EnableCheckInternetConnection = true;
    int32_t IntervalCheckConnection = 30;
    /// Probe addresses; an absent member keeps ZetCommonConfig's built-in list.
    std::vector<std::string> DomainsCheckInternet;
};
void to_json(nlohmann::json& j, const CommonSettings& s);
/// Reads the members present; a member of the wrong type throws (the settings loader logs it and falls back).
void from_json(const nlohmann::json& j, CommonSettings& s);

/// Kit-wide switches, published by ZetCommon::Initialize.
struct ZetCommonConst {
    inline static bool EnableProductBuild = false;
    inline static bool DisableAllDebugMode = false;
    inline static bool DisableAllDebugLog = false;
    inline static bool DisableInGameDebug = false;
    inline static std::string PolicyLink;
    inline static std::string TermOfService;
    inline static std::string PackageNameIOS;
};

/// Connectivity settings; the remote configuration overwrites the last three after its fetch.
struct ZetCommonConfig {
    /// Seconds between checks while the connection is bad, and the lower bound while it works.
    inline static float MinIntervalCheckInternetConnection = 5;
    inline static std::vector<std::string> DomainsCheckInternet{"https://www.google.com"};
    /// Master switch of the monitor: off means the internet always counts as available.
    inline static bool EnableNetworkReachable = true;
    /// Whether to probe the web at all (the device reachability is still checked).
    inline static bool EnableInternetConnection = true;
    /// Seconds between checks while the connection works.
    inline static int32_t IntervalCheckInternetConnection = 30;
    /// When not empty, the probe addresses of this run in place of the settings' (the `--probe-url` option: a
    /// desktop or test run pointed at a server of its own). Kept across start-ups in one process.
    inline static std::vector<std::string> ProbeAddressesOverride;
    /// The addresses the probes ask: the override when set, else DomainsCheckInternet.
    static const std::vector<std::string>& ProbeAddresses() {
        return ProbeAddressesOverride.empty() ? DomainsCheckInternet : ProbeAddressesOverride;
    }
};

/// The shared overlay: the ad loading overlay and the no-video toast (their look belongs to the ad kit).
class ZetCommonCanvas : public engine::Component {
public:
    engine::Ref<engine::SceneObject> PopupLoading;
    engine::Ref<engine::SceneObject> goToastNoVideo;
};

class ZetCommon : public engine::Component {
public:
    CommonSettings commonSettings;
    ConnectionResult connectionResult = ConnectionResult::Working;
    /// Game clock of the last probe start.
    float lastTimeCheckInternetConnection = 0;
    /// Seconds accumulated since the last tick.
    float _tickOne = 0;

    inline static engine::Ref<ZetCommon> instance;
    inline static engine::Ref<ZetCommonCanvas> ui;
    inline static bool initialized = false;
    /// The persistent object "ZetCommon" that carries the service and the overlay.
    inline static engine::Ref<engine::SceneObject> serviceObject;

    /// On first use creates the persistent object "ZetCommon" with this behaviour and the overlay under it.
    static ZetCommon* Instance();
    /// The overlay canvas (creating the instance first if needed).
    static ZetCommonCanvas* UI();
    /// Once per run (later calls do nothing): loads the settings and publishes the switches.
    static void Initialize();
    /// True when the monitor is switched off or the last result is Working (also before any check ran).
    static bool IsInternetAvailability();
    /// Runs the check step now (still subject to the interval rule).
    static void ForceCheckInternetConnection();
    /// "[ZorCommon] " + msg, unless DisableAllDebugLog.
    static void LogDebug(std::string_view msg);
    /// The game-process line, unless DisableAllDebugLog.
    static void LogDebugGameProces(std::string_view logname, std::string_view msg);

    /// Stores a new result and logs "==> Handle Connection Result " + its name.
    void HandleConnectionResult(ConnectionResult result);
    /// The check step: device reachability, then (by the interval rule) a probe round.
    void HandleCheckInternet();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    /// Back to a fresh run: statics cleared and the switches at their built-in values (tests).
    static void ResetForTests();
};

}  // namespace ZetToolKit
