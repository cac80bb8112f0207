// Rotate-to-match behaviours with pointer events: the neighbour and target comparisons, turning by circling a
// finger (and not turning when the press began elsewhere), the limit, static pieces, one win per level, the special
// level's countdown, the tap-turned picture, the antenna's states, and the bot winning every shipped level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/level_test_env.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "levels/rotate/anten_checker.h"
#include "levels/rotate/floor_rotate.h"
#include "levels/rotate/rotate_bot.h"
#include "levels/rotate/rotate_sort.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265f;

// The raw pointers are filled by MakeGame and stay valid while the built objects live. A test that
// builds twice must empty the list and destroy the old controller and pieces itself, as the
// completion table does.
class RotateTest : public leveltest::LevelTest {
protected:
    // Pieces of size 1.6 on a row at the given angles; the controller counts its wins.
    void MakeGame(const std::vector<float>& angles, float tolerance, bool target = false, float targetAngle = 0) {
        // Creation and setup sit inside one batch, and the first Step comes after it, so the
        // controller's first frame already finds its tolerance, its listener and the full list of
        // pieces.
        engine::Runtime::BeginBatch();
        auto* c = engine::SceneObject::Create("Rotate")->AddComponent<RotateSortController>();
        c->minDeltaRotate = tolerance;
        c->enableTargetRotate = target;
        c->targetRotate = targetAngle;
        c->actioncompleted.AddListener([this] { ++wins; });
        for (size_t i = 0; i < angles.size(); ++i) {
            // Centres are 2 apart and pieces 1.6 wide, which leaves a gap of 0.4: piece 0 stands
            // at x = -2, piece 1 at 0, piece 2 at 2. A finger circling one piece therefore stays
            // off its neighbour.
            auto* o = MakeBox("Piece" + std::to_string(i), {-2.0f + 2.0f * static_cast<float>(i), 0, 0}, 1.6f);
            o->transform()->SetEulerAngles({0, 0, angles[i]});
            pieces.push_back(o->AddComponent<RotateSortObject>());
            c->rotateSortObjects.push_back(pieces.back());
        }
        engine::Runtime::EndBatch();
        harness->Step();
        controller = RotateSortController::instance.get();
        ASSERT_NE(controller, nullptr);
    }
    // Angles run counter-clockwise from the x axis, so 90 gives the point straight above the
    // centre. The default radius of 0.6 is less than half a piece (0.8), which keeps the finger on
    // the piece for the whole circle.
    static Vec3 OnCircle(Vec3 centre, float deg, float r = 0.6f) {
        return centre + Vec3{r * std::cos(deg * kPi / 180), r * std::sin(deg * kPi / 180), 0};
    }
    // Presses at `fromDeg` around the piece's centre, circles to `toDeg` in 10 degree steps, releases.
    void Circle(RotateSortObject* p, float fromDeg, float toDeg) {
        const Vec3 c = p->transform()->position();
        Down(OnCircle(c, fromDeg));
        // Rounding up keeps a step at 10 degrees or less: 60 degrees take 6 moves, 65 take 7 of
        // about 9.3. The direction comes from the interpolation below, so a smaller `toDeg`
        // circles clockwise. Equal angles give a press and a release with no move.
        const int steps = static_cast<int>(std::ceil(std::fabs(toDeg - fromDeg) / 10.0f));
        for (int i = 1; i <= steps; ++i) Move(OnCircle(c, fromDeg + (toDeg - fromDeg) * i / steps));
        Up(OnCircle(c, toDeg));
    }
    // Maps a reading from 0 to 360 onto -180 to 180, so 315 becomes -45 and can be compared with a
    // negative limit. 180 itself stays 180.
    static float Signed(float a) { return a > 180 ? a - 360 : a; }

    RotateSortController* controller = nullptr;
    std::vector<RotateSortObject*> pieces;
    int wins = 0;
};

TEST_F(RotateTest, NeighbourPairsAndTargetAngleDecideCompletion) {
    struct Case {
        std::vector<float> angles;
        bool target;
        float targetAngle;
        bool complete;
        const char* what;
    };
    // The tolerance is 0.1 throughout. In the first row the neighbour gaps are 0.05 and 0.07, so
    // the chain passes. In the third the raw gap is 359.9, although the pieces look 0.1 apart.
    // With a target of -90, a piece at 270 matches after taking off 360, while one at 90 is 180
    // away.
    const Case cases[] = {
        {{90, 90.05f, 90.12f}, false, 0, true, "each neighbour pair passes though the outer pieces differ by 0.12"},
        {{90, 90.3f}, false, 0, false, "a pair beyond the tolerance"},
        {{359.95f, 0.05f}, false, 0, false, "raw angles across 0 count as different"},
        {{123}, false, 0, true, "a single piece"},
        {{270, 270.05f}, true, -90, true, "270 counts as -90"},
        {{270, 90}, true, -90, false, "one piece off the target"},
    };
    for (const Case& k : cases) {
        pieces.clear();
        MakeGame(k.angles, 0.1f, k.target, k.targetAngle);
        EXPECT_EQ(controller->IsRotateCompleted(), k.complete) << k.what;
        // The controller is reached through a shared instance, so the old one has to be gone
        // before the next case builds its own. The pointers left in `pieces` are dead after this
        // and are dropped at the top of the loop.
        for (auto* p : pieces) engine::SceneObject::DestroyImmediate(p->gameObject());
        engine::SceneObject::DestroyImmediate(controller->gameObject());
        harness->Step();
    }
}

TEST_F(RotateTest, CirclingTheFingerTurnsThePieceAndAPressFromElsewhereDoesNot) {
    MakeGame({0, 40}, 3.0f);
    RotateSortObject* p = pieces[0];
    // At 60 frames a second the lag is 10/60, about 0.17 degrees, so the piece should read close
    // to 59.83. It ends some 20 degrees from its neighbour at 40, well outside the tolerance of 3.
    Circle(p, 0, 60);
    // The held turn trails the finger by 10 degrees a second of frame time.
    EXPECT_NEAR(p->EulerAngles(), 60 - 10 * engine::Time::deltaTime, 0.5f);
    EXPECT_EQ(Sounds("sfx_gameplay_click"), 1);

    // A press on empty table that slides onto a piece leaves it alone.
    const float before = pieces[1]->EulerAngles();
    const Vec3 c1 = pieces[1]->transform()->position();
    // 2.5 above the centre is well beyond the half size of 0.8, so this press lands on no piece.
    // The moves that follow sweep 60 degrees across the piece, enough to show clearly if the drag
    // were taken up.
    Down(c1 + Vec3{0, 2.5f, 0});
    Move(OnCircle(c1, 90));
    Move(OnCircle(c1, 150));
    Up(OnCircle(c1, 150));
    EXPECT_NEAR(pieces[1]->EulerAngles(), before, 1e-3f);

    // A finger that slides off the piece stops turning it, even when it circles on outside.
    const Vec3 c0 = p->transform()->position();
    const float start = p->EulerAngles();
    // Moving straight out along 90 degrees changes no angle. The later swing from 90 to 60 at
    // radius 4 is thus the one move that could turn the piece, and by then the finger is off it.
    Down(OnCircle(c0, 90));
    Move(OnCircle(c0, 90, 4.0f));
    Move(OnCircle(c0, 60, 4.0f));
    Up(OnCircle(c0, 60, 4.0f));
    EXPECT_NEAR(Signed(p->EulerAngles()), Signed(start), 0.5f);
}

TEST_F(RotateTest, LimitedPieceStopsAtItsLimitAndStaticPieceNeverTurns) {
    MakeGame({0, 20}, 1.0f);
    pieces[0]->enableLimit = true;
    pieces[0]->maxRotate = 45;
    Circle(pieces[0], 0, 120);
    EXPECT_NEAR(Signed(pieces[0]->EulerAngles()), 45, 1e-3f);
    // Turns add to the angle the piece already has. From 45, a turn of -120 would reach -75, so
    // the limit has to hold on the negative side as well.
    Circle(pieces[0], 0, -120);
    EXPECT_NEAR(Signed(pieces[0]->EulerAngles()), -45, 1e-3f);

    pieces[1]->isStatic = true;
    Circle(pieces[1], 0, 90);
    EXPECT_NEAR(pieces[1]->EulerAngles(), 20, 1e-3f);
    // ... but it is still compared: turning the first piece onto it wins.
    Circle(pieces[0], 0, 65);
    // The first piece stood at -45, so circling 65 degrees brings it to about 20, the static
    // piece's angle. The small lag behind the finger fits within the tolerance of 1.
    harness->StepSeconds(0.1f);
    EXPECT_EQ(wins, 1);
    EXPECT_TRUE(controller->IsCompleted);
}

TEST_F(RotateTest, TheLevelCompletesOnceAndPiecesStopTurning) {
    MakeGame({30, 0}, 3.0f);
    // A turn that ends on the goal is checked 0.2 s into the turn and again at the release; one win only.
    const Vec3 c = pieces[1]->transform()->position();
    Down(OnCircle(c, 0));
    for (int a = 10; a <= 30; a += 10) Move(OnCircle(c, static_cast<float>(a)));
    // Holding the finger at 30 lets the lagging piece catch up and carries the press past the 0.2
    // s check. The win is counted before the release, which shows that the check during the turn
    // found it.
    for (int i = 0; i < 20; ++i) Move(OnCircle(c, 30));
    EXPECT_EQ(wins, 1) << "the check during the turn finds the pieces matched";
    Up(OnCircle(c, 30));
    harness->StepSeconds(0.5f);
    EXPECT_EQ(wins, 1);
    const float done = pieces[1]->EulerAngles();
    // The finger would take the piece 90 degrees away from the match, so an unchanged angle shows
    // that completion blocks further turning.
    Circle(pieces[1], 0, 90);
    harness->StepSeconds(0.5f);
    EXPECT_NEAR(pieces[1]->EulerAngles(), done, 1e-3f) << "completion is final";
    EXPECT_EQ(wins, 1);
}

TEST_F(RotateTest, ClosedPlayGateKeepsPiecesStill) {
    MakeGame({0, 50}, 1.0f);
    session->IsCanPlay = false;
    // With the gate open, this turn would bring the piece to its neighbour's 50 degrees and win.
    // No movement and no win together show that the gate stops the input itself.
    Circle(pieces[0], 0, 50);
    harness->StepSeconds(0.2f);
    EXPECT_NEAR(pieces[0]->EulerAngles(), 0, 1e-3f);
    EXPECT_EQ(wins, 0);
}

TEST_F(RotateTest, AntennaShowsFarCloseAndMatched) {
    MakeGame({10, 10}, 1.0f);
    auto* checker = engine::SceneObject::Create("Tv")->AddComponent<AntenChecker>();
    checker->AnimIdle = "idle";
    checker->AnimIdleAction = "noise";
    checker->AnimIdleWin = "picture";
    checker->anten = pieces[0]->gameObject();
    checker->antenStatic = pieces[1]->gameObject();
    // The fixed antenna stands at 10, so the rows lie 0.5, 2.5, 4.5 and 2 degrees away. The last
    // row comes from below and follows the far state, showing that the distance counts on both
    // sides and that the picture can recover from "idle".
    const struct {
        float angle;
        const char* state;
        bool on;
    } cases[] = {{10.5f, "picture", true}, {12.5f, "noise", false}, {14.5f, "idle", false}, {8.0f, "noise", false}};
    for (const auto& k : cases) {
        pieces[0]->transform()->SetEulerAngles({0, 0, k.angle});
        harness->Step();
        EXPECT_EQ(checker->currentState, k.state) << k.angle;
        EXPECT_EQ(checker->isScreenon, k.on) << k.angle;
    }
}

class RotateFloorTest : public leveltest::LevelTest {
protected:
    FloorRotate* MakeFloor(int start, int right, int views) {
        engine::Runtime::BeginBatch();
        auto* o = MakeBox("Floor", {0, 0, 0}, 3.0f);
        auto* f = o->AddComponent<FloorRotate>();
        for (int i = 0; i < views; ++i) {
            engine::ShapeStyle s;
            // Widths of 100, 101, 102 and so on make the views distinguishable, so a test can read
            // from the renderer which one is shown.
            s.width = s.height = 100 + i;
            f->ListFloorSprite.push_back(engine::SpriteAsset::Shape(s));
        }
        // The indices are set inside the batch, before the first Step, so that the start-up repair
        // of impossible values works on them.
        f->startIndex = start;
        f->rightIndex = right;
        f->actionCompleted.AddListener([this] { ++wins; });
        engine::Runtime::EndBatch();
        harness->Step();
        return f;
    }
    int wins = 0;
};

TEST_F(RotateFloorTest, TapsStepThroughTheViewsAndTheRightOneWinsOnce) {
    FloorRotate* f = MakeFloor(0, 2, 4);
    auto* sr = f->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sr->sprite.shape.width, 100);
    Tap({0, 0, 0});
    EXPECT_EQ(f->startIndex, 1);
    EXPECT_EQ(sr->sprite.shape.width, 101);
    EXPECT_EQ(wins, 0);
    Tap({0, 0, 0});
    EXPECT_EQ(wins, 1);
    EXPECT_TRUE(f->isCompleted);
    // A fourth view exists at index 3, so this tap would move on to it if completion did not hold
    // the picture.
    Tap({0, 0, 0});
    EXPECT_EQ(f->startIndex, 2) << "a completed picture keeps its right view";
    EXPECT_EQ(wins, 1);
}

TEST_F(RotateFloorTest, PictureThatCouldNeverReachItsRightViewIsMended) {
    // The right view is past the list, and the start is already past it: taps would never meet it.
    FloorRotate* f = MakeFloor(3, 5, 3);
    // The right index of 5 is pulled back to the last view, 2, and the start index of 3 goes to 0.
    // Two taps, 0 to 1 to 2, then reach the win.
    EXPECT_EQ(f->rightIndex, 2);
    EXPECT_EQ(f->startIndex, 0);
    Tap({0, 0, 0});
    Tap({0, 0, 0});
    EXPECT_EQ(wins, 1);
}

TEST_F(RotateFloorTest, ClosedPlayGateIgnoresTaps) {
    FloorRotate* f = MakeFloor(0, 1, 2);
    session->IsCanPlay = false;
    // The right view is one tap away, so an accepted tap would both change the index and win.
    Tap({0, 0, 0});
    EXPECT_EQ(f->startIndex, 0);
    EXPECT_EQ(wins, 0);
}

// The shipped scenes, played by the bot through pointer events.
class RotateLevelsTest : public leveltest::LevelTest {};

// A level has either a controller, whose flag decides, or tap-turned pictures, which must all be
// complete. Finding neither counts as not done, so an empty scene cannot pass as won.
bool LevelDone() {
    if (RotateSortController::instance) return RotateSortController::instance->IsCompleted;
    auto floors = engine::SceneObject::FindObjectsOfType<FloorRotate>();
    if (floors.empty()) return false;
    for (auto* f : floors)
        if (!f->isCompleted) return false;
    return true;
}

TEST_F(RotateLevelsTest, TheBotWinsEveryRotateLevel) {
    for (const char* name : {"Level_101", "Level_102"}) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->Step();
        RotateBot bot;
        ASSERT_TRUE(bot.Recognises()) << name;
        RegisterLevelBots();
        // The lookup takes no level name, so it has to follow the scene load. The registered bot
        // is just checked for its family; the local one does the playing.
        LevelBot* registered = LevelBots::Find();
        ASSERT_TRUE(registered) << name;
        EXPECT_EQ(registered->Family(), "rotate") << name << ": the autoplay hands this level to the rotate bot";
        // An already solved level would skip the play loop and pass without one move by the bot.
        ASSERT_FALSE(LevelDone()) << name << " starts unsolved";
        Shot(std::string(name) + "_start");
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        bool midShot = false;
        // The limit is 3600 frames, one minute at 60 frames a second. Within a frame the bot acts
        // first, Pump follows, and then the game steps; the context is kept from frame to frame.
        for (int frame = 0; frame < 60 * 60 && !LevelDone(); ++frame) {
            ctx.time = engine::Time::time - start;
            ctx.frame = frame;
            ASSERT_TRUE(bot.Step(ctx)) << name << ": " << ctx.reason;
            ctx.Pump();
            harness->Step();
            if (!midShot && ctx.time > 0.5f) {
                midShot = true;
                Shot(std::string(name) + "_mid");
            }
        }
        ASSERT_TRUE(LevelDone()) << name;
        harness->StepSeconds(0.5f);
        ASSERT_TRUE(LevelLoader::instance);
        EXPECT_TRUE(LevelLoader::instance->resultRequested()) << name << ": the win reaches the level loader";
        Shot(std::string(name) + "_won");
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

// A rotate level played as a special level inside the real interface: the scene's wiring is set aside, the win
// stops the countdown and still brings the win popup.
TEST_F(RotateLevelsTest, WinningASpecialRotateLevelStopsTheCountdownAndShowsTheWin) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    ASSERT_GT(session->LevelCount(), 0);
    // The array counts from 0 and SelectedLevel from 1, so both refer to this entry, and
    // GetCurrentLevel then yields the scene name written here.
    auto& entry = session->gameData->LevelDatas[0];
    entry.levelName = "Level_101";  // as a remote catalogue may list it
    entry.isSpecialLevel = true;
    UserData::SelectedLevel(1);
    UIController::instance->ShowPopupInGame();
    ASSERT_TRUE(harness->LoadScene(session->GetCurrentLevel().c_str()));
    harness->StepSeconds(1.0f);
    ASSERT_TRUE(LevelTimer::instance);
    RotateSortController* c = RotateSortController::instance;
    ASSERT_TRUE(c);
    ASSERT_TRUE(LevelLoader::instance);

    RotateBot bot;
    PlayBotUntil(bot, [c] { return c->IsCompleted; }, 60 * 25);
    ASSERT_TRUE(c->IsCompleted);
    // Played without the interface, the same level does set this flag, as the test above checks.
    // Here the win has to arrive through the popup instead.
    EXPECT_FALSE(LevelLoader::instance->resultRequested()) << "the scene's own win wiring is not used";
    ExpectCountdownStoppedByTheWin();
    EXPECT_FALSE(session->IsCanPlay) << "the win popup closed the play gate";
}

}  // namespace
