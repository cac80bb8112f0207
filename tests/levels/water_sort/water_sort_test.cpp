// Water-sort behaviours driven through the real level scenes with pointer events: selection, pour rules, tilt
// choice, locking, completion, the dead-end replay, the play gate, and the bot winning every shipped level.
#include <gtest/gtest.h>

#include <cmath>

#include "../common/level_test_env.h"
#include "engine/core/time.h"
#include "levels/water_sort/bottle_controller.h"
#include "levels/water_sort/water_sort_bot.h"
#include "levels/water_sort/water_sort_controller.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Color;
using engine::Vec3;

namespace {

const Color kRed{1.0f, 0.490196f, 0.419608f, 1};
const Color kBlue{0.423529f, 0.752941f, 0.933333f, 1};
const Color kGreen{0.470588f, 0.823529f, 0.525490f, 1};

class WaterSortTest : public leveltest::LevelTest {
protected:
    void Load(const char* scene) {
        ASSERT_TRUE(harness->LoadScene(scene));
        controller = WaterSortController::instance;
        ASSERT_NE(controller, nullptr);
        bottles.clear();
        for (auto& b : controller->bottles) bottles.push_back(b);
    }

    // Gives a bottle new contents (bottom first) as if the scene had been made with them.
    static void SetBottle(BottleController* b, std::vector<Color> layers) {
        for (int i = 0; i < 4; ++i) b->bottleColors[i] = i < static_cast<int>(layers.size()) ? layers[i] : Color{};
        b->numberOfColorsInBottle = static_cast<int>(layers.size());
        b->bottleMaskSR->material.SetFloat("_FillAmount", b->fillAmounts[b->numberOfColorsInBottle]);
        b->UpdateColorsOnShader();
        b->UpdateTopColorValue();
    }

    static Vec3 Pos(BottleController* b) { return b->transform()->position(); }
    static float Tilt(BottleController* b) {
        float z = b->transform()->eulerAngles().z;
        return std::fabs(z > 180 ? z - 360 : z);
    }

    // Steps until no pour runs; returns the largest tilt seen (degrees).
    float FinishPours(int maxFrames = 900) {
        float maxTilt = 0;
        for (int f = 0; f < maxFrames; ++f) {
            bool any = false;
            for (auto* b : bottles) {
                any = any || b->isPouring();
                maxTilt = std::max(maxTilt, Tilt(b));
            }
            if (!any) return maxTilt;
            harness->Step();
        }
        ADD_FAILURE() << "a pour did not finish";
        return maxTilt;
    }

    WaterSortController* controller = nullptr;
    std::vector<BottleController*> bottles;
};

TEST_F(WaterSortTest, PourChoosesTheTiltByTheLayersThatMove) {
    struct Case {
        const char* what;
        std::vector<Color> source, receiver;
        int moved, rotationIndex, sourceLeft, receiverTop;
    } cases[] = {
        {"two red on top, one free slot", {kBlue, kBlue, kRed, kRed}, {kGreen, kGreen, kRed}, 1, 0, 3, 2},
        {"two red on top into an empty bottle", {kBlue, kBlue, kRed, kRed}, {}, 2, 1, 2, 2},
        {"a whole bottle of one colour", {kRed, kRed, kRed}, {}, 3, 3, 0, 3},
        {"one of two layers onto its colour", {kBlue, kRed}, {kRed, kRed}, 1, 2, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load("Level_21");
        BottleController *src = bottles[0], *dst = bottles[2];
        SetBottle(src, c.source);
        SetBottle(dst, c.receiver);
        SetBottle(bottles[1], {});
        Tap(Pos(src));
        Tap(Pos(dst));
        ASSERT_TRUE(src->isPouring());
        EXPECT_EQ(src->numberOfColorsToTranfer, c.moved);
        EXPECT_EQ(src->rotationIndex, c.rotationIndex);
        // The receiver's colour slots change at once; its height rises during the tilt.
        for (int i = static_cast<int>(c.receiver.size()); i < static_cast<int>(c.receiver.size()) + c.moved; ++i)
            EXPECT_EQ(dst->bottleColors[i], kRed);
        float tilt = FinishPours();
        EXPECT_NEAR(tilt, src->rotationValues[c.rotationIndex], 1.5f);
        EXPECT_EQ(src->numberOfColorsInBottle, c.sourceLeft);
        EXPECT_EQ(dst->numberOfColorsInBottle, static_cast<int>(c.receiver.size()) + c.moved);
        EXPECT_EQ(dst->numberOfTopColorLayer, c.receiverTop);
        EXPECT_NEAR(src->FillAmount(), src->fillAmounts[c.sourceLeft], 0.02f);
        EXPECT_NEAR(Pos(src).x, src->originalPosition.x, 1e-4f);
        EXPECT_NEAR(Pos(src).y, src->originalPosition.y, 1e-4f);
        EXPECT_NEAR(Tilt(src), 0, 1e-3f);
    }
}

TEST_F(WaterSortTest, SelectionLiftsTogglesAndRefuses) {
    Load("Level_21");
    BottleController *a = bottles[0], *b = bottles[1], *empty = bottles[2];
    SetBottle(a, {kRed, kBlue, kRed, kBlue});
    SetBottle(b, {kBlue, kRed, kBlue, kRed});
    const Vec3 restA = Pos(a);

    // An empty bottle tapped first is selected but not lifted.
    Tap(Pos(empty));
    EXPECT_EQ(controller->FirstBottle.get(), empty);
    EXPECT_FLOAT_EQ(Pos(empty).y, empty->originalPosition.y);
    Tap(Pos(empty));
    EXPECT_EQ(controller->FirstBottle.get(), nullptr);

    // A bottle with liquid lifts by 0.3 and drops back when tapped again or when the tap misses every bottle.
    Tap(restA);
    EXPECT_NEAR(Pos(a).y, restA.y + 0.3f, 1e-4f);
    Tap(restA);
    EXPECT_NEAR(Pos(a).y, restA.y, 1e-4f);
    Tap(restA);
    Tap({0, 8, 0});
    EXPECT_NEAR(Pos(a).y, restA.y, 1e-4f);
    EXPECT_EQ(controller->FirstBottle.get(), nullptr);

    // A full receiver refuses: the first bottle only drops back.
    Tap(restA);
    Tap(Pos(b));
    EXPECT_FALSE(a->isPouring());
    EXPECT_NEAR(Pos(a).y, restA.y, 1e-4f);
    EXPECT_EQ(a->numberOfColorsInBottle, 4);
    EXPECT_EQ(b->numberOfColorsInBottle, 4);

    // A top colour that differs refuses too; an empty bottle takes any colour.
    SetBottle(b, {kRed, kRed, kRed});
    Tap(restA);
    Tap(Pos(b));
    EXPECT_FALSE(a->isPouring());
    Tap(restA);
    Tap(Pos(empty));
    EXPECT_TRUE(a->isPouring());
    // Every bottle is locked while a pour runs: taps hit nothing.
    Tap(Pos(b));
    EXPECT_EQ(controller->FirstBottle.get(), nullptr);
    FinishPours();
    EXPECT_EQ(empty->numberOfColorsInBottle, 1);
    EXPECT_EQ(empty->numberOfTopColorLayer, 1);
    EXPECT_EQ(empty->bottleColors[0], kBlue);
}

TEST_F(WaterSortTest, FinishedBottleSnapsAndLocksOneFrameAfterLanding) {
    Load("Level_21");
    BottleController *src = bottles[0], *dst = bottles[1];
    SetBottle(src, {kBlue, kBlue, kBlue, kRed});
    SetBottle(dst, {kRed, kRed, kRed});
    SetBottle(bottles[2], {kBlue});
    Tap(Pos(src));
    Tap(Pos(dst));
    auto* dstCollider = dst->GetComponent<engine::Collider2D>();
    // Step until the source has landed back (colliders enabled again by UnlockAll), then one more frame.
    ASSERT_TRUE(harness->RunUntil([&] { return src->GetComponent<engine::Collider2D>()->enabled(); }, 900));
    EXPECT_FLOAT_EQ(dst->FillAmount(), 0.51f);
    harness->Step();
    EXPECT_FALSE(dstCollider->enabled());
    EXPECT_TRUE(src->GetComponent<engine::Collider2D>()->enabled());
    EXPECT_TRUE(dst->IsFullOfOneColor());
    // A locked bottle cannot be selected.
    Tap(Pos(dst));
    EXPECT_EQ(controller->FirstBottle.get(), nullptr);
}

TEST_F(WaterSortTest, AlreadySortedLevelCompletesOneSecondAfterStart) {
    engine::Runtime::BeginBatch();
    auto* ctl = engine::SceneObject::Create("Controller")->AddComponent<WaterSortController>();
    std::vector<BottleController*> made;
    for (int i = 0; i < 2; ++i) {
        auto* o = MakeBox("Bottle", {i * 2.0f, 0, 0});
        o->tag = "bottle";
        auto* b = o->AddComponent<BottleController>();
        b->bottleColors = {kRed, kRed, kRed, kRed};
        b->numberOfColorsInBottle = i == 0 ? 4 : 0;
        made.push_back(b);
        ctl->bottles.push_back(b);
    }
    engine::Runtime::EndBatch();
    float completedAt = -1;
    const float start = engine::Time::time;
    ctl->actionCompleted.AddListener([&] { completedAt = engine::Time::time; });
    harness->StepSeconds(0.9f);
    EXPECT_TRUE(ctl->allFull);
    EXPECT_LT(completedAt, 0);
    harness->StepSeconds(0.3f);
    ASSERT_GE(completedAt, 0);
    EXPECT_NEAR(completedAt - start, 1.0f, 0.05f);
    EXPECT_TRUE(ctl->isCompleted);
    // Once: later frames never invoke it again.
    completedAt = -1;
    harness->StepSeconds(1.5f);
    EXPECT_LT(completedAt, 0);
}

TEST_F(WaterSortTest, TapsAreIgnoredWhileThePlayGateIsClosed) {
    Load("Level_21");
    session->IsCanPlay = false;
    const Vec3 rest = Pos(bottles[0]);
    Tap(rest);
    EXPECT_EQ(controller->FirstBottle.get(), nullptr);
    EXPECT_FLOAT_EQ(Pos(bottles[0]).y, rest.y);
    session->IsCanPlay = true;
    Tap(rest);
    EXPECT_EQ(controller->FirstBottle.get(), bottles[0]);
}

TEST_F(WaterSortTest, DeadEndAfterAPourOffersAReplayOnce) {
    Load("Level_21");
    // [red] [red blue red] [red blue blue blue]: pouring the middle red onto the first leaves only a cycle.
    SetBottle(bottles[0], {kRed});
    SetBottle(bottles[1], {kRed, kBlue, kRed});
    SetBottle(bottles[2], {kRed, kBlue, kBlue, kBlue});
    int stuck = 0;
    controller->actionStuck.AddListener([&] { ++stuck; });
    Tap(Pos(bottles[1]));
    Tap(Pos(bottles[0]));
    FinishPours();
    harness->Step(3);
    EXPECT_EQ(stuck, 1);
    EXPECT_TRUE(controller->isStuck);
    ASSERT_TRUE(LevelLoader::instance);
    EXPECT_TRUE(LevelLoader::instance->resultRequested());
    // A pour that keeps the level winnable does not.
    Load("Level_21");
    stuck = 0;
    controller->actionStuck.AddListener([&] { ++stuck; });
    Tap(Pos(bottles[0]));
    Tap(Pos(bottles[2]));
    FinishPours();
    harness->Step(3);
    EXPECT_EQ(stuck, 0);
}

TEST_F(WaterSortTest, BotWinsEveryShippedLevelWithPointerEvents) {
    for (const char* name : {"Level_21", "Level_22", "Level_23", "Level_24"}) {
        SCOPED_TRACE(name);
        Load(name);
        int wins = 0;
        controller->actionCompleted.AddListener([&] { ++wins; });
        WaterSortBot bot;
        ASSERT_TRUE(bot.Recognises());
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        // Pictures with PB_LEVEL_SHOTS: the first pour well into its tilt, and a later one for mid-play.
        int pours = 0, pouringFrames = 0;
        for (int frame = 0; frame < 60 * 240 && !controller->isCompleted; ++frame) {
            ctx.time = engine::Time::time - start;
            ctx.frame = frame;
            ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
            ctx.Pump();
            harness->Step();
            bool pouring = false;
            for (BottleController* b : bottles) pouring = pouring || (b && b->isPouring());
            pouringFrames = pouring ? pouringFrames + 1 : 0;
            if (pouringFrames == 1) ++pours;
            if (frame == 1) Shot(std::string(name) + "_start");
            if (pouringFrames == 50 && pours == 1) Shot(std::string(name) + "_pour");
            if (pouringFrames == 50 && pours == 4) Shot(std::string(name) + "_mid");
        }
        EXPECT_TRUE(controller->isCompleted);
        EXPECT_FALSE(controller->isStuck);
        EXPECT_EQ(wins, 1);
        EXPECT_TRUE(WaterSortIsSolved(WaterSortBot::ReadState()));
        RecordProperty(std::string(name) + "_seconds", std::to_string(engine::Time::time - start));
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

}  // namespace

namespace {

// The special water-sort level played inside the real interface: the countdown runs, the bot solves the tubes,
// and the solve stops the countdown so time can never run out on a won level.
class WaterSortSpecialTest : public WaterSortTest {};

TEST_F(WaterSortSpecialTest, SolvingTheSpecialLevelStopsTheCountdown) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    int special = 0;
    for (int i = 0; i < session->LevelCount(); ++i)
        if (session->gameData->LevelDatas[i].levelName == "Level_22") special = i + 1;
    ASSERT_GT(special, 0) << "Level_22 is not in the catalogue";
    ASSERT_TRUE(session->IsSpecialLevel(special - 1));
    UserData::SelectedLevel(special);
    UIController::instance->ShowPopupInGame();
    Load(session->GetCurrentLevel().c_str());
    harness->Step();
    ASSERT_TRUE(LevelTimer::instance);
    ASSERT_TRUE(LevelTimer::instance->gameObject()->activeInHierarchy());

    WaterSortBot bot;
    bot.Begin();
    BotContext ctx;
    for (int frame = 0; frame < 60 * 40 && !controller->isCompleted; ++frame) {
        ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
        ctx.Pump();
        harness->Step();
    }
    ASSERT_TRUE(controller->isCompleted);
    EXPECT_TRUE(LevelTimer::instance->goWin && LevelTimer::instance->goWin->activeSelf());
    EXPECT_FALSE(LevelTimer::instance->IsCounting());
    const int left = LevelTimer::instance->timeCount;
    EXPECT_GT(left, 0);
    harness->StepSeconds(5.0f);
    EXPECT_EQ(LevelTimer::instance->timeCount, left);
    EXPECT_TRUE(UIController::instance->lastResultWin());
    EXPECT_EQ(UserData::SelectedLevel(), special + 1);
}

}  // namespace
