// The game's installation: engine modules first, then every layer's registrations from the bottom up.
#include "levels/install_game.h"

#include "engine/app/app.h"
#include "engine/app/engine_modules.h"
#include "kit/ads/advertisements.h"
#include "kit/services/services_types.h"
#include "kit/telemetry/telemetry_types.h"
#include "levels/level_types.h"
#include "platform/ads/admob/google_mobile_ads.h"
#include "platform/ads/max/max_sdk.h"
#include "platform/ads/ump/user_messaging_platform.h"
#include "shell/shell_types.h"

void InstallGame() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::InstallEngineModules();
    engine::App::AddTypeRegistration(ZetToolKit::RegisterServicesTypes);
    engine::App::AddTypeRegistration(ZetToolKit::RegisterTelemetryTypes);
    engine::App::AddTypeRegistration(ZetToolKit::RegisterAdsTypes);
    engine::App::AddTypeRegistration(RegisterShellTypes);
    engine::App::AddTypeRegistration(RegisterLevelTypes);
    // The ad SDK sessions end with the app (a process normally runs one): live ads, handlers and answers on their
    // way would otherwise reach the next app in the same process. The stored consent stays, as on a device.
    engine::App::Module sdks;
    sdks.name = "ad-sdks";
    sdks.shutdown = [] {
        platform::admob::MobileAds::ResetForTesting();
        platform::max::MaxSdk::ResetForTesting();
        platform::ump::ResetForTesting();
    };
    engine::App::AddModule(std::move(sdks));
}
