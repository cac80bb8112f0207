#include "kit/services/services_types.h"

#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "kit/services/api_rate_game.h"
#include "kit/services/connection_manager.h"
#include "kit/services/localization.h"
#include "kit/services/zet_common.h"
#include "kit/telemetry/zet_remote_config.h"

namespace ZetToolKit {

void RegisterServicesTypes() {
    using engine::Registry;
    Registry::Type<ZetCommonCanvas>("ZetCommonCanvas")
        .Field("PopupLoading", &ZetCommonCanvas::PopupLoading)
        .Field("goToastNoVideo", &ZetCommonCanvas::goToastNoVideo);
    Registry::Type<ZetCommon>("ZetCommon")
        .Field("connectionResult", &ZetCommon::connectionResult)
        .Field("lastTimeCheckInternetConnection", &ZetCommon::lastTimeCheckInternetConnection)
        .Field("_tickOne", &ZetCommon::_tickOne)
        .Method("HandleCheckInternet", &ZetCommon::HandleCheckInternet);
    Registry::Type<ConnectionManager>("ConnectionManager").Field("availableServers", &ConnectionManager::availableServers);
    Registry::Type<ZetRemoteConfig>("ZetRemoteConfig")
        .Field("EnableDebug", &ZetRemoteConfig::EnableDebug)
        .Field("EnableRemoteConfig", &ZetRemoteConfig::EnableRemoteConfig)
        .Field("IsFirebaseInitialized", &ZetRemoteConfig::IsFirebaseInitialized)
        .Field("IsFetchDone", &ZetRemoteConfig::IsFetchDone)
        .Field("IsFetchSuccess", &ZetRemoteConfig::IsFetchSuccess)
        .Field("NotificationPermissionsAndroid", &ZetRemoteConfig::NotificationPermissionsAndroid)
        .Field("EnableShowLoadingAds", &ZetRemoteConfig::EnableShowLoadingAds)
        .Field("TimeShowLoadingAds", &ZetRemoteConfig::TimeShowLoadingAds)
        .Field("IntervalAppOpenFromStart", &ZetRemoteConfig::IntervalAppOpenFromStart)
        .Field("IntervalBetweenAppOpen", &ZetRemoteConfig::IntervalBetweenAppOpen)
        .Field("IntervalBetweenAppOpenInterstitial", &ZetRemoteConfig::IntervalBetweenAppOpenInterstitial)
        .Field("IntervalBetweenAppOpenRewarded", &ZetRemoteConfig::IntervalBetweenAppOpenRewarded)
        .Field("IntervalInterstitialFromStart", &ZetRemoteConfig::IntervalInterstitialFromStart)
        .Field("IntervalBetweenInterstitial", &ZetRemoteConfig::IntervalBetweenInterstitial)
        .Field("IntervalBetweenInterstitialRewarded", &ZetRemoteConfig::IntervalBetweenInterstitialRewarded)
        .Field("IntervalBetweenInterstitialAppOpen", &ZetRemoteConfig::IntervalBetweenInterstitialAppOpen)
        .Field("MaxRetryLoadAd", &ZetRemoteConfig::MaxRetryLoadAd)
        .Field("WaitAdditionRetryLoadAd", &ZetRemoteConfig::WaitAdditionRetryLoadAd)
        .Field("BannerType", &ZetRemoteConfig::BannerType)
        .Field("BannerPosition", &ZetRemoteConfig::BannerPosition)
        .Field("UseCollapsibleBanner", &ZetRemoteConfig::UseCollapsibleBanner)
        .Field("IntervalCollapsibleBannerFromStart", &ZetRemoteConfig::IntervalCollapsibleBannerFromStart)
        .Field("HideBannerWhenShowAppOpen", &ZetRemoteConfig::HideBannerWhenShowAppOpen)
        .Field("HideBannerWhenShowInterstitial", &ZetRemoteConfig::HideBannerWhenShowInterstitial)
        .Field("HideBannerWhenShowRewarded", &ZetRemoteConfig::HideBannerWhenShowRewarded)
        .Field("IntervalBetweenCollapsibleBanner", &ZetRemoteConfig::IntervalBetweenCollapsibleBanner)
        .Field("MrecPosition", &ZetRemoteConfig::MrecPosition)
        .Field("customRemoteConfigs", &ZetRemoteConfig::customRemoteConfigs)
        .Method("SetFetchDone", &ZetRemoteConfig::SetFetchDone);

    Registry::Type<LabelLocalizationComponent>("LabelLocalizationComponent")
        .Field("wordID", &LabelLocalizationComponent::wordID)
        .Field("isUseTMPro", &LabelLocalizationComponent::isUseTMPro)
        .Method("Refresh", &LabelLocalizationComponent::Refresh);
    Registry::Type<PopupRateExample>("PopupRateExample")
        .Field("result", &PopupRateExample::result)
        .Field("ratePosition", &PopupRateExample::ratePosition)
        .Field("btnRate", &PopupRateExample::btnRate)
        .Field("btnClose", &PopupRateExample::btnClose)
        .Field("listButtons", &PopupRateExample::listButtons)
        .Field("sprtEnable", &PopupRateExample::sprtEnable)
        .Field("sprtDisable", &PopupRateExample::sprtDisable)
        .Field("txtMainText", &PopupRateExample::txtMainText)
        .Field("openUrl", &PopupRateExample::openUrl)
        .Field("ratedStar", &PopupRateExample::ratedStar)
        .Method("OnClickStar", &PopupRateExample::OnClickStar)
        .Method("OnClickRate", &PopupRateExample::OnClickRate)
        .Method("OnClickNotNow", &PopupRateExample::OnClickNotNow)
        .Method("OnClickNever", &PopupRateExample::OnClickNever)
        .Method("Close", &PopupRateExample::Close);
}

}  // namespace ZetToolKit
