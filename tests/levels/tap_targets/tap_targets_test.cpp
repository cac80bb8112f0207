// Tap targets with pointer events: rabbits popping out of holes (the hittable window, teasing appearances, the
// hammer on the right hole, holes retired as rabbits fall, sound off), crawling insects (turning, stopping, one
// win), and the bot winning every shipped level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../common/level_test_env.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "levels/tap_targets/bugs_hit.h"
#include "levels/tap_targets/smash_rabbit.h"
#include "levels/tap_targets/tap_targets_bot.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"

using engine::Vec3;

namespace {

constexpr const char* kArt = "art/levels/tap_targets/";

class TapTargetsTest : public leveltest::LevelTest {
protected:
    // `rabbits` rabbits and one hole per x position on a row, with the real rabbit and hammer skeletons.
    void MakeMoles(int rabbits, std::vector<float> holeXs, bool autoStart = false) {
        engine::Runtime::BeginBatch();
        auto* c = engine::SceneObject::Create("Controller")->AddComponent<SmashRabbitController>();
        auto* hammer = engine::SceneObject::Create("Hammer")->AddComponent<engine::SkeletonAnimation>();
        hammer->skeletonDataAsset = std::string(kArt) + "hammer.json";
        c->skeletonAnimationHammer = hammer;
        for (float x : holeXs) {
            auto* h = MakePoint("Hole", {x, 0, 0})->AddComponent<RabbitHole>();
            h->SortOrder = 10;
            c->ListHolePos.push_back(h);
        }
        for (int i = 0; i < rabbits; ++i) {
            auto* o = engine::SceneObject::Create("Rabbit");
            o->transform()->SetPosition({0, -20, 0});
            o->AddComponent<engine::SkeletonAnimation>()->skeletonDataAsset = std::string(kArt) + "rabbit.json";
            auto* box = o->AddComponent<engine::BoxCollider2D>();
            box->size = {1.3f, 1.9f};
            box->offset = {0, 1.0f};
            auto* r = o->AddComponent<SmashRabbit>();
            r->actionUp.AddListener([this] { ++ups; });
            r->actionDown.AddListener([this] { ++downs; });
            r->actionSmash.AddListener([this] { ++smashes; });
            c->ListRabbits.push_back(r);
        }
        c->actionCompleted.AddListener([this] { ++wins; });
        engine::Runtime::EndBatch();
        harness->Step();
        moles = SmashRabbitController::instance;
        ASSERT_EQ(moles, c);
        if (!autoStart) moles->CancelInvoke("StartGame");
    }
    // Puts rabbit r in hole h the way StartGame does, with the chosen appearance.
    void PopUp(int r, int h, bool joke) {
        SmashRabbit* rabbit = moles->ListRabbits[r].get();
        rabbit->indexHole = h;
        rabbit->SortOder(moles->ListHolePos[h]->SortOrder);
        const Vec3 p = moles->ListHolePos[h]->transform()->position();
        rabbit->transform()->SetPosition({p.x, p.y - SmashRabbitController::kRabbitDrop, 0});
        joke ? rabbit->PlayJoke() : rabbit->PlayNormal();
    }
    void TapRabbit(int r) { Tap(TapTargetsBot::RabbitAim(moles->ListRabbits[r]->transform()->position())); }
    std::string Anim(int r) const {
        auto* e = moles->ListRabbits[r]->spineAnimationState->GetCurrent(0);
        return e ? e->AnimationName() : "";
    }
    Vec3 HammerPos() const { return moles->skeletonAnimationHammer->transform()->position(); }

    SmashRabbitController* moles = nullptr;
    int wins = 0, ups = 0, downs = 0, smashes = 0;
};

TEST_F(TapTargetsTest, ThreeRabbitsInFiveHolesLeaveTwoHolesAndWinOnTheThirdHit) {
    MakeMoles(3, {-4, -2, 0, 2, 4}, true);
    int hits = 0;
    for (int f = 0; f < 60 * 60 && hits < 3; ++f) {
        harness->Step();
        for (int r = 0; r < 3; ++r) {
            SmashRabbit* rabbit = moles->ListRabbits[r].get();
            if (rabbit->isCompleted || !rabbit->isAvailable) continue;
            EXPECT_EQ(wins, 0);
            TapRabbit(r);
            ASSERT_TRUE(rabbit->isCompleted) << "a rabbit that is up takes the tap";
            ++hits;
        }
    }
    ASSERT_EQ(hits, 3);
    EXPECT_TRUE(moles->isCompleted);
    EXPECT_EQ(moles->count, 3);
    EXPECT_EQ(wins, 1);
    harness->StepSeconds(1.0f);  // the last blow lands and takes its hole
    EXPECT_EQ(moles->ListHolePos.size(), 2u);
    EXPECT_FALSE(moles->skeletonAnimationHammer->gameObject()->activeSelf()) << "the hammer hides after the blow";
    harness->StepSeconds(4.0f);
    EXPECT_EQ(wins, 1) << "one result only";
}

TEST_F(TapTargetsTest, RabbitIsHittableFromItsRiseUntilItsFallBeginsAndTeasingCountsTheSame) {
    MakeMoles(2, {-2, 2});
    for (bool joke : {false, true}) {
        SCOPED_TRACE(joke ? "teasing" : "normal");
        PopUp(0, 0, joke);
        EXPECT_TRUE(moles->ListRabbits[0]->isAvailable) << "hittable from the first frame of its rise";
        const std::string down = joke ? "joke_down" : "down";
        int framesUp = 0;
        while (Anim(0) != down && framesUp < 600) {
            EXPECT_TRUE(moles->ListRabbits[0]->isAvailable) << Anim(0);
            harness->Step();
            ++framesUp;
        }
        ASSERT_EQ(Anim(0), down);
        EXPECT_FALSE(moles->ListRabbits[0]->isAvailable);
        TapRabbit(0);
        EXPECT_FALSE(moles->ListRabbits[0]->isCompleted) << "a rabbit going down cannot be hit";
        harness->StepSeconds(0.6f);
    }
    // A teasing appearance is hit like a normal one, and counts.
    PopUp(1, 1, true);
    harness->StepSeconds(0.1f);
    TapRabbit(1);
    EXPECT_TRUE(moles->ListRabbits[1]->isCompleted);
    EXPECT_EQ(moles->count, 1);
    EXPECT_EQ(Anim(1), "death");
}

TEST_F(TapTargetsTest, TwoRabbitsUpAtOnceKeepTheirHolesAndTheHammerFindsEach) {
    MakeMoles(3, {-4, -2, 0, 2, 4});
    RabbitHole* first = moles->ListHolePos[1].get();
    RabbitHole* second = moles->ListHolePos[3].get();
    PopUp(0, 1, false);
    PopUp(1, 3, true);
    harness->StepSeconds(0.1f);
    TapRabbit(0);
    EXPECT_NEAR(HammerPos().x, -2, 1e-4f);
    harness->StepSeconds(0.1f);
    // The second blow starts before the first has landed; both holes must still go.
    TapRabbit(1);
    EXPECT_NEAR(HammerPos().x, 2, 1e-4f);
    harness->StepSeconds(1.0f);
    ASSERT_EQ(moles->ListHolePos.size(), 3u);
    for (auto& h : moles->ListHolePos) EXPECT_TRUE(h.get() != first && h.get() != second);
    // The third rabbit keeps the hole it was given while the others were retired around it.
    PopUp(2, 2, false);
    RabbitHole* third = moles->ListHolePos[2].get();
    moles->RemoveHoleUIndex(0);
    EXPECT_EQ(moles->Hole(moles->ListRabbits[2]->indexHole), third);
    harness->StepSeconds(0.1f);
    TapRabbit(2);
    EXPECT_NEAR(HammerPos().x, third->transform()->position().x, 1e-4f);
    EXPECT_EQ(wins, 1);
}

TEST_F(TapTargetsTest, TheLastHoleStaysWhileARabbitIsLeft) {
    MakeMoles(2, {0}, true);
    int hits = 0;
    for (int f = 0; f < 60 * 60 && hits < 2; ++f) {
        harness->Step();
        for (int r = 0; r < 2; ++r)
            if (!moles->ListRabbits[r]->isCompleted && moles->ListRabbits[r]->isAvailable) {
                TapRabbit(r);
                ++hits;
                harness->StepSeconds(1.0f);
                EXPECT_EQ(moles->ListHolePos.size(), hits < 2 ? 1u : 0u);
            }
    }
    EXPECT_EQ(hits, 2) << "the second rabbit came up again after the first was hit";
    EXPECT_EQ(wins, 1);
}

TEST_F(TapTargetsTest, WithSoundOffRabbitsStillComeAndGoSilently) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "sound on" : "sound off");
        if (!on) Start();  // a fresh game for the second round
        UserData::soundOn(on);
        ups = downs = smashes = 0;
        MakeMoles(1, {0});
        PopUp(0, 0, false);
        harness->StepSeconds(3.0f);
        EXPECT_EQ(Anim(0), "down");
        EXPECT_FALSE(moles->ListRabbits[0]->isAvailable);
        PopUp(0, 0, true);  // a teasing appearance never makes a sound
        harness->StepSeconds(0.1f);
        TapRabbit(0);
        EXPECT_TRUE(moles->ListRabbits[0]->isCompleted);
        EXPECT_EQ(ups, on ? 1 : 0);
        EXPECT_EQ(downs, on ? 1 : 0);
        EXPECT_EQ(smashes, on ? 1 : 0);
    }
    UserData::soundOn(true);
}

TEST_F(TapTargetsTest, InsectsTurnToTheirWaypointStopWhenTappedAndWinOnce) {
    engine::Runtime::BeginBatch();
    auto* c = engine::SceneObject::Create("Bugs")->AddComponent<LevelBugsController>();
    std::vector<BugsHit*> bugs;
    for (int i = 0; i < 2; ++i) {
        auto* o = engine::SceneObject::Create("Bug");
        o->transform()->SetPosition({-2, i * 4.0f, 0});
        o->AddComponent<engine::SkeletonAnimation>()->skeletonDataAsset = std::string(kArt) + "ladybug.json";
        o->AddComponent<engine::CircleCollider2D>()->radius = 0.6f;
        auto* b = o->AddComponent<BugsHit>();
        b->duration = 2;
        b->Path = {MakePoint("A", {2, i * 4.0f, 0}), nullptr, MakePoint("B", {2, i * 4.0f - 3, 0})};
        c->ListBugs.push_back(b);
        bugs.push_back(b);
    }
    c->actionCompleted.AddListener([&] { ++wins; });
    engine::Runtime::EndBatch();
    ClearRecords();
    harness->Step();
    ASSERT_EQ(bugs[0]->Waypoints().size(), 2u) << "empty waypoints are skipped";
    // Heading right: the head (up axis) points along +x.
    EXPECT_NEAR(bugs[0]->transform()->eulerAngles().z, 270, 1.0f);
    harness->StepSeconds(2.1f);  // past the first waypoint, turning down
    EXPECT_EQ(bugs[0]->CurrentWaypoint(), 1);
    EXPECT_NEAR(bugs[0]->transform()->eulerAngles().z, 180, 1.0f);
    EXPECT_LT(bugs[0]->transform()->position().y, 0);
    const Vec3 at = bugs[0]->transform()->position();
    Tap(at);
    ASSERT_TRUE(bugs[0]->isCompleted);
    harness->StepSeconds(1.0f);
    EXPECT_NEAR(Vec3::Distance(bugs[0]->transform()->position(), at), 0, 1e-4f) << "a tapped insect stops";
    Tap(at);
    EXPECT_EQ(c->countTarget, 1) << "a stopped insect takes no more taps";
    EXPECT_EQ(wins, 0);
    Tap(bugs[1]->transform()->position());
    EXPECT_TRUE(c->isCompleted);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(c->countTarget, 2);
    c->ShowWin();
    harness->StepSeconds(0.3f);
    EXPECT_EQ(Sounds("sfx_win"), 1);
}

TEST_F(TapTargetsTest, TheBotWinsEveryTapTargetLevel) {
    for (const char* name : {"Level_131", "Level_132"}) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->Step();
        TapTargetsBot bot;
        ASSERT_TRUE(bot.Recognises()) << name;
        auto done = [] {
            return (SmashRabbitController::instance && SmashRabbitController::instance->isCompleted) ||
                   (LevelBugsController::instance && LevelBugsController::instance->isCompleted);
        };
        if (SmashRabbitController* c = SmashRabbitController::instance) {
            // A look at the first rabbit up, before the bot plays.
            auto up = [c] {
                for (auto& r : c->ListRabbits)
                    if (r->isAvailable) return true;
                return false;
            };
            for (int f = 0; f < 60 * 3 && !up(); ++f) harness->Step();
            ASSERT_TRUE(up()) << "a rabbit pops up within the first seconds";
            harness->StepSeconds(0.35f);
            Shot(std::string(name) + "_start");
        } else {
            Shot(std::string(name) + "_start");
        }
        const float start = engine::Time::time;
        bot.Begin();
        BotContext ctx;
        bool midShot = false;
        for (int frame = 0; frame < 60 * 90 && !done(); ++frame) {
            ctx.time = engine::Time::time - start;
            ASSERT_TRUE(bot.Step(ctx)) << name << ": " << ctx.reason;
            ctx.Pump();
            harness->Step();
            const int progress = SmashRabbitController::instance ? SmashRabbitController::instance->count
                                                                 : LevelBugsController::instance->countTarget;
            if (!midShot && progress >= 1) {
                harness->StepSeconds(0.15f);
                midShot = true;
                Shot(std::string(name) + "_mid");
            }
        }
        ASSERT_TRUE(done()) << name;
        harness->StepSeconds(2.0f);
        ASSERT_TRUE(LevelLoader::instance);
        EXPECT_TRUE(LevelLoader::instance->resultRequested()) << name << ": the win reaches the level loader";
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

}  // namespace

namespace {

// Each level played as a special level inside the real interface: the win stops the countdown and still reaches
// the result, so time cannot run out on a won level.
class TapTargetsSpecialTest : public leveltest::LevelTest {};

TEST_F(TapTargetsSpecialTest, WinningASpecialLevelStopsTheCountdown) {
    for (const char* name : {"Level_131", "Level_132"}) {
        SCOPED_TRACE(name);
        Start();
        ASSERT_TRUE(harness->LoadScene("Splash"));
        ASSERT_TRUE(UIController::instance);
        // Marked special the way a remote catalogue may mark an entry.
        ZetToolKit::LevelData entry;
        entry.levelName = name;
        entry.isSpecialLevel = true;
        session->gameData->LevelDatas.push_back(entry);
        const int number = session->LevelCount();
        ASSERT_TRUE(session->IsSpecialLevel(number - 1));
        UserData::SelectedLevel(number);
        UIController::instance->ShowPopupInGame();
        ASSERT_TRUE(harness->LoadScene(session->GetCurrentLevel().c_str()));
        harness->StepSeconds(1.0f);
        ASSERT_TRUE(LevelTimer::instance);
        auto done = [] {
            return (SmashRabbitController::instance && SmashRabbitController::instance->isCompleted) ||
                   (LevelBugsController::instance && LevelBugsController::instance->isCompleted);
        };
        TapTargetsBot bot;
        PlayBotUntil(bot, done, 60 * 25);
        ASSERT_TRUE(done());
        ExpectCountdownStoppedByTheWin();
    }
}

}  // namespace
