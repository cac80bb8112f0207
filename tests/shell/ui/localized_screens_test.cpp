// The shell's labels in the player's language and the rate popup as the player meets it at a level start. With
// PB_SHOTS=<dir> the screens are saved there for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/util/prefs.h"
#include "kit/services/api_rate_game.h"
#include "kit/services/localization.h"
#include "platform/android/android_services.h"
#include "shell/popups/popup_rate_setup.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/ui/ui_controller.h"
#include "shell_ui_fixture.h"

using namespace engine;
using ZetToolKit::API;
using ZetToolKit::SupportedLanguages;

namespace {

std::string TextOf(const std::string& path) {
    SceneObject* o = SceneObject::Find(path);
    EXPECT_TRUE(o) << path;
    auto* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no text>";
}

}  // namespace

class LocalizedScreensTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        API::SetCurrentLanguage(SupportedLanguages::English);
    }
    void TearDown() override {
        ZetToolKit::RateGameManager::popupLoader = nullptr;
        ZetToolKit::PopupRateExample::hooks = {};
        platform::Android::Use(nullptr);
        ShellUiTest::TearDown();
    }

    /// Saves the frame as <PB_SHOTS>/<name>.png when PB_SHOTS is set.
    void Look(const std::string& name) {
        const char* dir = std::getenv("PB_SHOTS");
        if (!dir || !*dir) return;
        std::filesystem::create_directories(dir);
        RenderSystem* rs = RenderSystem::Instance();
        ASSERT_TRUE(rs);
        EXPECT_TRUE(rs->Screenshot(std::filesystem::path(dir) / (name + ".png")));
    }

    void GoHome() {
        Load("Splash", 0.2f);
        UIController::instance->OnMenuTapped();
        h->StepSeconds(1.2f);
        ASSERT_EQ(SceneManager::GetActiveScene().name(), "Home");
    }
};

TEST_F(LocalizedScreensTest, LanguageButtonRelabelsTheOpenSettingsAndTheHomeScreenAtOnce) {
    UseCatalogue(30);
    GoHome();
    TapObject("PopupUIHolder/BtnSettings");
    h->StepSeconds(0.5f);
    EXPECT_EQ(TextOf("PopupSettings/Content/Title"), "Settings");
    EXPECT_EQ(TextOf("PopupSettings/Content/LanguageTitle"), "Language");

    TapObject("PopupSettings/Content/Languages/BtnVietnamese");
    // The tap's own frame: no further frame is needed for the labels to follow.
    EXPECT_EQ(TextOf("PopupSettings/Content/Title"), "Cài đặt");
    EXPECT_EQ(TextOf("PopupSettings/Content/LanguageTitle"), "Ngôn ngữ");
    EXPECT_EQ(engine::Prefs::GetInt("LanguageSaveFile", -1), 39);
    // Language names stay in their own language.
    EXPECT_EQ(TextOf("PopupSettings/Content/Languages/BtnEnglish/Label"), "English");
    h->StepSeconds(0.3f);
    Look("settings_vi");

    TapObject("PopupSettings/Content/BtnClose");
    h->StepSeconds(0.6f);
    Look("home_vi");

    // The home screen's popup, hidden during the change, opens in the new language...
    SceneObject* unlock = FindAny("PopupUnlockLevel");
    ASSERT_TRUE(unlock);
    unlock->SetActive(true);
    h->StepSeconds(0.5f);
    EXPECT_EQ(TextOf("PopupUnlockLevel/Content/Title"), "Mở khóa màn chơi");
    EXPECT_EQ(TextOf("PopupUnlockLevel/Content/BtnUnlock/Label"), "Mở khóa");
    Look("home_unlock_vi");
    if (std::getenv("PB_SHOTS")) {
        // The other captions of the persistent interface and the home screen, for a look at their fit.
        unlock->SetActive(false);
        for (const char* name : {"PopupComingSoon", "ContentPopup"}) {
            SceneObject* popup = FindAny(name);
            ASSERT_TRUE(popup) << name;
            popup->SetActive(true);
            h->StepSeconds(0.5f);
            Look(std::string("vi_") + name);
            popup->SetActive(false);
        }
        unlock->SetActive(true);
        h->Step();
    }
    // ...and, while it shows, follows a change in the same frame.
    API::SetCurrentLanguage(SupportedLanguages::English);
    EXPECT_EQ(TextOf("PopupUnlockLevel/Content/Title"), "Unlock level");
    EXPECT_EQ(TextOf("PopupUnlockLevel/Content/BtnUnlock/Label"), "Unlock");
}

class RatePopupTest : public LocalizedScreensTest {
protected:
    void SetUp() override {
        LocalizedScreensTest::SetUp();
        auto android = std::make_unique<platform::SandboxAndroidServices>();
        android_ = android.get();
        platform::Android::Use(std::move(android));
        InstallRatePopup();
        UseCatalogue(10);
        Load("Splash", 0.2f);
        UserData::SelectedLevel(2);
        UIController::instance->ShowPopupInGame();
        session->LoadToNextLevel();
        h->StepSeconds(1.2f);
        ASSERT_TRUE(LevelLoader::instance);
        ASSERT_FALSE(FindAny("PopupRate"));  // level 2 is before the shipped first asking level
    }

    /// The popup as the service shows it; the close callback counts into closedCalls.
    SceneObject* Show() {
        ZetToolKit::APIRateGame::ForceShowRatePopup([this] { ++closedCalls; });
        h->StepSeconds(0.5f);
        SceneObject* popup = SceneObject::Find("RateCanvas/PopupRate");
        EXPECT_TRUE(popup);
        EXPECT_FALSE(session->IsCanPlay);
        EXPECT_TRUE(session->IsShowingPopup);
        return popup;
    }
    std::vector<std::string> LitStars() {
        std::vector<std::string> faces;
        for (int i = 1; i <= 5; ++i) {
            auto* image = SceneObject::Find("RateCanvas/PopupRate/Content/Star" + std::to_string(i))->GetComponent<Image>();
            faces.push_back(image->sprite.path.find("star_on") != std::string::npos ? "on" : "off");
        }
        return faces;
    }
    bool RateEnabled() {
        return SceneObject::Find("RateCanvas/PopupRate/Content/BtnRate")->GetComponent<Button>()->IsInteractable();
    }
    void ExpectGone(SceneObject* popup) {
        EXPECT_FALSE(popup->activeSelf());
        EXPECT_TRUE(session->IsCanPlay);
        EXPECT_FALSE(session->IsShowingPopup);
    }

    platform::SandboxAndroidServices* android_ = nullptr;
    int closedCalls = 0;
};

TEST_F(RatePopupTest, FourthStarThenRateSendsThePlayerToTheStore) {
    SceneObject* popup = Show();
    ASSERT_TRUE(popup);
    EXPECT_EQ(TextOf("RateCanvas/PopupRate/Content/Title"), "Rating");
    EXPECT_EQ(TextOf("RateCanvas/PopupRate/Content/MainText"), "What do you think about this game?");
    EXPECT_EQ(LitStars(), std::vector<std::string>(5, "off"));
    EXPECT_FALSE(RateEnabled());
    TapObject("RateCanvas/PopupRate/Content/BtnRate");  // nothing chosen yet: the tap does nothing
    EXPECT_TRUE(popup->activeSelf());
    Look("rate_en");

    TapObject("RateCanvas/PopupRate/Content/Star4");
    EXPECT_EQ(LitStars(), (std::vector<std::string>{"on", "on", "on", "on", "off"}));
    EXPECT_TRUE(RateEnabled());
    h->StepSeconds(0.3f);
    Look("rate_en_four_stars");
    TapObject("RateCanvas/PopupRate/Content/BtnRate");
    ExpectGone(popup);
    EXPECT_EQ(closedCalls, 1);
    // The shipped conditions wait some levels before the store's own review, so the store page opens now.
    EXPECT_EQ(android_->OpenedUrls(), std::vector<std::string>{"market://details?id=" + android_->PackageName()});
    EXPECT_EQ(engine::Prefs::GetInt("isZetRated", 0), 1);
    EXPECT_EQ(engine::Prefs::GetInt("levelRated", 0), UserData::SelectedLevel());
}

TEST_F(RatePopupTest, LowRatingOnlyHidesAndCloseSaysNotNow) {
    SceneObject* popup = Show();
    ASSERT_TRUE(popup);
    TapObject("RateCanvas/PopupRate/Content/Star5");
    TapObject("RateCanvas/PopupRate/Content/Star2");  // the last choice counts
    EXPECT_EQ(LitStars(), (std::vector<std::string>{"on", "on", "off", "off", "off"}));
    TapObject("RateCanvas/PopupRate/Content/BtnRate");
    ExpectGone(popup);
    EXPECT_EQ(closedCalls, 0);
    EXPECT_TRUE(android_->OpenedUrls().empty());
    EXPECT_EQ(engine::Prefs::GetInt("isZetRated", 0), 0);

    // Asked again: a fresh showing starts with no star, in the current language.
    API::SetCurrentLanguage(SupportedLanguages::Vietnamese);
    std::vector<ZetToolKit::RateOptions> results;
    ZetToolKit::APIRateGame::ForceShowRatePopupWithCallback(
        [&](ZetToolKit::RateOptions r, const std::string&) { results.push_back(r); });
    h->StepSeconds(0.5f);
    popup = SceneObject::Find("RateCanvas/PopupRate");
    ASSERT_TRUE(popup);
    EXPECT_EQ(SceneObject::FindObjectsOfType<ZetToolKit::PopupRateExample>(true).size(), 1u);
    EXPECT_EQ(LitStars(), std::vector<std::string>(5, "off"));
    EXPECT_EQ(TextOf("RateCanvas/PopupRate/Content/Title"), "Đánh giá");
    EXPECT_EQ(TextOf("RateCanvas/PopupRate/Content/BtnRate/Label"), "Đánh giá chúng tôi");
    Look("rate_vi");
    TapObject("RateCanvas/PopupRate/Content/BtnClose");
    h->StepSeconds(0.2f);
    ExpectGone(popup);
    EXPECT_EQ(results, std::vector<ZetToolKit::RateOptions>{ZetToolKit::RateOptions::NotNow});
    EXPECT_EQ(engine::Prefs::GetInt("isZetRated", 0), 0);
    EXPECT_TRUE(android_->OpenedUrls().empty());
}
