// The level session without the interface: first-start bookkeeping, the level advance and the connection-check
// thresholds.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/runtime.h"
#include "engine/util/prefs.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/session/shell_env.h"

namespace {

/// A catalogue of `count` entries, all on the first placeholder scene.
std::shared_ptr<ZetToolKit::GameData> Catalogue(int count) {
    auto g = std::make_shared<ZetToolKit::GameData>();
    g->ListIcon.push_back(engine::SpriteAsset::Svg("art/levels/icons/1.svg"));
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + R"({"levelName":"Level_1"})";
    EXPECT_TRUE(g->RemoteConfigData(text + "]"));
    return g;
}

class LevelSessionTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        controller = engine::SceneObject::Create("LevelController")->AddComponent<LevelController>();
        controller->gameData = Catalogue(10);
    }
    /// A level scene's start: a loader comes up and runs its Start in the next frame.
    LevelLoader* StartLevel() {
        auto* loader = engine::SceneObject::Create("LevelLoader")->AddComponent<LevelLoader>();
        harness->Step();
        return loader;
    }
    LevelController* controller = nullptr;
};

TEST_F(LevelSessionTest, FirstStartCountsOnce) {
    struct Case {
        int maxBefore;
        int maxAfter;
    };
    for (Case c : {Case{3, 7}, Case{7, 7}, Case{9, 9}}) {
        engine::Prefs::DeleteAll();
        UserData::SelectedLevel(7);
        UserData::MaxLevelReach(c.maxBefore);
        UserData::TotalLevelCompleted(4);
        LevelLoader* first = StartLevel();
        EXPECT_EQ(first->level, 7);
        EXPECT_EQ(UserData::TotalLevelCompleted(), 5) << c.maxBefore;
        EXPECT_EQ(UserData::MaxLevelReach(), c.maxAfter) << c.maxBefore;
        EXPECT_EQ(UserData::GetLevelPlayedYet(7), 1);
        EXPECT_EQ(UserData::GetLevelUnlock(7), 1);

        engine::SceneObject::Destroy(first->gameObject());
        StartLevel();
        EXPECT_EQ(UserData::TotalLevelCompleted(), 5) << "a second start of the same level counts nothing";
        EXPECT_EQ(UserData::MaxLevelReach(), c.maxAfter);
    }
}

TEST_F(LevelSessionTest, UpdateLevelStopsAtTheLastLevel) {
    UserData::SelectedLevel(9);
    controller->UpdateLevel();
    EXPECT_EQ(UserData::SelectedLevel(), 10);
    EXPECT_EQ(UserData::GetLevelUnlock(10), 1);
    controller->UpdateLevel();
    EXPECT_EQ(UserData::SelectedLevel(), 10) << "the last level stays selected";
    EXPECT_FALSE(engine::Prefs::HasKey("KeyLevelUnlocked11"));
}

TEST_F(LevelSessionTest, ConnectionCheckNeedsBothThresholds) {
    struct Case {
        int resultsThisRun;
        int maxLevelReach;
        int interval;    // 0: keep the default (2)
        int startCheck;  // 0: keep the default (1000)
        bool expected;
    };
    const Case cases[] = {
        {0, 1, 0, 0, false},   {1, 1000, 0, 0, false}, {2, 999, 0, 0, false},
        {2, 1000, 0, 0, true}, {5, 1200, 0, 0, true},  {0, 1, -1, 1, true},
        {1, 4, 2, 4, false},   {2, 3, 2, 4, false},    {2, 4, 2, 4, true},
    };
    for (const Case& c : cases) {
        engine::Prefs::DeleteAll();
        if (c.interval) UserData::interval_level_check_internet_from_start(c.interval < 0 ? 0 : c.interval);
        if (c.startCheck) UserData::level_start_check_internet(c.startCheck);
        UserData::MaxLevelReach(c.maxLevelReach);
        controller->totalLevelCompletedFromStart = c.resultsThisRun;
        EXPECT_EQ(controller->IsCanCheckInternet(), c.expected)
            << c.resultsThisRun << " results, max level " << c.maxLevelReach;
    }
}

TEST_F(LevelSessionTest, CatalogueLookupsUseTheRunningLevel) {
    auto g = std::make_shared<ZetToolKit::GameData>();
    g->ListIcon = {engine::SpriteAsset::Svg("art/levels/icons/1.svg"),
                   engine::SpriteAsset::Svg("art/levels/icons/2.svg")};
    ASSERT_TRUE(g->RemoteConfigData(R"([{"levelName":"Level_2","isSpecialLevel":true},{"levelName":"Level_1"}])"));
    controller->gameData = g;
    UserData::SelectedLevel(1);
    EXPECT_EQ(controller->GetCurrentLevel(), "Level_2");
    EXPECT_EQ(controller->GetSpriteLevel(1).path, "art/levels/icons/2.svg");
    EXPECT_TRUE(controller->IsSpecialLevel()) << "no level scene: the selected level answers";
    // A level behaviour asking in its own Awake, before the loader's Start has read the selection.
    auto* early = engine::SceneObject::Create("LevelLoader")->AddComponent<LevelLoader>();
    EXPECT_TRUE(controller->IsSpecialLevel()) << "a loader not started yet answers with the selection";
    engine::SceneObject::Destroy(early->gameObject());
    harness->Step();
    StartLevel();
    UserData::SelectedLevel(2);  // the result popup has already advanced the selection
    EXPECT_TRUE(controller->IsSpecialLevel()) << "the running level answers, not the selected one";
    EXPECT_FALSE(controller->IsSpecialLevel(1));

    // A selection the current catalogue does not reach (it was shortened remotely) still names a scene.
    UserData::SelectedLevel(7);
    EXPECT_EQ(controller->GetCurrentLevel(), "Level_1");
    UserData::SelectedLevel(0);
    EXPECT_EQ(controller->GetCurrentLevel(), "Level_2");
}

}  // namespace
