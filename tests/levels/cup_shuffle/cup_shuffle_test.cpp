// Cup-shuffle behaviours with pointer events: the opening show, swaps that keep the cups on their spots, right and
// wrong guesses, refused taps, the win, the play gate, and the bot following the toy through every shipped level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "../common/level_test_env.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/gfx/render_system.h"
#include "engine/ui/text.h"
#include "levels/cup_shuffle/cup_interaction.h"
#include "levels/cup_shuffle/cup_manager.h"
#include "levels/cup_shuffle/cup_shuffle_bot.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Vec3;

namespace {

class CupShuffleTest : public leveltest::LevelTest {
protected:
    // A small scene made in code: `xs` cups on a row, the given stages, a progress label.
    void MakeGame(std::vector<float> xs, std::vector<int> stages) {
        engine::Runtime::BeginBatch();
        auto* tmpl = MakeBox("Cup", {0, 0, 0}, 1.2f);
        tmpl->AddComponent<CupInteraction>();
        auto* toy = MakeBox("Toy", {0, -0.3f, 0}, 0.5f);
        toy->transform()->SetParent(tmpl->transform());
        toy->SetActive(false);
        tmpl->SetActive(false);
        auto* label = engine::SceneObject::Create("Progress")->AddComponent<engine::Text>();
        auto* m = engine::SceneObject::Create("CupManager")->AddComponent<CupManager>();
        m->cupTemplate = tmpl;
        m->txtCountDone = label;
        m->numberOfShuffles = std::move(stages);
        for (float x : xs) m->positions.push_back({x, -1, 0});
        m->actionCompleted.AddListener([this] { ++wins; });
        engine::Runtime::EndBatch();
        harness->Step();
        manager = CupManager::instance;
        ASSERT_NE(manager, nullptr);
        text = label;
    }
    void Load(const char* scene) {
        ASSERT_TRUE(harness->LoadScene(scene));
        harness->Step();
        manager = CupManager::instance;
        ASSERT_NE(manager, nullptr);
        text = manager->txtCountDone;
        manager->actionCompleted.AddListener([this] { ++wins; });
    }

    bool Accepting() const {
        return manager->isIntroDone && !manager->isShuffling && !manager->isChecking &&
               manager->selectedCupIndex == -1;
    }
    // Steps until the cups rest and wait for a guess.
    void UntilAccepting(int maxFrames = 60 * 30) {
        for (int f = 0; f < maxFrames && !Accepting(); ++f) harness->Step();
        ASSERT_TRUE(Accepting()) << "the cups never came to rest for a guess";
    }
    Vec3 Pos(int i) const { return manager->cups[i]->transform()->position(); }
    int CupAt(Vec3 p) const {
        for (size_t i = 0; i < manager->cups.size(); ++i)
            if (engine::Vec3::Distance(Pos(static_cast<int>(i)), p) < 0.01f) return static_cast<int>(i);
        return -1;
    }
    bool ToyShown(int i) const { return manager->cups[i]->transform()->GetChild(0)->gameObject()->activeSelf(); }

    CupManager* manager = nullptr;
    engine::Text* text = nullptr;
    int wins = 0;
};

TEST_F(CupShuffleTest, OpeningShowLiftsTheRightCupThenShufflesAndWaits) {
    MakeGame({-2, 0, 2}, {3});
    ASSERT_EQ(manager->cups.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager->cups[i]->transform()->GetSiblingIndex(), i);
    EXPECT_EQ(manager->cups[0]->transform()->parent()->gameObject()->name, "CupParent");
    EXPECT_EQ(text->text, "0/1");
    const int right = manager->correctCupIndex;
    EXPECT_TRUE(manager->Cup(right)->isRevealed);
    EXPECT_TRUE(manager->isIntroDone);
    harness->StepSeconds(0.6f);
    EXPECT_NEAR(Pos(right).y, -1 + CupInteraction::revealHeight, 1e-4f);
    EXPECT_TRUE(ToyShown(right));
    // Taps during the show are refused.
    Tap(Pos((right + 1) % 3));
    EXPECT_EQ(manager->selectedCupIndex, right);
    UntilAccepting();
    // After the swaps every cup rests on one of the spots, each spot taken once, and all are down.
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
        xs.push_back(Pos(i).x);
        EXPECT_NEAR(Pos(i).y, -1, 1e-4f);
        EXPECT_NEAR(Pos(i).z, 0, 1e-4f);
        EXPECT_FALSE(manager->Cup(i)->isRevealed);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], -2, 1e-4f);
    EXPECT_NEAR(xs[1], 0, 1e-4f);
    EXPECT_NEAR(xs[2], 2, 1e-4f);
}

TEST_F(CupShuffleTest, WithTwoCupsEverySwapExchangesThePair) {
    MakeGame({-1.5f, 1.5f}, {6});
    for (int f = 0; f < 60 * 10 && !manager->isShuffling; ++f) harness->Step();
    ASSERT_TRUE(manager->isShuffling);
    int swaps = 0;
    float lastX = Pos(0).x;
    for (int f = 0; f < 60 * 10 && manager->isShuffling; ++f) {
        harness->Step();
        // Mid-swap the two cups mirror each other about the middle; at every rest they trade places.
        EXPECT_NEAR(Pos(0).x, -Pos(1).x, 1e-3f);
        if (std::fabs(Pos(0).x) > 1.4999f && (Pos(0).x > 0) != (lastX > 0)) ++swaps, lastX = Pos(0).x;
    }
    EXPECT_EQ(swaps, 6);
    EXPECT_NEAR(Pos(0).x, -1.5f, 1e-4f);  // an even number of swaps brings cup 0 home
}

TEST_F(CupShuffleTest, WrongGuessKeepsTheStageAndShowsTheToyAgain) {
    MakeGame({-2, 0, 2}, {3, 5});
    UntilAccepting();
    const int right = manager->correctCupIndex;
    const int wrong = (right + 1) % 3;
    Tap(Pos(wrong));
    EXPECT_EQ(manager->selectedCupIndex, wrong);
    EXPECT_FALSE(manager->isIntroDone);
    // A second tap while a cup is up is refused.
    Tap(Pos(right));
    EXPECT_EQ(manager->selectedCupIndex, wrong);
    EXPECT_FALSE(manager->Cup(right)->isRevealed);
    // The tapped cup rises empty and comes back down, then the right one shows the toy.
    float highest = -10;
    for (int f = 0; f < 120 && !manager->Cup(right)->isRevealed; ++f) {
        highest = std::max(highest, Pos(wrong).y);
        EXPECT_FALSE(ToyShown(wrong));
        harness->Step();
    }
    EXPECT_GT(highest, -1 + 1.0f);
    EXPECT_TRUE(manager->Cup(right)->isRevealed);
    EXPECT_EQ(manager->countShufflesIndex, 0);
    EXPECT_EQ(text->text, "0/2");
    UntilAccepting();
    EXPECT_EQ(manager->countShufflesIndex, 0);
    EXPECT_EQ(wins, 0);
}

TEST_F(CupShuffleTest, TwoRightGuessesWinOnceAndTheToyStaysShown) {
    MakeGame({-2, 0, 2}, {3, 5});
    UntilAccepting();
    ClearRecords();
    Tap(Pos(manager->correctCupIndex));
    EXPECT_EQ(Sounds("sfx_gameplay_click"), 1);
    EXPECT_EQ(text->text, "1/2");
    EXPECT_FALSE(manager->isCompleted);
    UntilAccepting();
    Tap(Pos(manager->correctCupIndex));
    EXPECT_EQ(text->text, "2/2");
    EXPECT_TRUE(manager->isCompleted);
    EXPECT_EQ(wins, 1);
    harness->StepSeconds(4);
    EXPECT_TRUE(ToyShown(manager->correctCupIndex));
    // Nothing is accepted after the win.
    for (int i = 0; i < 3; ++i) {
        Tap(Pos(i));
        EXPECT_FALSE(manager->Cup(i)->CanInteract());
    }
    EXPECT_EQ(wins, 1);
}

TEST_F(CupShuffleTest, TapsWaitForThePlayGate) {
    MakeGame({-2, 0, 2}, {2});
    UntilAccepting();
    session->IsCanPlay = false;
    Tap(Pos(manager->correctCupIndex));
    EXPECT_EQ(manager->selectedCupIndex, -1);
    session->IsCanPlay = true;
    Tap(Pos(manager->correctCupIndex));
    EXPECT_TRUE(manager->isCompleted);
}

TEST_F(CupShuffleTest, BotFollowsTheToyAndWinsEveryShippedLevel) {
    for (const char* name : {"Level_41", "Level_42"}) {
        SCOPED_TRACE(name);
        wins = 0;
        Load(name);
        CupShuffleBot bot;
        ASSERT_TRUE(bot.Recognises());
        bot.Begin();
        BotContext ctx;
        bool shotStart = false, shotSwap = false;
        int wrongGuesses = 0;  // only a wrong guess turns isIntroDone off
        bool introDone = manager->isIntroDone;
        const float start = engine::Time::time;
        for (int frame = 0; frame < 60 * 300 && !manager->isCompleted; ++frame) {
            ctx.time = engine::Time::time - start;
            ctx.frame = frame;
            ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
            ctx.Pump();
            harness->Step();
            if (!shotStart && ToyShown(manager->correctCupIndex) && ctx.time > 0.5f)
                Shot(std::string(name) + "_start"), shotStart = true;
            if (!shotSwap && manager->isShuffling && frame % 7 == 3) Shot(std::string(name) + "_swap"), shotSwap = true;
            if (introDone && !manager->isIntroDone) ++wrongGuesses;
            introDone = manager->isIntroDone;
        }
        EXPECT_TRUE(manager->isCompleted);
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(manager->countShufflesIndex, manager->StageCount());
        EXPECT_EQ(text->text, std::to_string(manager->StageCount()) + "/" + std::to_string(manager->StageCount()));
        EXPECT_EQ(wrongGuesses, 0);
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

}  // namespace

namespace {

// The special cup level played inside the real interface: the countdown runs while the cups are shuffled, and the
// last right guess stops it, so time can never run out on a won level.
class CupShuffleSpecialTest : public CupShuffleTest {};

TEST_F(CupShuffleSpecialTest, WinningTheSpecialLevelStopsTheCountdown) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    int special = 0;
    for (int i = 0; i < session->LevelCount(); ++i)
        if (session->gameData->LevelDatas[i].levelName == "Level_42") special = i + 1;
    ASSERT_GT(special, 0) << "Level_42 is not in the catalogue";
    ASSERT_TRUE(session->IsSpecialLevel(special - 1));
    UserData::SelectedLevel(special);
    UIController::instance->ShowPopupInGame();
    Load(session->GetCurrentLevel().c_str());
    ASSERT_TRUE(LevelTimer::instance);
    ASSERT_TRUE(LevelTimer::instance->gameObject()->activeInHierarchy());

    CupShuffleBot bot;
    PlayBotUntil(bot, [this] { return manager->isCompleted; }, 60 * 120);
    ASSERT_TRUE(manager->isCompleted);
    ExpectCountdownStoppedByTheWin();
    EXPECT_EQ(UserData::SelectedLevel(), special + 1);
}

}  // namespace
