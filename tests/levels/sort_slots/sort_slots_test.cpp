// Sort-into-slots behaviours with pointer events: snapping to the nearest slot, swaps on the stage, displaced
// pieces, drops off the stage, the row's order rules, one win, the play gate, the single-target piece, and the bot
// winning every shipped level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/level_test_env.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/gfx/sprite_renderer.h"
#include "levels/sort_slots/cat_sort.h"
#include "levels/sort_slots/level_sort_controller.h"
#include "levels/sort_slots/sort_slots_bot.h"
#include "levels/common/tag_name.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Vec3;

namespace {

// Depth is left out, so a piece counts as in place when x and y match, whatever its z.
float Planar(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// MakeRow builds the scene, Place drives it through pointer events, and the tests then read the
// controller, the slots and the pieces. MakeRow appends to `pieces` and leaves `wins` alone, so a
// test that builds more than one row must reset both itself.
class SortSlotsTest : public leveltest::LevelTest {
protected:
    static constexpr float kSlotY = 2.0f;
    static constexpr float kHomeY = -3.0f;

    // A stage across the top with `slotCount` slots (ids 1, 2, ...) at x -1.5, 0, 1.5; `pieceCount` pieces of
    // growing size at home below, listed smallest first.
    void MakeRow(int slotCount = 3, int pieceCount = 3) {
        // Ids, lists and the win listener are all set inside one batch, closed before the first
        // step, so no frame runs on a half-filled controller.
        engine::Runtime::BeginBatch();
        auto* stage = engine::SceneObject::Create("Stage");
        stage->tag = TagText(TagName::Stage);
        stage->transform()->SetPosition({0, kSlotY, 5});
        auto* area = stage->AddComponent<engine::BoxCollider2D>();
        area->size = {5.4f, 2.6f};
        area->isTrigger = true;
        controller = engine::SceneObject::Create("Controller")->AddComponent<LevelSortController>();
        for (int i = 0; i < slotCount; ++i) {
            auto* s = MakePoint("Slot" + std::to_string(i + 1), {SlotX(i), kSlotY, 0})->AddComponent<SortID>();
            // An id is one above the slot's index: id 2 in the checks below means ListSortID[1].
            s->id = i + 1;
            controller->ListSortID.push_back(s);
        }
        for (int i = 0; i < pieceCount; ++i) {
            // Three pieces get sizes 0.6, 0.8 and 1.0. Each goes into the controller's list and
            // into `pieces` in the same order, so one index names the same piece in both.
            auto* p = MakeBox("Piece" + std::to_string(i), Home(i), 0.6f + 0.2f * i)->AddComponent<SortObject>();
            controller->ListObject.push_back(p);
            pieces.push_back(p);
        }
        // Counting the calls, rather than setting a flag, lets a test tell one report of a win
        // from two.
        controller->actionWin.AddListener([this] { ++wins; });
        engine::Runtime::EndBatch();
        harness->Step();
    }
    static float SlotX(int i) { return -1.5f + 1.5f * i; }
    // A home shares its x with the slot of the same index, so piece 1 starts at (0, -3), five
    // units straight below the middle slot.
    static Vec3 Home(int i) { return {SlotX(i), kHomeY, 0}; }
    Vec3 SlotPos(int i) const { return controller->ListSortID[i]->transform()->position(); }
    // Read from the live transform, so a second Place starts its drag wherever the last drop left
    // the piece.
    Vec3 Pos(int piece) const { return pieces[piece]->transform()->position(); }

    /// Drags a piece by its centre to `to`, then lets the glide finish.
    void Place(int piece, Vec3 to) {
        Drag(Pos(piece), to);
        // Long enough for a glide onto a slot: the swap test below finds one finished after 0.15
        // s.
        harness->StepSeconds(0.2f);
    }

    LevelSortController* controller = nullptr;
    std::vector<SortObject*> pieces;
    int wins = 0;
};

TEST_F(SortSlotsTest, ADropOnTheStageSnapsToTheNearestSlotAndADropOffItGoesHome) {
    MakeRow();
    // The drop is about 0.36 from the middle slot at (0, 2) and about 1.33 from the left one at
    // (-1.5, 2).
    Place(0, {-0.2f, 2.3f, 0});  // nearer the middle slot than the left one
    EXPECT_LT(Planar(Pos(0), SlotPos(1)), 1e-4f);
    // The piece takes the id of its slot, and the slot refers back to the piece. Both sides are
    // checked because they have to change together.
    EXPECT_EQ(pieces[0]->id, 2);
    EXPECT_EQ(controller->ListSortID[1]->sortObject.get(), pieces[0]);
    EXPECT_TRUE(pieces[0]->isBlockOnState);

    Place(1, {1.0f, -1.0f, 0});  // short of the stage
    EXPECT_LT(Planar(Pos(1), Home(1)), 1e-4f);
    EXPECT_FALSE(pieces[1]->isOnState);
    EXPECT_EQ(pieces[1]->sortID.get(), nullptr);

    // Once dropped on the stage a piece stays on it: a drop far below snaps it to the nearest slot, and the slot
    // it left is free again.
    Place(0, {1.6f, -1.5f, 0});
    // From (1.6, -1.5) the right slot is about 3.5 away and the middle one about 3.85, so the
    // nearest-slot rule holds outside the stage too.
    EXPECT_LT(Planar(Pos(0), SlotPos(2)), 1e-4f);
    EXPECT_EQ(pieces[0]->id, 3);
    EXPECT_EQ(controller->ListSortID[1]->sortObject.get(), nullptr);
    EXPECT_TRUE(pieces[0]->isOnState);
    EXPECT_EQ(wins, 0);
}

TEST_F(SortSlotsTest, DroppingOnAnOccupiedSlotSwapsTheDisplacedPieceJumpsTheDroppedOneGlides) {
    MakeRow();
    Place(0, SlotPos(0));
    Place(1, SlotPos(1));
    // Piece 1 onto piece 0's slot: piece 0 takes slot 2 on the release frame, piece 1 is still on its way.
    Down(Pos(1));
    Move({-0.7f, 2.0f, 0});
    // The release point is about 0.22 from the slot's centre. Released exactly on it, the piece
    // would have no way left to glide and the check for a glide below could not pass.
    Move(SlotPos(0) + Vec3{0.2f, 0.1f, 0});
    Up(SlotPos(0) + Vec3{0.2f, 0.1f, 0});
    EXPECT_LT(Planar(Pos(0), SlotPos(1)), 1e-4f) << "the displaced piece jumps at once";
    EXPECT_GT(Planar(Pos(1), SlotPos(0)), 1e-3f) << "the dropped piece glides";
    harness->StepSeconds(0.15f);
    EXPECT_LT(Planar(Pos(1), SlotPos(0)), 1e-4f);
    // A swap has four links to update, the id of each piece and the piece held by each slot. One
    // left stale would make the row read differently from what is on screen.
    EXPECT_EQ(pieces[0]->id, 2);
    EXPECT_EQ(pieces[1]->id, 1);
    EXPECT_EQ(controller->ListSortID[0]->sortObject.get(), pieces[1]);
    EXPECT_EQ(controller->ListSortID[1]->sortObject.get(), pieces[0]);
}

TEST_F(SortSlotsTest, ANewPieceOnAnOccupiedSlotSendsTheOccupantToTheNearestFreeSlot) {
    MakeRow();
    Place(1, SlotPos(0));
    // Piece 2 comes from home and has no slot to trade, so this is not a swap. From the drop at
    // (-1.4, 2.2) slot 2 is about 1.4 away and slot 3 about 2.9.
    Place(2, SlotPos(0) + Vec3{0.1f, 0.2f, 0});
    EXPECT_EQ(pieces[2]->id, 1);
    EXPECT_EQ(pieces[1]->id, 2) << "slot 2 is the free slot nearest to the drop";
    EXPECT_LT(Planar(Pos(1), SlotPos(1)), 1e-4f);
    EXPECT_EQ(controller->ListSortID[2]->sortObject.get(), nullptr);
}

TEST_F(SortSlotsTest, WithNoFreeSlotLeftTheDisplacedPieceGoesHomeAndTheLevelStaysWinnable) {
    MakeRow(/*slotCount=*/2, /*pieceCount=*/3);
    Place(0, SlotPos(0));
    Place(1, SlotPos(1));
    // Both slots are taken and piece 2 brings none to give in exchange, which leaves piece 1
    // nowhere on the stage to go.
    Place(2, SlotPos(1));
    EXPECT_LT(Planar(Pos(1), Home(1)), 1e-4f);
    EXPECT_FALSE(pieces[1]->isOnState);
    EXPECT_FALSE(pieces[1]->isBlockOnState);
    // Flags and slot link are all cleared, so nothing on the displaced piece still claims a place
    // in the row.
    EXPECT_EQ(pieces[1]->sortID.get(), nullptr);
    EXPECT_EQ(controller->ListSortID[1]->sortObject.get(), pieces[2]);
    EXPECT_EQ(wins, 0);
}

TEST_F(SortSlotsTest, EachPickUpIsDrawnAboveTheLast) {
    MakeRow();
    Down(Pos(0));
    Up(Pos(0));
    Down(Pos(1));
    Up(Pos(1));
    // The order comes from one count shared by the pieces: the first pick-up gets 21 and the next
    // 22, even though it is a different piece. A piece keeps its number after release.
    EXPECT_EQ(pieces[0]->GetComponent<engine::SpriteRenderer>()->sortingOrder, 21);
    EXPECT_EQ(pieces[1]->GetComponent<engine::SpriteRenderer>()->sortingOrder, 22);
    EXPECT_EQ(Sounds("sfx_gameplay_click"), 2);
}

// The order rules, on the row as the drops leave it (pieces listed smallest first).
TEST_F(SortSlotsTest, TheRowWinsInTheOrderTheLevelAsksFor) {
    struct Case {
        std::vector<int> slotIds;  // ids of the three slots, left to right
        // These are indexes from 0, while slotIds holds ids. {1, 2, 0} on ids {1, 2, 3} puts the
        // small piece on 2, the medium on 3 and the large on 1, so the list reads 2, 3, 1, which
        // neither rises nor falls throughout.
        std::vector<int> placeAt;  // slot index each listed piece is dropped on; -1 leaves it at home
        bool increase, decrease, wins;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, {0, 1, 2}, false, false, true},   // small, medium, large on 1, 2, 3
        {{1, 2, 3}, {2, 1, 0}, false, false, true},   // on 3, 2, 1: either order wins by default
        {{1, 2, 3}, {2, 1, 0}, true, false, false},   // ... but not when the level asks for increasing
        {{1, 2, 3}, {0, 1, 2}, false, true, false},
        {{1, 2, 3}, {2, 1, 0}, false, true, true},
        {{1, 2, 3}, {1, 2, 0}, false, false, false},  // 2, 3, 1
        {{1, 1, 2}, {0, 1, 2}, true, false, true},    // two pieces on slots of the same id are in order
        {{1, 2, 3}, {0, 1, -1}, false, false, false}, // in order, but one piece is still at home
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.slotIds) + " " + ::testing::PrintToString(c.placeAt));
        // The fixture lives through all the cases, so pieces and wins of the previous row must go
        // first; otherwise pieces[0] would still name a piece of the old row.
        pieces.clear();
        wins = 0;
        Start();
        MakeRow();
        // The rules and the slot ids are set before the first drop, because a drop gives the piece
        // its slot's id and can already win.
        controller->useIncreaseCheck = c.increase;
        controller->useDecreaseCheck = c.decrease;
        for (int i = 0; i < 3; ++i) controller->ListSortID[i]->id = c.slotIds[i];
        for (int i = 0; i < 3; ++i)
            if (c.placeAt[i] >= 0) Place(i, SlotPos(c.placeAt[i]));
        EXPECT_EQ(controller->isCompleted, c.wins);
        EXPECT_EQ(wins, c.wins ? 1 : 0);
    }
}

TEST_F(SortSlotsTest, ARowOfOnePieceNeverWins) {
    MakeRow(3, 1);
    Place(0, SlotPos(0));
    // With a single piece there is nothing to compare, and both tests answer false rather than
    // treating the row as sorted.
    EXPECT_FALSE(controller->IsIncrease());
    EXPECT_FALSE(controller->IsDecrease());
    EXPECT_EQ(wins, 0);
}

TEST_F(SortSlotsTest, TheWinIsReportedOnceAndFreezesThePieces) {
    MakeRow();
    // Pieces in list order on ids 1, 2, 3 win with neither order flag set.
    for (int i = 0; i < 3; ++i) Place(i, SlotPos(i));
    ASSERT_EQ(wins, 1);
    const Vec3 before = Pos(0);
    Place(0, SlotPos(2));
    EXPECT_LT(Planar(Pos(0), before), 1e-4f);
    // Asks for the check directly on a row that is still in winning order, so the count stays at 1
    // only if completion itself stops a second report.
    controller->CheckWin();
    EXPECT_EQ(wins, 1);
}

TEST_F(SortSlotsTest, AClosedPlayGateIgnoresTouches) {
    MakeRow();
    session->IsCanPlay = false;
    Place(0, SlotPos(0));
    EXPECT_LT(Planar(Pos(0), Home(0)), 1e-4f);
    EXPECT_FALSE(pieces[0]->isTouching);
    EXPECT_EQ(Sounds("sfx_gameplay_click"), 0);
    // Closed while a piece is held: it is let go and goes back home.
    session->IsCanPlay = true;
    Down(Pos(1));
    Move({0, 1.0f, 0});
    Move(SlotPos(1));
    // The gate closes between the last move and the release, with the piece right over a slot. The
    // release must not snap it there.
    session->IsCanPlay = false;
    Up(SlotPos(1));
    harness->StepSeconds(0.2f);
    EXPECT_FALSE(pieces[1]->isTouching);
    EXPECT_LT(Planar(Pos(1), Home(1)), 1e-4f);
}

// One piece and one target at (1, 1), with no sort controller: CatSort reports completion through
// its own actionCompleted, counted in `done`.
class SortSlotsCatSortTest : public leveltest::LevelTest {
protected:
    void Make(Vec3 at) {
        engine::Runtime::BeginBatch();
        target = MakePoint("Target", {1, 1, 0});
        cat = MakeBox("Cat", at, 0.8f)->AddComponent<CatSort>();
        cat->TargetPos = target;
        cat->actionCompleted.AddListener([this] { ++done; });
        engine::Runtime::EndBatch();
        harness->Step();
    }
    engine::SceneObject* target = nullptr;
    CatSort* cat = nullptr;
    int done = 0;
};

TEST_F(SortSlotsCatSortTest, ADropWithinTheToleranceOnBothAxesCompletes) {
    struct Case {
        float off;
        bool completes;
    };
    // The limit is taken per axis and includes 0.1. An offset of 0.1 on both axes is about 0.14 in
    // a straight line, so a circular limit of 0.1 would refuse the first case.
    for (const Case c : {Case{0.1f, true}, Case{0.11f, false}}) {
        SCOPED_TRACE(c.off);
        done = 0;
        Start();
        const Vec3 at{1 + c.off, 1 + c.off, 0};
        Make(at);
        // Pressing and releasing at the piece's own centre leaves it unmoved, so the drop is
        // judged at exactly the chosen offset.
        Tap(at);
        harness->StepSeconds(0.2f);
        EXPECT_EQ(cat->isCompleted, c.completes);
        EXPECT_EQ(done, c.completes ? 1 : 0);
        const Vec3 p = cat->transform()->position();
        EXPECT_LT(Planar(p, c.completes ? Vec3{1, 1, 0} : at), 1e-4f) << "a miss stays where it was dropped";
    }
}

TEST_F(SortSlotsCatSortTest, ACompletedPieceTakesNoMoreTouches) {
    Make({-1, -1, 0});
    Drag({-1, -1, 0}, {1, 1, 0});
    harness->StepSeconds(0.2f);
    ASSERT_TRUE(cat->isCompleted);
    // Starts where the completed piece now rests, so the press does land on it and only its
    // completed state can refuse the drag.
    Drag({1, 1, 0}, {-1, 2, 0});
    EXPECT_LT(Planar(cat->transform()->position(), {1, 1, 0}), 1e-4f);
    EXPECT_EQ(done, 1);
}

TEST_F(SortSlotsCatSortTest, ATaggedAreaRaisesThePieceWhileItPassesThrough) {
    engine::Runtime::BeginBatch();
    // The area covers x -0.5 to 0.5 and y 1.5 to 2.5. The first move, to (-0.5, 0.5), stays below
    // it and the second ends at its centre.
    auto* area = MakeBox("Raise", {0, 2, 5}, 1.0f);
    area->tag = TagText(TagName::SortObject);
    area->GetComponent<engine::BoxCollider2D>()->isTrigger = true;
    engine::Runtime::EndBatch();
    Make({-1, -1, 0});
    auto* sr = cat->GetComponent<engine::SpriteRenderer>();
    // Read before the press, so the last check compares with the order the piece had before any
    // touch.
    const int origin = sr->sortingOrder;
    Down({-1, -1, 0});
    Move({-0.5f, 0.5f, 0});
    Move({0, 2, 0});
    // The step after the move gives the overlap a frame to be noticed before the order is read;
    // the same holds for leaving the area below.
    harness->Step();
    EXPECT_EQ(sr->sortingOrder, CatSort::kRaisedOrder);
    Move({0, -2, 0});
    harness->Step();
    Up({0, -2, 0});
    EXPECT_EQ(sr->sortingOrder, origin);
}

class SortSlotsLevelsTest : public leveltest::LevelTest {};

TEST_F(SortSlotsLevelsTest, TheBotWinsEverySortLevel) {
    for (const char* name : {"Level_91", "Level_92"}) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->Step();
        SortSlotsBot bot;
        ASSERT_TRUE(bot.Recognises()) << name;
        // Fetched again after each load, since every level scene brings its own controller.
        LevelSortController* c = LevelSortController::instance;
        ASSERT_NE(c, nullptr);
        int wins = 0;
        // The listener holds a reference to this pass's local count, so it is tied to the
        // controller of the level loaded in the same pass.
        c->actionWin.AddListener([&wins] { ++wins; });
        Shot(std::string(name) + "_start");
        bot.Begin();
        BotContext ctx;
        // The bot is given time counted from its own start, because the engine clock already
        // stands at some later value when the level begins.
        const float start = engine::Time::time;
        bool midShot = false;
        // The limit of 3600 frames turns a bot that gets stuck into a failed check instead of an
        // endless loop.
        for (int frame = 0; frame < 60 * 60 && !c->isCompleted; ++frame) {
            ctx.time = engine::Time::time - start;
            // Within a frame the bot acts first, Pump follows, and then the engine steps, so the
            // time in ctx is the one from before the step.
            ASSERT_TRUE(bot.Step(ctx)) << name << ": " << ctx.reason;
            ctx.Pump();
            harness->Step();
            int now = 0;
            for (auto& s : c->ListSortID) now += s->sortObject ? 1 : 0;
            // The middle picture waits for three filled slots and is taken once per level.
            if (!midShot && now >= 3 && frame % 4 == 0) {
                midShot = true;
                Shot(std::string(name) + "_mid");
            }
        }
        EXPECT_TRUE(c->isCompleted) << name;
        EXPECT_EQ(wins, 1) << name;
        harness->StepSeconds(0.3f);
        Shot(std::string(name) + "_won");
        ASSERT_TRUE(LevelLoader::instance);
        EXPECT_TRUE(LevelLoader::instance->resultRequested()) << name << ": the win reaches the level loader";
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

TEST_F(SortSlotsLevelsTest, TheBotTucksTheKittenIn) {
    ASSERT_TRUE(harness->LoadScene("Level_93"));
    harness->Step();
    SortSlotsBot bot;
    ASSERT_TRUE(bot.Recognises());
    CatSort* kitten = engine::SceneObject::FindObjectOfType<CatSort>();
    ASSERT_NE(kitten, nullptr);
    ASSERT_TRUE(kitten->TargetPos);
    int done = 0;
    kitten->actionCompleted.AddListener([&done] { ++done; });
    Shot("Level_93_start");
    bot.Begin();
    BotContext ctx;
    const float start = engine::Time::time;
    bool midShot = false;
    for (int frame = 0; frame < 60 * 30 && !kitten->isCompleted; ++frame) {
        ctx.time = engine::Time::time - start;
        ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
        ctx.Pump();
        harness->Step();
        // The flag makes this a single check, in the first frame where the held kitten is above y
        // -3.4.
        if (!midShot && kitten->isTouching && kitten->transform()->position().y > -3.4f) {
            midShot = true;
            Shot("Level_93_mid");
            EXPECT_EQ(kitten->GetComponent<engine::SpriteRenderer>()->sortingOrder, CatSort::kRaisedOrder)
                << "over the box the kitten is drawn above it";
        }
    }
    EXPECT_TRUE(kitten->isCompleted);
    EXPECT_EQ(done, 1);
    harness->StepSeconds(0.3f);
    Shot("Level_93_won");
    // Completion has to leave the kitten on the target itself, not merely within the drop
    // tolerance.
    EXPECT_LT(Planar(kitten->transform()->position(), kitten->TargetPos->transform()->position()), 1e-4f);
    ASSERT_TRUE(LevelLoader::instance);
    EXPECT_TRUE(LevelLoader::instance->resultRequested());
    std::printf("Level_93 won by the bot in %.1f s\n", engine::Time::time - start);
}

// Played as a special level inside the real interface: the win stops the countdown, so time cannot run out on a
// won level, and the result is a win.
TEST_F(SortSlotsLevelsTest, WinningASpecialLevelStopsTheCountdown) {
    EnterAsSpecialLevel("Level_91");
    // A fatal assertion inside a helper returns from that helper alone, so the test has to look
    // for the failure and stop by itself.
    if (HasFatalFailure()) return;
    LevelSortController* c = LevelSortController::instance;
    ASSERT_TRUE(c);

    SortSlotsBot bot;
    PlayBotUntil(bot, [c] { return c->isCompleted; }, 60 * 40);
    // The countdown is examined after a confirmed win; if the bot ran out of its 2400 frames, the
    // test ends here.
    ASSERT_TRUE(c->isCompleted);
    ExpectCountdownStoppedByTheWin();
}

}  // namespace
