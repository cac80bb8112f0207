// The pop-it behaviours on small boards built in code: stage lengths, wrong presses, the start button, the sound
// switch, bubbles popped by the finger collider, and the bot repeating what the board shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/time.h"
#include "engine/gfx/render_system.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/util/random.h"
#include "levels/common/level_bot.h"
#include "levels/common/level_test_env.h"
#include "levels/pop_it/pop_it.h"
#include "levels/pop_it/pop_it_bot.h"
#include "shell/progress/user_data.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

// Builds small boards in code, drives them with taps or a bot, and reads the controllers' public
// state between harness steps. Sequence tests follow one cycle: the start button begins a stage,
// isStarted turns on when presses are accepted, right presses close the stage and raise
// amountRight, and the last stage leads to actionCompleted. Pop-all tests use trigger contact
// instead: a finger object enters bubbles, whose events call CheckWin. Listeners write into
// fixture counters, so a test must build its board before it acts. Later tests load shipped scenes
// and repeat the win inside the real interface with a countdown.
class PopItTest : public leveltest::LevelTest {
protected:
    /// A 3x3 board, a start button below it, and a counter of wins and of sound events.
    void MakeBoard(std::vector<int> amounts) {
        auto* co = SceneObject::Create("PopupItController");
        controller = co->AddComponent<PopupItController>();
        controller->ListAmountPopit = std::move(amounts);
        for (int i = 0; i < 9; ++i) {
            // Integer division picks the row and the remainder the column: button 5 sits at x =
            // -1.5 + 1.5 * 2 = 1.5 and y = 2.0 - 1.5 * 1 = 0.5. List index and button id are the
            // same number, which ButtonPos relies on.
            auto* b = MakeBox("Button" + std::to_string(i), {-1.5f + 1.5f * (i % 3), 2.0f - 1.5f * (i / 3), 0});
            auto* pb = b->AddComponent<PopitButton>();
            pb->sprPopit = b->GetComponent<engine::SpriteRenderer>();
            controller->ListPopitButton.push_back(pb);
        }
        auto* s = MakeBox("Start", {0, -3.5f, 0});
        start = s->AddComponent<PopitButtonStart>();
        // Added inactive as child 0; the start-button test expects a press to switch this child
        // on.
        SceneObject::Create("Shown", s->transform())->SetActive(false);
        start->actionCompleted.AddListener([this] { ++startEvents; });
        controller->actionCompleted.AddListener([this] { ++wins; });
        // The three sound events share one counter, so tests check their total and not which voice
        // was played.
        controller->actionSound1.AddListener([this] { ++soundEvents; });
        controller->actionSound2.AddListener([this] { ++soundEvents; });
        controller->actionMusic.AddListener([this] { ++soundEvents; });
        // One frame lets the new components set themselves up; an over-long stage is already
        // shortened when this returns.
        harness->Step();
    }
    Vec3 ButtonPos(int id) { return controller->ListPopitButton[id]->transform()->position(); }
    /// Waits until presses are accepted (the whole sequence shown).
    void WaitForSequence() { ASSERT_TRUE(harness->RunUntil([&] { return controller->isStarted; }, 60 * 8)); }
    // Walks the controller's live list, so the sequence must not be redrawn between taps. Call it
    // only after WaitForSequence.
    void PressSequence() {
        for (int id : controller->ListIndexPopit) Tap(ButtonPos(id));
    }

    PopupItController* controller = nullptr;
    PopitButtonStart* start = nullptr;
    int wins = 0, startEvents = 0, soundEvents = 0;
};

TEST_F(PopItTest, StagesTwoThreeFourThenTheWinOneSecondLater) {
    MakeBoard({2, 3, 4});
    Tap(start->transform()->position());
    for (int stage = 0; stage < 3; ++stage) {
        WaitForSequence();
        // Stage 0 has length 2, stage 1 has 3 and stage 2 has 4, matching the amounts given to
        // MakeBoard.
        ASSERT_EQ(controller->ListIndexPopit.size(), static_cast<size_t>(stage + 2));
        std::set<int> distinct(controller->ListIndexPopit.begin(), controller->ListIndexPopit.end());
        EXPECT_EQ(distinct.size(), controller->ListIndexPopit.size()) << "no button twice in a sequence";
        PressSequence();
        EXPECT_EQ(controller->amountRight, stage) << "the stage closes 0.3 s after the last press";
        // Covers the 0.3 s closing delay with 0.05 s to spare.
        harness->StepSeconds(0.35f);
        EXPECT_EQ(controller->amountRight, stage + 1);
        // isStarted has to be off here, or the next WaitForSequence would return at once with the
        // old sequence.
        EXPECT_FALSE(controller->isStarted);
    }
    EXPECT_TRUE(controller->isCompleted);
    // isCompleted is set when the last stage closes, while the event comes a second later; both
    // moments are checked separately.
    EXPECT_EQ(wins, 0);
    harness->StepSeconds(1.05f);
    EXPECT_EQ(wins, 1);
    harness->StepSeconds(3.0f);
    EXPECT_EQ(wins, 1);
    for (int i = 0; i < 9; ++i) Tap(ButtonPos(i));
    EXPECT_EQ(wins, 1) << "presses after the win change nothing";
}

TEST_F(PopItTest, AWrongPressKeepsTheLengthAndDrawsANewOrder) {
    // Seeded before the board exists, so the draws repeat from run to run.
    engine::Random::InitState(7);
    MakeBoard({3, 4});
    Tap(start->transform()->position());
    WaitForSequence();
    bool changed = false;
    for (int attempt = 0; attempt < 6; ++attempt) {
        // A copy, because the wrong press below makes the controller draw a new list.
        std::vector<int> before = controller->ListIndexPopit;
        // Finds the lowest id that does not open the sequence: 1 if before[0] is 0, otherwise 0.
        int wrong = 0;
        while (wrong == before[0]) ++wrong;
        Tap(ButtonPos(before[0]));  // right
        // A sequence holds no button twice, so repeating the first one is sure to be wrong
        // whatever was drawn.
        Tap(ButtonPos(before[0]));  // the same button again: wrong for position 1
        EXPECT_FALSE(controller->isStarted);
        // -1 is the value before any press is accepted, so the wrong press has cleared the
        // progress within the stage.
        EXPECT_EQ(controller->indexPress, -1);
        EXPECT_EQ(controller->amountRight, 0);
        Tap(ButtonPos(wrong));
        EXPECT_EQ(controller->indexPress, -1) << "presses while the sequence is shown are ignored";
        WaitForSequence();
        EXPECT_EQ(controller->ListIndexPopit.size(), 3u);
        EXPECT_EQ(controller->amountRight, 0);
        // Three different buttons out of nine give 9 * 8 * 7 = 504 orders, so one draw may repeat
        // the last by chance. A single change in six attempts is enough.
        changed = changed || controller->ListIndexPopit != before;
    }
    EXPECT_TRUE(changed) << "a wrong press shows a new random order";
    PressSequence();
    harness->StepSeconds(0.35f);
    EXPECT_EQ(controller->amountRight, 1);
    WaitForSequence();
    EXPECT_EQ(controller->ListIndexPopit.size(), 4u);
}

TEST_F(PopItTest, StartButtonWorksOnceAndNothingIsAcceptedBeforeIt) {
    MakeBoard({2});
    Tap(ButtonPos(0));
    EXPECT_EQ(controller->indexPress, -1);
    Tap(start->transform()->position());
    EXPECT_TRUE(start->isCompleted);
    EXPECT_TRUE(start->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(startEvents, 1);
    harness->StepSeconds(1.0f);
    Tap(start->transform()->position());
    EXPECT_EQ(startEvents, 1);
    WaitForSequence();
    // Copied so that a redraw during the next two seconds would show up as a difference.
    const std::vector<int> shown = controller->ListIndexPopit;
    harness->StepSeconds(2.0f);
    EXPECT_EQ(controller->ListIndexPopit, shown) << "a second start tap must not restart the sequence";
}

TEST_F(PopItTest, SoundOffInvokesNoSoundEventsAndPlaysTheSame) {
    for (bool soundOn : {true, false}) {
        // Each pass gets a fresh game; SetUp has already started one, which this call replaces.
        Start();
        UserData::soundOn(soundOn);
        // The counters belong to the fixture and survive Start, so the second pass would otherwise
        // add to the first.
        wins = startEvents = soundEvents = 0;
        MakeBoard({2, 3});
        Tap(start->transform()->position());
        for (int stage = 0; stage < 2; ++stage) {
            WaitForSequence();
            PressSequence();
            harness->StepSeconds(0.35f);
        }
        harness->StepSeconds(1.1f);
        EXPECT_EQ(wins, 1) << "sound " << soundOn;
        // With sound off even the start button's own event stays silent, yet the stages still run
        // to the win.
        EXPECT_EQ(startEvents, soundOn ? 1 : 0);
        EXPECT_EQ(soundEvents, soundOn ? 4 : 0) << "two stage voices and two stage musics";
    }
    // Leaves the switch on for whatever runs next in this process.
    UserData::soundOn(true);
}

TEST_F(PopItTest, BotRepeatsTheLightsAndWins) {
    MakeBoard({2, 3, 4});
    PopItBot bot;
    ASSERT_TRUE(bot.Recognises());
    bot.Begin();
    BotContext ctx;
    // The test never taps the start button, so the bot must do it. Waiting for wins instead of
    // isCompleted also keeps the bot stepping through the final one-second delay.
    for (int frame = 0; frame < 60 * 30 && wins == 0; ++frame) {
        ctx.time = engine::Time::time;
        ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
        ctx.Pump();
        harness->Step();
    }
    EXPECT_EQ(wins, 1);
}

TEST_F(PopItTest, AStageLongerThanTheBoardIsShortenedInsteadOfLockingThePresses) {
    MakeBoard({12});
    // Nine buttons without repeats allow at most nine presses, so 12 becomes 9.
    EXPECT_EQ(controller->ListAmountPopit, std::vector<int>{9});
    Tap(start->transform()->position());
    WaitForSequence();
    PressSequence();
    harness->StepSeconds(1.5f);
    EXPECT_EQ(wins, 1);
}

TEST(RandomWithoutRepeatTest, EveryIdOnceAndEmptyForNothing) {
    for (int n : {0, 1, 5, 12}) {
        std::vector<int> r = RandomWithoutRepeat::GenerateRandomNumbers(n);
        // A multiset keeps duplicates: {0, 0, 2} for n = 3 has the right size but fails the count
        // of 0. Size and counts together prove that each id from 0 to n - 1 occurs once.
        std::multiset<int> got(r.begin(), r.end());
        ASSERT_EQ(got.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) EXPECT_EQ(got.count(i), 1u);
    }
    EXPECT_TRUE(RandomWithoutRepeat::GenerateRandomNumbers(-3).empty());
}

class PopAllTest : public leveltest::LevelTest {
protected:
    // Wires by hand the chain from a bubble's eventCompleted to CheckWin and on to
    // actionCompleted. ListPopit and popits are filled in the same order, so an index means the
    // same bubble in both.
    void MakeSheet(int bubbles) {
        auto* co = SceneObject::Create("PopupitController2");
        controller = co->AddComponent<PopupitController2>();
        auto* finger = SceneObject::Create("Finger");
        // The tag decides who may pop a bubble; a body without it is ignored.
        finger->tag = "Player";
        auto* body = finger->AddComponent<engine::Rigidbody2D>();
        body->bodyType = engine::RigidbodyType2D::Kinematic;
        auto* col = finger->AddComponent<engine::CircleCollider2D>();
        col->radius = 0.4f;
        col->isTrigger = true;
        controller->colliderPopit = finger;
        for (int i = 0; i < bubbles; ++i) {
            // Five to a row: bubble 7 lies at x = 0, y = -0.5. Neighbours' edges start 0.6 from a
            // bubble's centre and the finger reaches 0.4, so one press pops one bubble.
            auto* b = MakeBox("Bubble" + std::to_string(i), {-2.0f + 1.0f * (i % 5), 1.0f - 1.5f * (i / 5), 0}, 0.8f);
            b->GetComponent<engine::BoxCollider2D>()->isTrigger = true;
            // Child 0 is the part that is hidden once the bubble is popped.
            SceneObject::Create("Raised", b->transform());
            auto* p = b->AddComponent<PopitObject>();
            p->eventCompleted.AddListener([this] { controller->CheckWin(); });
            controller->ListPopit.push_back(b);
            popits.push_back(p);
        }
        controller->actionCompleted.AddListener([this] { ++wins; });
        harness->Step();
    }
    PopupitController2* controller = nullptr;
    std::vector<PopitObject*> popits;
    int wins = 0;
};

TEST_F(PopAllTest, ABubbleEnteredTwiceCountsOnceAndTheTenthPopWins) {
    MakeSheet(10);
    Vec3 first = popits[0]->transform()->position();
    for (int i = 0; i < 3; ++i) {
        Down(first);
        // Extra frames let the contact be noticed before the release hides the finger.
        harness->Step(2);
        Up(first);
        harness->Step(2);
    }
    EXPECT_TRUE(popits[0]->isCompleted);
    EXPECT_FALSE(popits[0]->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(controller->count, 1);
    for (int i = 1; i < 10; ++i) {
        // Checked before each of the remaining nine pops, so only the tenth can bring the win.
        EXPECT_EQ(wins, 0);
        Down(popits[i]->transform()->position());
        harness->Step(2);
        Up(popits[i]->transform()->position());
        EXPECT_EQ(controller->count, i + 1);
    }
    EXPECT_EQ(wins, 1);
    controller->CheckWin();
    EXPECT_EQ(wins, 1) << "the controller completes once";
}

TEST_F(PopAllTest, OnlyThePlayerTagPopsAndTheFingerHidesOnRelease) {
    MakeSheet(2);
    auto* other = MakeBox("Other", {5, 5, 0}, 0.5f);
    other->AddComponent<engine::Rigidbody2D>()->bodyType = engine::RigidbodyType2D::Kinematic;
    other->transform()->SetPosition(popits[1]->transform()->position());
    // Transform and body are both moved, so the physics side agrees that the untagged box overlaps
    // the bubble.
    other->GetComponent<engine::Rigidbody2D>()->SetPosition(engine::Vec2(popits[1]->transform()->position()));
    harness->Step(3);
    EXPECT_FALSE(popits[1]->isCompleted);
    // An empty spot far from both bubbles, so the finger appears without popping anything.
    Down({3, -3, 0});
    harness->Step();
    EXPECT_TRUE(controller->colliderPopit->activeSelf());
    Up({3, -3, 0});
    harness->Step();
    EXPECT_FALSE(controller->colliderPopit->activeSelf());

    PopItBot bot;
    ASSERT_TRUE(bot.Recognises());
    bot.Begin();
    BotContext ctx;
    for (int frame = 0; frame < 600 && wins == 0; ++frame) {
        ctx.time = engine::Time::time;
        ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
        ctx.Pump();
        harness->Step();
    }
    // Two bubbles are enough here and ten were needed above, so the goal follows the sheet's size.
    EXPECT_EQ(wins, 1);
}

}  // namespace

namespace {

// The shipped pop-it scenes, loaded from their files and finished by the bot through pointer events alone.
using PopItLevelsTest = leveltest::LevelTest;

TEST_F(PopItLevelsTest, TheBotWinsEveryPopItLevel) {
    for (const char* name : {"Level_51", "Level_52", "Level_53"}) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->Step();
        PopItBot bot;
        ASSERT_TRUE(bot.Recognises()) << name;
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        Shot(std::string(name) + "_start");
        bool midShot = false;
        // Looks the controller up anew at each call and handles both kinds of board. The sequence
        // controller is tried first, so its instance must be empty in a pop-all scene.
        auto won = [] {
            if (PopupItController::instance) return PopupItController::instance->isCompleted;
            auto* c = SceneObject::FindObjectOfType<PopupitController2>();
            return c && c->isCompleted;
        };
        for (int frame = 0; frame < 60 * 60 && !won(); ++frame) {
            // Time counts from this level's start, since the engine clock runs on across the three
            // levels.
            ctx.time = engine::Time::time - start;
            ASSERT_TRUE(bot.Step(ctx)) << name << ": " << ctx.reason;
            ctx.Pump();
            harness->Step();
            if (!midShot && ctx.time > 3.4f) {
                midShot = true;
                Shot(std::string(name) + "_mid");
            }
        }
        EXPECT_TRUE(won()) << name;
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

}  // namespace

namespace {

// The special pop-all level inside the real interface: the countdown runs, the bot pops every bubble, and the win
// stops the countdown so time cannot run out on a won level.
class PopItSpecialTest : public leveltest::LevelTest {};

TEST_F(PopItSpecialTest, PoppingTheSpecialLevelStopsTheCountdown) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    // Level numbers start at 1 and catalogue indices at 0, so 0 can mean not found. An entry at
    // index 4 gives special = 5 and is looked up again as 4.
    int special = 0;
    for (int i = 0; i < session->LevelCount(); ++i)
        if (session->gameData->LevelDatas[i].levelName == "Level_53") special = i + 1;
    ASSERT_GT(special, 0) << "Level_53 is not in the catalogue";
    ASSERT_TRUE(session->IsSpecialLevel(special - 1));
    // The selection must come first, because GetCurrentLevel below depends on it.
    UserData::SelectedLevel(special);
    UIController::instance->ShowPopupInGame();
    ASSERT_TRUE(harness->LoadScene(session->GetCurrentLevel().c_str()));
    harness->Step();
    ASSERT_TRUE(LevelTimer::instance);
    ASSERT_TRUE(LevelTimer::instance->gameObject()->activeInHierarchy());
    auto* controller = SceneObject::FindObjectOfType<PopupitController2>();
    ASSERT_TRUE(controller);

    PopItBot bot;
    PlayBotUntil(bot, [controller] { return controller->isCompleted; }, 60 * 20);
    // A fatal assertion in PlayBotUntil ends only that helper, so the win is checked again here.
    ASSERT_TRUE(controller->isCompleted);
    ExpectCountdownStoppedByTheWin();
    // The win also moves the selection on to the next level number.
    EXPECT_EQ(UserData::SelectedLevel(), special + 1);
}

}  // namespace
