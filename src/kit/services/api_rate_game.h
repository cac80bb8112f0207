// APIRateGame: the rate-the-game facade the game calls at level starts, the manager it forwards to (conditions by
// session and level count, local star popup or the store's in-app review), the stored outcomes and the popup's
// behaviour.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/gfx/sprite_asset.h"
#include "kit/services/enum_utils.h"
#include "kit/services/rate_review.h"

namespace engine {
class Button;
class SceneObject;
class Text;
class Transform;
}  // namespace engine

namespace ZetToolKit {

ZET_ENUM(RateType, int, RateLocal = 0, RateNative = 1, Both = 2)
ZET_ENUM(RateOptions, int, Rated = 0, NotNow = 1, Never = 2, NativeSuccess = 3, NativeFailed = 4)

/// Keys of the stored outcomes (integers in the key-value store).
struct SaveValues {
    static constexpr const char* kIsZetRated = "isZetRated";
    static constexpr const char* kNativeRated = "nativeRated";
    static constexpr const char* kLevelRated = "levelRated";
    static constexpr const char* kGetLastLevelShowRate = "GetLastLevelShowRate";
    static constexpr const char* kNrOfSessions = "NrOfSessions";
};

/// When and how the player is asked; also the JSON form of the remote key "rate_order".
struct DisplayConditions {
    bool useSessionsCount = false;
    int minSessiosnCount = 0;
    bool useLevelCount = false;
    int firstLevelShowRate = 0;
    int numberLevelBetweenShowRate = 0;
    /// Levels to wait after a local rating before the native review (Both); 0 also opens the native review right
    /// after a positive local rating.
    int levelShowNativeRateAfterRatedSend = 0;
    std::string mainText = "What do you think about this game?";
    int minStarsToSend = 4;
    RateType rateType = RateType::RateLocal;
};
/// Missing members keep the defaults; rateType is read as a number (or a value name) and written as a number.
void from_json(const nlohmann::json& j, DisplayConditions& c);
void to_json(nlohmann::json& j, const DisplayConditions& c);

/// Settings asset "RateGameData". The templates are prefab names.
struct RateGameData {
    std::string ratePopupCanvas;
    std::string ratePopup;
    DisplayConditions displayConditions;
};
void from_json(const nlohmann::json& j, RateGameData& d);

class RateGameManager : public engine::Component {
public:
    using PopupClosed = std::function<void()>;
    using PopupClosedWithParams = std::function<void(RateOptions result, const std::string& message)>;
    /// Shows the local popup; installed by the game (the popup needs its screens' level state and ad policy, see
    /// PopupRateExample::hooks), usually by calling LoadPopup. Without it the local popup cannot appear, which is
    /// logged.
    using PopupLoader = std::function<void(const RateGameData& settings, const DisplayConditions& conditions)>;

    inline static engine::Ref<RateGameManager> instance;
    /// On first use creates the persistent object "RateGame" with the manager and counts a session.
    static RateGameManager* Instance();

    inline static PopupLoader popupLoader;
    /// Makes the review manager of a native flow; the default is the desktop stand-in, which always fails.
    inline static std::function<std::unique_ptr<ReviewManager>()> reviewManagerFactory;

    DisplayConditions displayConditions;
    PopupClosed popupClosed;
    PopupClosedWithParams popupClosedWithParams;

    /// The settings asset, loaded on first use (then the conditions, remote ones winning); none (warned once:
    /// "Rate Popup is not setup") when missing.
    const std::optional<RateGameData>& RateGameSettings();
    void LoadRemoteConfigRateOrder();
    void UpdateSettings(const DisplayConditions* conditions);

    void ShowRatePopup(PopupClosed closed, int level);
    void ShowRatePopupWithCallback(PopupClosedWithParams closed, int level);
    void ForceShowRatePopup(PopupClosed closed);
    void ForceShowRatePopupWithCallback(PopupClosedWithParams closed);
    void ShowRateNative(int ingameLevel);
    /// After a positive local rating: the native review or the store page.
    void OpenUrl();
    void NeverShowPopup();
    void RatePopupWasClosed(RateOptions result, const std::string& message);
    void DisplayPopup();
    bool CanShowRate(int level);
    bool IsLevelCountReached(const DisplayConditions& conditions, int level);
    bool IsSessionCountReached(const DisplayConditions& conditions);
    static int IncreaseSortingOrder(int oldLayer);
    /// Creates the canvas template above every canvas of the loaded scenes (reference resolution 1080x1920, or
    /// 1920x1080 on a landscape screen) and the popup template inside it. A canvas left by an earlier showing is
    /// destroyed first. Null (logged) when a template is missing or damaged.
    engine::SceneObject* LoadPopup(const std::string& canvas, const std::string& popup);
    void ShowNativeRatePopup();

    void OnDestroy() override;

private:
    void OpenReview(std::shared_ptr<ReviewManager> reviewManager);

    bool settingsLoaded_ = false;
    std::optional<RateGameData> settings_;
    engine::Ref<engine::SceneObject> popupCanvas_;
};

class APIRateGame {
public:
    APIRateGame() = delete;
    static void ShowRatePopup(RateGameManager::PopupClosed popupClosed, int level = 0);
    static void ShowRatePopupWithCallback(RateGameManager::PopupClosedWithParams popupClosed);
    static void ForceShowRatePopup(RateGameManager::PopupClosed popupClosed);
    static void ForceShowRatePopupWithCallback(RateGameManager::PopupClosedWithParams popupClosed);
    static void ShowNativeRatedWithCondition(int level);
    static bool CanShowRate(int level);
};

/// The popup's behaviour on the popup template: stars, rate, not now, never. The game owns the level state, the ad
/// policy and the click sound, and lends them through the hooks.
class PopupRateExample : public engine::Component {
public:
    struct Hooks {
        std::function<int()> selectedLevel;
        std::function<bool()> isSpecialLevel;
        /// Sets the level owner's IsCanPlay = !showing and IsShowingPopup = showing.
        std::function<void(bool showing)> setShowingPopup;
        /// Asks for an interstitial at the placement; `closed` runs when it has closed or at once when none shows.
        std::function<void(const std::string& placement, std::function<void()> closed)> showInterstitial;
        /// Gives every button below the popup the game's click sound.
        std::function<void(engine::Transform* popup)> addSoundForButtons;
    };
    inline static Hooks hooks;

    RateOptions result = RateOptions::NotNow;
    /// Sent with the analytics events: where in the game the popup was asked for.
    std::string ratePosition;
    engine::Ref<engine::Button> btnRate, btnClose;
    /// The star buttons in order; star i is listButtons[i - 1].
    std::vector<engine::Ref<engine::Button>> listButtons;
    /// Star faces: lit up to the chosen star, unlit after it.
    engine::SpriteAsset sprtEnable, sprtDisable;
    /// The question; shows the working conditions' mainText.
    engine::Ref<engine::Text> txtMainText;
    bool openUrl = false;
    int ratedStar = 0;

    /// "popup_rate|level_<level>|Special|close_popup_rate" (or Normal).
    static std::string NotNowPlacement(int level, bool special);

    void Awake() override;
    void OnEnable() override;
    void OnClickStar(int star);
    void OnClickRate();
    void OnClickNotNow();
    void OnClickNever();
    void Close();

private:
    void ShowStars(int lit);
    void Hide();
};

}  // namespace ZetToolKit
