// The popups: settings switches, the special-level offer, the lost-connection popup and the developer panel's
// level input.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "kit/services/zet_common.h"
#include "platform/network/reachability.h"
#include "shell/popups/debug_game.h"
#include "shell/popups/popup_check_internet.h"
#include "shell/popups/popup_settings.h"
#include "shell/popups/popup_timed_level.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/ui_controller.h"
#include "engine/util/prefs.h"
#include "../ui/shell_ui_fixture.h"

using namespace engine;

TEST(PopupTexts, SpecialLevelNumber) {
    EXPECT_EQ(PopupSpecialLevel::LevelText(7), "07");
    EXPECT_EQ(PopupSpecialLevel::LevelText(42), "042");
    EXPECT_EQ(PopupSpecialLevel::LevelText(120), "120");
}

TEST(PopupTexts, DeveloperLevelInput) {
    struct Case {
        const char* text;
        int level;
    } cases[] = {{"12", 12}, {" 7 ", 7}, {"250", 95}, {"0", 1}, {"-3", 1}, {"abc", 0}, {"4x", 0}, {"", 0},
                 {"99999999999", 95}};
    for (const Case& c : cases) EXPECT_EQ(DebugGame::ParseLevel(c.text, 95), c.level) << "'" << c.text << "'";
}

class PopupsTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        Load("Splash");
        ASSERT_TRUE(UIController::instance);
    }
    void EnterLevel(int n) {
        UserData::SelectedLevel(n);
        UIController::instance->ShowPopupInGame();
        Load(session->GetCurrentLevel(), 0.6f);
    }
    static bool Active(const char* path) { return SceneObject::Find(path) != nullptr; }
};

TEST_F(PopupsTest, MusicOffStopsTheMusicAtOnce) {
    EnterLevel(1);
    ASSERT_TRUE(sound->audioSourceBG->isPlaying());
    UIController::instance->PopupSettings->SetActive(true);
    h->StepSeconds(0.3f);
    EXPECT_FALSE(session->IsCanPlay);
    EXPECT_TRUE(session->IsShowingPopup);
    Shot("settings");
    TapObject("PopupSettings/Content/BtnMusic");
    EXPECT_FALSE(sound->audioSourceBG->isActiveAndEnabled() && sound->audioSourceBG->isPlaying());
    EXPECT_EQ(Prefs::GetInt("KeyMusic", -1), 0);
    auto* settings = UIController::instance->PopupSettings->GetComponent<PopupSettings>();
    EXPECT_EQ(settings->imgMusic->sprite.path, settings->sprMusicOff.path);

    TapObject("PopupSettings/Content/BtnClose");
    h->StepSeconds(0.4f);
    EXPECT_FALSE(Active("PopupSettings"));
    EXPECT_TRUE(session->IsCanPlay);
    EXPECT_FALSE(session->IsShowingPopup);
}

TEST_F(PopupsTest, SpecialOfferClosedPassesTheLevelOver) {
    UseCatalogue(6, {3});
    EnterLevel(2);
    UIController::instance->ShowPopupWin(ZetToolKit::LevelTrackingResult::win);
    h->StepSeconds(0.6f);
    ASSERT_EQ(UserData::SelectedLevel(), 3);
    // The next button of the result popup offers the special level.
    TapObject("PopupWin/Buttons/ContentEnd/BtnNext");
    h->StepSeconds(0.4f);
    ASSERT_TRUE(Active("PopupSpecial"));
    EXPECT_FALSE(session->IsCanPlay);
    auto* number = SceneObject::Find("PopupSpecial/Content/IconFrame/Number")->GetComponent<Text>();
    EXPECT_EQ(number->text, "03");
    Shot("special_offer");

    TapObject("PopupSpecial/Content/BtnNoThanks");
    EXPECT_EQ(UserData::SelectedLevel(), 4);
    h->StepSeconds(1.2f);
    ASSERT_TRUE(LevelLoader::instance);
    EXPECT_EQ(LevelLoader::instance->level, 4);
    EXPECT_TRUE(Active("PopupIngame"));
    EXPECT_FALSE(Active("PopupWin"));
}

TEST_F(PopupsTest, SpecialOfferPlayNeedsTheVideo) {
    UseCatalogue(6, {3});
    UserData::SelectedLevel(3);
    UIController::instance->ShowPopupSepcialLevel();
    h->StepSeconds(0.4f);
    ASSERT_TRUE(Active("PopupSpecial"));
    TapObject("PopupSpecial/Content/BtnPlay");  // no video can be shown now
    h->StepSeconds(1.2f);
    EXPECT_TRUE(Active("PopupSpecial"));
    EXPECT_EQ(UserData::SelectedLevel(), 3);
}

class ConnectionPopupTest : public PopupsTest {
protected:
    void SetUp() override {
        PopupsTest::SetUp();
        ZetToolKit::ZetCommonConfig::EnableInternetConnection = false;  // no web probes: the device answer decides
        platform::Reachability::Set(platform::NetworkReachability::NotReachable);
        ZetToolKit::ZetCommon::Instance()->HandleConnectionResult(ZetToolKit::ConnectionResult::NetworkCardDisabled);
    }
    void TearDown() override {
        platform::Reachability::Reset();
        ZetToolKit::ZetCommonConfig::EnableInternetConnection = true;
        PopupsTest::TearDown();
    }
};

TEST_F(ConnectionPopupTest, NotBeforeTheThresholds) {
    EnterLevel(1);
    h->StepSeconds(0.5f);
    EXPECT_FALSE(Active("PopupCheckInternet/ContentPopup"));
    EXPECT_TRUE(session->IsCanPlay);
    // Thresholds met: two results this run and far enough in.
    session->totalLevelCompletedFromStart = 2;
    UserData::interval_level_check_internet_from_start(2);
    UserData::level_start_check_internet(1);
    h->Step(2);
    EXPECT_TRUE(Active("PopupCheckInternet/ContentPopup"));
    EXPECT_FALSE(session->IsCanPlay);
    Shot("connection_lost");
}

TEST_F(ConnectionPopupTest, ReopensWhenStillMissingAfterTheCheck) {
    session->totalLevelCompletedFromStart = 5;
    UserData::level_start_check_internet(1);
    EnterLevel(1);
    ASSERT_TRUE(Active("PopupCheckInternet/ContentPopup"));
    TapObject("PopupCheckInternet/ContentPopup/Panel/BtnOk");
    EXPECT_TRUE(Active("PopupCheckInternet/ContentLoading"));
    EXPECT_FALSE(Active("PopupCheckInternet/ContentPopup"));
    h->StepSeconds(2.6f);
    EXPECT_TRUE(Active("PopupCheckInternet/ContentPopup"));
    EXPECT_FALSE(Active("PopupCheckInternet/ContentLoading"));
    EXPECT_FALSE(session->IsCanPlay);

    // The connection comes back while the next check runs: play goes on.
    platform::Reachability::Reset();
    TapObject("PopupCheckInternet/ContentPopup/Panel/BtnOk");
    h->StepSeconds(1.0f);
    ZetToolKit::ZetCommon::Instance()->HandleConnectionResult(ZetToolKit::ConnectionResult::Working);
    h->StepSeconds(1.6f);
    EXPECT_FALSE(Active("PopupCheckInternet/ContentPopup"));
    EXPECT_TRUE(session->IsCanPlay);
}
