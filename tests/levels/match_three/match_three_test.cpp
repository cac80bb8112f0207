// The tile-match behaviours on small bars built in code: the merge order of the bar, counts that include pieces in
// flight, two kinds at once, the win on the last match, the two ways to lose (each reported once), the fourth piece
// of a matched kind, and the bot finishing a pile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/gfx/render_system.h"
#include "levels/common/level_bot.h"
#include "levels/common/level_test_env.h"
#include "levels/match_three/match_three.h"
#include "levels/match_three/match_three_bot.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

class MatchThreeTest : public leveltest::LevelTest {
protected:
    /// A bar of `slots` along the bottom and one piece per kind in `kinds`, laid out in rows above it.
    void Make(int slots, const std::vector<int>& kinds) {
        auto* lo = SceneObject::Create("LevelLoader");
        loader = lo->AddComponent<LevelLoader>();
        auto* co = SceneObject::Create("MatchThreeController");
        controller = co->AddComponent<MatchThreeController>();
        for (int i = 0; i < slots; ++i) {
            auto* s = MakePoint("Slot" + std::to_string(i), {-2.4f + 0.8f * i, -4.0f, 0});
            MakePoint("Target", {-2.4f + 0.8f * i, -4.0f, 0})->transform()->SetParent(s->transform());
            controller->ListMatchThreeSlots.push_back(s->AddComponent<MatchThreeSlot>());
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            auto* p = MakeBox("Piece" + std::to_string(i), {-2.2f + 1.1f * (i % 5), 3.5f - 1.1f * (i / 5), 0}, 0.9f);
            auto* item = p->AddComponent<MatchThreeItem>();
            item->id = kinds[i];
            pieces.push_back(item);
        }
        controller->actionWin.AddListener([this] { ++wins; });
        harness->Step();
    }
    void TapPiece(int i) { Tap(pieces[i]->transform()->position()); }
    /// Taps a piece once taps are accepted again, then lets it land and the bar settle.
    void Send(int i) {
        ASSERT_TRUE(harness->RunUntil([&] { return controller->allowClick; }, 120));
        TapPiece(i);
        harness->StepSeconds(0.6f);
    }
    /// The kind held by each slot, front first (0 for a free slot).
    std::vector<int> Bar() const {
        std::vector<int> out;
        for (auto& s : controller->ListMatchThreeSlots) out.push_back(s->currentItem ? s->currentItem->id : 0);
        return out;
    }
    int SlotOf(MatchThreeItem* p) const {
        for (size_t i = 0; i < controller->ListMatchThreeSlots.size(); ++i)
            if (controller->ListMatchThreeSlots[i]->currentItem.get() == p) return static_cast<int>(i);
        return -1;
    }

    LevelLoader* loader = nullptr;
    MatchThreeController* controller = nullptr;
    std::vector<MatchThreeItem*> pieces;
    int wins = 0;
};

TEST_F(MatchThreeTest, KindsOneTwoOneThreeOneMergeToTheFrontAndTheRestCloseUp) {
    Make(7, {1, 2, 1, 3, 1});
    for (int i = 0; i < 4; ++i) Send(i);
    EXPECT_EQ(Bar(), (std::vector<int>{1, 2, 1, 3, 0, 0, 0}));
    TapPiece(4);
    ASSERT_TRUE(harness->RunUntil([&] { return pieces[0]->matched(); }, 120));
    EXPECT_FALSE(controller->allowClick);
    // The three kind-1 pieces gather on slots 0, 1, 2 and vanish after their completion.
    harness->StepSeconds(0.05f);
    for (int i : {0, 2, 4}) EXPECT_TRUE(pieces[i]->matched());
    harness->StepSeconds(0.6f);
    for (int i : {0, 2, 4}) EXPECT_FALSE(pieces[i]->gameObject()->activeSelf()) << i;
    EXPECT_EQ(Bar(), (std::vector<int>{2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SlotOf(pieces[1]), 0);
    EXPECT_EQ(SlotOf(pieces[3]), 1);
    const Vec3 front = controller->ListMatchThreeSlots[0]->TargetPos();
    EXPECT_NEAR(pieces[1]->transform()->position().x, front.x, 1e-3f);
    EXPECT_EQ(controller->countTarget, 1);
    EXPECT_TRUE(controller->allowClick);
    EXPECT_FALSE(loader->resultRequested());
}

TEST_F(MatchThreeTest, CountsIncludePiecesInFlight) {
    Make(7, {1, 1, 1, 2});
    Send(0);
    // The second and third piece are tapped in the same flight: the first arrival that follows makes the match.
    TapPiece(1);
    ASSERT_TRUE(controller->allowClick);
    TapPiece(2);
    EXPECT_FALSE(pieces[1]->arrived());
    ASSERT_TRUE(harness->RunUntil([&] { return pieces[1]->matched(); }, 60));
    EXPECT_TRUE(pieces[2]->matched()) << "the third piece was counted while still flying";
    harness->StepSeconds(1.0f);
    EXPECT_EQ(controller->countTarget, 1);
    EXPECT_EQ(Bar(), (std::vector<int>(7, 0)));
}

TEST_F(MatchThreeTest, TwoKindsAtThreeMergeTheLowerKindFirstThenTheOther) {
    Make(7, {2, 2, 1, 1, 2, 1});
    for (int i = 0; i < 4; ++i) Send(i);
    // Both kinds reach three in one flight: kind 1 merges first, kind 2 on the check after the next arrival.
    TapPiece(4);
    TapPiece(5);
    ASSERT_TRUE(harness->RunUntil([&] { return controller->countTarget >= 1; }, 60));
    EXPECT_TRUE(pieces[2]->matched());
    EXPECT_FALSE(pieces[0]->matched());
    ASSERT_TRUE(harness->RunUntil([&] { return controller->countTarget == 2; }, 120));
    harness->StepSeconds(1.0f);
    EXPECT_EQ(Bar(), (std::vector<int>(7, 0)));
    for (auto* p : pieces) EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST_F(MatchThreeTest, AFourthPieceOfAMatchedKindStaysInTheBar) {
    // Four kind-1 pieces in flight at once, then a kind-2 piece: the fourth piece must not lose its slot to it.
    Make(7, {1, 1, 1, 1, 2, 1, 1});
    for (int i = 0; i < 5; ++i) TapPiece(i);
    harness->StepSeconds(1.5f);
    EXPECT_EQ(controller->countTarget, 1);
    EXPECT_EQ(Bar(), (std::vector<int>{1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SlotOf(pieces[3]), 0);
    controller->CheckSlotItemId();
    EXPECT_EQ(controller->countHead1, 1) << "the fourth piece still counts toward the next kind-1 match";
    harness->StepSeconds(0.3f);
    Send(5);
    Send(6);
    harness->StepSeconds(1.0f);
    EXPECT_EQ(controller->countTarget, 2);
    EXPECT_EQ(Bar(), (std::vector<int>{2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MatchThreeTest, TheLastMatchWinsOnce) {
    Make(3, {1, 2, 3, 1, 2, 3, 1, 2, 3});
    for (int i : {0, 3, 6, 1, 4, 7}) Send(i);
    EXPECT_EQ(controller->countTarget, 2);
    EXPECT_EQ(wins, 0);
    for (int i : {2, 5, 8}) Send(i);
    EXPECT_EQ(controller->countTarget, 3);
    EXPECT_TRUE(controller->isCompleted);
    EXPECT_EQ(wins, 1);
    EXPECT_FALSE(loader->resultRequested()) << "the scene wires the win; no loss may follow it";
}

TEST_F(MatchThreeTest, AFullBarWithoutAMatchLosesThroughTheReplayDelayOnce) {
    Make(3, {1, 2, 3, 4});
    for (int i = 0; i < 3; ++i) Send(i);
    EXPECT_TRUE(controller->IsLose());
    EXPECT_TRUE(controller->isCompleted);
    EXPECT_TRUE(loader->resultRequested());
    // Further taps are ignored: no second result, and the spare piece stays on the table.
    TapPiece(3);
    harness->StepSeconds(0.3f);
    EXPECT_FALSE(pieces[3]->isCompleted);
}

TEST_F(MatchThreeTest, ATapWithNoFreeSlotLosesAtOnce) {
    Make(2, {1, 2, 3});
    TapPiece(0);
    TapPiece(1);
    // Both slots are reserved by pieces still in flight.
    TapPiece(2);
    EXPECT_TRUE(controller->isCompleted);
    EXPECT_TRUE(loader->resultRequested());
    EXPECT_FALSE(pieces[2]->isCompleted);
}

TEST_F(MatchThreeTest, TapsWaitForThePlayGate) {
    Make(7, {1, 2, 3});
    session->IsCanPlay = false;
    TapPiece(0);
    harness->StepSeconds(0.3f);
    EXPECT_FALSE(pieces[0]->isCompleted);
    session->IsCanPlay = true;
    TapPiece(0);
    EXPECT_TRUE(pieces[0]->isCompleted);
}

TEST_F(MatchThreeTest, TheBotClearsAShuffledPileThroughTaps) {
    Make(4, {3, 1, 4, 2, 1, 3, 4, 2, 4, 1, 3, 2});
    MatchThreeBot bot;
    ASSERT_TRUE(bot.Recognises());
    bot.Begin();
    BotContext ctx;
    for (int frame = 0; frame < 60 * 30 && !controller->isCompleted; ++frame) {
        ctx.time = engine::Time::time;
        ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
        ctx.Pump();
        harness->Step();
    }
    EXPECT_EQ(wins, 1);
    EXPECT_FALSE(loader->resultRequested());
}

}  // namespace

namespace {

// The shipped tile-match scenes, loaded from their files and finished by the bot through pointer events alone.
using MatchThreeLevelsTest = leveltest::LevelTest;

TEST_F(MatchThreeLevelsTest, TheBotWinsEveryTileMatchLevel) {
    for (const char* name : {"Level_61", "Level_62"}) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->StepSeconds(1.0f);  // the pile settles
        MatchThreeBot bot;
        ASSERT_TRUE(bot.Recognises()) << name;
        MatchThreeController* c = MatchThreeController::instance;
        ASSERT_FALSE(c->ListMatchThreeSlots.empty());
        Shot(std::string(name) + "_start");
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        bool midShot = false;
        for (int frame = 0; frame < 60 * 60 && !c->isCompleted; ++frame) {
            ctx.time = engine::Time::time - start;
            ASSERT_TRUE(bot.Step(ctx)) << name << ": " << ctx.reason;
            ctx.Pump();
            harness->Step();
            auto& second = c->ListMatchThreeSlots[1]->currentItem;
            if (!midShot && c->countTarget >= 1 && second && second->arrived() && !second->matched()) {
                midShot = true;
                Shot(std::string(name) + "_mid");
            }
        }
        EXPECT_TRUE(c->isCompleted) << name;
        EXPECT_EQ(c->countTarget, static_cast<int>(c->ListMatchThreeSlots.size())) << name;
        ASSERT_TRUE(LevelLoader::instance);
        EXPECT_TRUE(LevelLoader::instance->resultRequested()) << name << ": the win reaches the level loader";
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

}  // namespace

namespace {

// A tile-match level played as a special level inside the real interface: the win stops the countdown, so time
// cannot run out on a won level.
class MatchThreeSpecialTest : public leveltest::LevelTest {};

TEST_F(MatchThreeSpecialTest, WinningASpecialLevelStopsTheCountdown) {
    EnterAsSpecialLevel("Level_61");
    if (HasFatalFailure()) return;
    MatchThreeController* c = MatchThreeController::instance;
    ASSERT_TRUE(c);

    MatchThreeBot bot;
    PlayBotUntil(bot, [c] { return c->isCompleted; }, 60 * 40);
    ASSERT_TRUE(c->isCompleted);
    ExpectCountdownStoppedByTheWin();
}

}  // namespace
