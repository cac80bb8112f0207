// The four drag-and-drop levels as shipped: each scene loads with every reference resolved, and the family's bot
// wins it through pointer events alone, with one result. PB_LEVEL_SHOTS=<folder> also writes screenshots of each
// level at its start and in mid-play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/anim/animation_state.h"
#include "engine/core/time.h"
#include "engine/gfx/render_system.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/common/drag_drop_bot.h"
#include "levels/common/dust.h"
#include "levels/common/level_test_env.h"
#include "levels/common/object_skeleton_setup.h"
#include "levels/common/touch_object.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::SceneObject;

namespace {

class DragDropLevelsTest : public leveltest::LevelTest {
protected:

    /// Plays the loaded level with the bot until the loader has a result; `progress` tells how far the level is
    /// (0..1) for the mid-play screenshot. Returns the simulated seconds taken.
    float Play(const std::string& name, const std::function<float()>& progress) {
        DragDropBot bot;
        EXPECT_TRUE(bot.Recognises());
        bot.Begin();
        BotContext ctx;
        LevelLoader* loader = LevelLoader::instance.get();
        EXPECT_NE(loader, nullptr);
        if (!loader) return 0;
        float start = engine::Time::time;
        bool midShot = false;
        for (int frame = 0; frame < 60 * 120 && !loader->resultRequested(); ++frame) {
            ctx.time = engine::Time::time - start;
            ctx.frame = frame;
            bool going = bot.Step(ctx);
            EXPECT_TRUE(going) << ctx.reason;
            if (!going) break;
            ctx.Pump();
            harness->Step();
            if (!midShot && progress() >= 0.5f) {
                midShot = true;
                Shot(name + "_mid");
            }
        }
        EXPECT_TRUE(loader->resultRequested()) << name << " did not end";
        return engine::Time::time - start;
    }
    void Load(const std::string& name) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->StepSeconds(0.5f);
        Shot(name + "_start");
    }
};

TEST_F(DragDropLevelsTest, TapEveryLadybug) {
    Load("Level_1");
    auto bugs = SceneObject::FindObjectsOfType<TouchObject>();
    ASSERT_EQ(bugs.size(), 7u);
    auto* counter = SceneObject::FindObjectOfType<PieceTouchController>();
    ASSERT_NE(counter, nullptr);
    int fired = 0;
    counter->actionCompleted.AddListener([&fired] { ++fired; });
    Play("Level_1", [&] { return counter->count / 7.0f; });
    EXPECT_EQ(fired, 1);
    for (auto* b : bugs) EXPECT_TRUE(b->isCompleted) << b->name();
    EXPECT_FALSE(SceneObject::Find("HintHand")) << "the hint goes with the first tap";
}

TEST_F(DragDropLevelsTest, PackTheLunchbox) {
    Load("Level_2");
    LevelDragDropController* c = LevelDragDropController::instance.get();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->ListObject.size(), 3u);
    int wins = 0;
    c->actionWin.AddListener([&wins] { ++wins; });
    Play("Level_2", [&] { return c->countTarget / 3.0f; });
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(c->countTarget, 3);
    for (auto& item : c->ListObject) {
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->IsCompleted);
        EXPECT_EQ(item->obj->sortingOrder, 3) << "a packed snack takes its compartment's order";
    }
}

TEST_F(DragDropLevelsTest, WipeTheCrumbsOffTheTable) {
    Load("Level_3");
    auto* sweeper = SceneObject::FindObjectOfType<DragDust>();
    ASSERT_NE(sweeper, nullptr);
    ASSERT_EQ(sweeper->ListDust.size(), 8u);
    std::vector<Dust*> crumbs = SceneObject::FindObjectsOfType<Dust>();
    ASSERT_EQ(crumbs.size(), 8u);
    float seconds = Play("Level_3", [&] { return sweeper->count / 8.0f; });
    EXPECT_TRUE(sweeper->isCompleted);
    for (Dust* d : crumbs) {
        EXPECT_TRUE(d->isCompleted);
        EXPECT_FALSE(d->gameObject()->activeSelf()) << "a crumb off the table is put away";
    }
    EXPECT_LT(seconds, 60.0f);
}

TEST_F(DragDropLevelsTest, CrumbsMoveOnlyWhileTheSpongePushesThem) {
    Load("Level_3");
    auto* sweeper = SceneObject::FindObjectOfType<DragDust>();
    SceneObject* crumb = SceneObject::Find("Crumb1");
    ASSERT_TRUE(sweeper && crumb);
    Dust* dust = crumb->GetComponent<Dust>();
    engine::Vec3 start = crumb->transform()->position();
    // Press to the right of the crumb and push it a little to the left, then lift the finger.
    engine::Vec3 from = start + engine::Vec3(1.3f, 0, 0);
    Down(from);
    EXPECT_TRUE(sweeper->colliderPopit->activeSelf()) << "the sponge appears under the finger";
    for (int i = 1; i <= 20; ++i) Move(from + engine::Vec3(-0.08f * i, 0, 0));
    Up(from + engine::Vec3(-1.6f, 0, 0));
    EXPECT_FALSE(sweeper->colliderPopit->activeSelf());
    harness->Step(3);
    engine::Vec3 pushed = crumb->transform()->position();
    EXPECT_LT(pushed.x, start.x - 0.1f) << "the sponge pushed the crumb";
    harness->StepSeconds(1.0f);
    EXPECT_NEAR(crumb->transform()->position().x, pushed.x, 1e-3) << "without the sponge the crumb stays put";
    EXPECT_NEAR(crumb->transform()->position().y, pushed.y, 1e-3);
    EXPECT_FALSE(dust->isCompleted);
    EXPECT_TRUE(dust->isCollisionState) << "still on the table";

    // All the way past the table's edge: the crumb is done and put away, and counted once.
    Drag(pushed + engine::Vec3(1.0f, 0, 0), engine::Vec3(-5.3f, pushed.y, 0), 60);
    harness->Step(3);
    EXPECT_TRUE(dust->isCompleted);
    EXPECT_FALSE(crumb->activeSelf());
    EXPECT_EQ(sweeper->count, 1);
}

TEST_F(DragDropLevelsTest, FeedTheCapybaraCheersBeforeTheWin) {
    Load("Level_4");
    LevelDragDropController* c = LevelDragDropController::instance.get();
    auto* capybara = SceneObject::FindObjectOfType<ObjectSkeletonSetup>();
    ASSERT_TRUE(c && capybara);
    float lastLanded = -1;
    c->actionWin.AddListener([&lastLanded] { lastLanded = engine::Time::time; });
    Play("Level_4", [&] { return c->countTarget / 3.0f; });
    EXPECT_TRUE(capybara->isCompleted);
    ASSERT_GE(lastLanded, 0);
    EXPECT_GE(engine::Time::time - lastLanded, 0.95f) << "the result waits for the capybara's cheer (1 s)";
    auto* entry = capybara->animationState()->GetCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->AnimationName(), "Dance2");
}

// The special drag-and-drop level inside the real interface: the placement that completes the controller stops the
// countdown at once (before the capybara's cheer and the result), so time cannot run out on a solved level.
TEST_F(DragDropLevelsTest, SolvingTheSpecialLevelStopsTheCountdown) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    int special = 0;
    for (int i = 0; i < session->LevelCount(); ++i)
        if (session->gameData->LevelDatas[i].levelName == "Level_4") special = i + 1;
    ASSERT_GT(special, 0) << "Level_4 is not in the catalogue";
    ASSERT_TRUE(session->IsSpecialLevel(special - 1));
    UserData::SelectedLevel(special);
    UIController::instance->ShowPopupInGame();
    ASSERT_TRUE(harness->LoadScene(session->GetCurrentLevel()));
    harness->Step();
    ASSERT_TRUE(LevelTimer::instance && LevelTimer::instance->gameObject()->activeInHierarchy());
    LevelDragDropController* c = LevelDragDropController::instance.get();
    ASSERT_NE(c, nullptr);

    DragDropBot bot;
    bot.Begin();
    BotContext ctx;
    for (int frame = 0; frame < 60 * 25 && !c->isCompleted; ++frame) {
        ctx.time = frame / 60.0f;
        ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
        ctx.Pump();
        harness->Step();
    }
    ASSERT_TRUE(c->isCompleted);
    EXPECT_TRUE(LevelTimer::instance->goWin && LevelTimer::instance->goWin->activeSelf());
    EXPECT_FALSE(LevelTimer::instance->IsCounting());
    const int left = LevelTimer::instance->timeCount;
    EXPECT_GT(left, 0);
    harness->StepSeconds(3.0f);  // the cheer, then the result
    EXPECT_EQ(LevelTimer::instance->timeCount, left);
    EXPECT_TRUE(UIController::instance->resultTakenForPlay());
    EXPECT_TRUE(UIController::instance->lastResultWin());
    EXPECT_EQ(UserData::SelectedLevel(), special + 1);
}

}  // namespace
