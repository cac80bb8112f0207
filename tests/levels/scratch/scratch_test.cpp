// Scratch-and-erase behaviours with pointer events: the surface's brush and meter, the completion threshold in
// both modes, the working sound, the tool after completion, locks and the play gate, the intro, the pose areas,
// the fading night window, the countdown on a special level, and the bot sweeping every shipped level clean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "../common/level_test_env.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/gfx/render_system.h"
#include "engine/gfx/sprite_mask.h"
#include "engine/gfx/texture.h"
#include "levels/common/tag_name.h"
#include "levels/scratch/eraser_helpers.h"
#include "levels/scratch/eraser_object.h"
#include "levels/scratch/scratch_bot.h"
#include "levels/scratch/scratch_card_controller.h"
#include "platform/scratch_card/scratch_card.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Vec3;
using platform::ScratchCard;
using platform::ScratchMode;

namespace {

// MakeGame fills the pointers, and the counters record the eraser's events. The counters are not
// reset by MakeGame, so a test that builds again or measures one phase sets them to zero itself.
class ScratchTest : public leveltest::LevelTest {
protected:
    struct Options {
        ScratchMode mode = ScratchMode::Erase;
        // The share must go past this value, not just meet it: above it when erasing, below it
        // when restoring.
        float threshold = 0.9f;
        int resolution = 10;  // 10 x 10 cells: each cell is exactly 1% of the surface
        bool holdOnUpdate = false;
    };

    // A 4x4 surface at the origin and a tool resting outside it, tip above its centre.
    void MakeGame(Options o) {
        // The parts refer to one another, so they are created and wired in one batch before a
        // frame runs: the meter reads the card, the controller knows both, and the tool and eraser
        // point back to them.
        engine::Runtime::BeginBatch();
        auto* surface = engine::SceneObject::Create("Surface");
        card = surface->AddComponent<ScratchCard>();
        // Centred on the origin, the surface spans -2 to 2 on both axes. With the default 10 cells
        // a side a cell is 0.4 units wide; with 40 it is 0.1.
        card->size = {4, 4};
        card->resolution = o.resolution;
        card->brushRadius = 0.5f;
        auto* cover = surface->AddComponent<engine::SpriteRenderer>();
        engine::ShapeStyle style;
        style.width = style.height = 400;
        cover->sprite = engine::SpriteAsset::Shape(style);
        // The cover is drawn where the card's mask is opaque, so scratching works by making mask
        // cells transparent, not by changing the cover sprite.
        cover->maskInteraction = engine::SpriteMaskInteraction::VisibleInsideMask;
        meter = surface->AddComponent<platform::EraseProgress>();
        meter->card = card;
        controller = engine::SceneObject::Create("Controller")->AddComponent<ScratchCardController>();
        controller->CardManager = card;
        controller->EraseProgress = meter;
        // The mode is given to the controller here and to the eraser below. Both take it from the
        // same option so that they agree on the direction of the work.
        controller->ScratchModel = o.mode;

        auto* toolObj = MakeBox("Tool", {3.5f, -3.5f, 0}, 1.0f);
        tip = MakePoint("Tip", {3.5f, -3.0f, 0});
        // Parenting makes the tip travel with the tool. It sits 0.5 above the tool's centre, so a
        // tool held at y = 1.3 scratches around y = 1.8; the tests choose their finger positions
        // with this offset in mind.
        tip->transform()->SetParent(toolObj->transform());
        auto* center = MakePoint("Center", {3.5f, -3.5f, 0});
        center->transform()->SetParent(toolObj->transform());
        tool = toolObj->AddComponent<ToolEraser>();
        tool->ScratchCard1 = card;
        tool->OriginTool = tip;
        tool->CenterPos = center;
        eraser = toolObj->AddComponent<EraserObject>();
        eraser->scratchMode = o.mode;
        eraser->scratchCardController = controller;
        eraser->ProcessCompleteValue = o.threshold;
        eraser->useEventHoldOnUpdate = o.holdOnUpdate;
        eraser->actionCompleted.AddListener([this] { ++completions; });
        eraser->_eventHolding.AddListener([this] { ++holds; });
        eraser->_eventUnhold.AddListener([this] { ++unholds; });
        engine::Runtime::EndBatch();
        Frames(3);  // the surface sets itself up just after it starts
    }
    Vec3 ToolPos() const { return tool->transform()->position(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) harness->Step();
    }
    // Cells scratched in the first `n` cells, row by row, the rest not.
    void ScratchFirst(int n) {
        // Clearing first makes `n` an absolute count, not an addition to earlier cells. No frame
        // runs between the clear and the painting, so the frame-driven checks do not meet the
        // empty surface, which in restore mode would count as finished.
        card->ClearInstantly();
        // Index i becomes column i % cellsX and row i / cellsX, counted from the bottom: with 10
        // columns, 23 is column 3 of row 2, and 90 cells leave just the top row. Passing the same
        // cell as both corners paints that one cell.
        for (int i = 0; i < n; ++i) card->PaintCells(i % card->cellsX(), i / card->cellsX(), i % card->cellsX(),
                                                     i / card->cellsX(), true);
    }

    ScratchCard* card = nullptr;
    platform::EraseProgress* meter = nullptr;
    ScratchCardController* controller = nullptr;
    ToolEraser* tool = nullptr;
    EraserObject* eraser = nullptr;
    engine::SceneObject* tip = nullptr;
    int completions = 0, holds = 0, unholds = 0;
};

TEST_F(ScratchTest, TheBrushFollowsAFastStrokeWithoutGapsAndTheMeterCountsCells) {
    MakeGame({.resolution = 40});
    EXPECT_FLOAT_EQ(card->ScratchedShare(), 0.0f);
    // One jump from edge to edge in a single frame still scratches a continuous band across.
    card->inputEnabled = true;
    // The drag target is given in screen coordinates, while CellAt and StampAt take world
    // positions, so stroke points are converted first.
    const auto screen = [](Vec3 w) {
        const auto s = engine::Input::WorldToScreen(w);
        return Vec3{s.x, s.y, 0};
    };
    // The two targets lie 3.8 units apart and the brush radius is 0.5, so stamps at the two ends
    // alone would leave most of the row untouched. The card has to fill in the path between them.
    card->SetDragTarget(screen({-1.9f, 0.05f, 0}));
    card->SetDragTarget(screen({1.9f, 0.05f, 0}));
    int x, y;
    ASSERT_TRUE(card->CellAt({0, 0.05f, 0}, x, y));
    // The outermost columns are left out because the stroke starts and ends 0.1 short of the
    // surface's edges. The row tested is the one the stroke's centre runs through.
    for (int cx = 1; cx < card->cellsX() - 1; ++cx) EXPECT_TRUE(card->CellScratched(cx, y)) << "gap at cell " << cx;
    // With 0.1 units to a cell, 15 rows up is 1.5 units away, three times the brush radius.
    EXPECT_FALSE(card->CellScratched(x, y + 15)) << "the band is no wider than the brush";
    harness->Step();
    const float band = card->ScratchedShare();
    // A band 1 unit high on a surface 4 units high covers about a quarter of it. The bounds leave
    // room for the rounded ends and for cells cut by the brush's edge.
    EXPECT_GT(band, 0.15f);
    EXPECT_LT(band, 0.35f);
    EXPECT_FLOAT_EQ(meter->GetProgress(), band);

    // Painting back in restore mode takes exactly those cells away again; fill and clear are all and nothing.
    card->mode = ScratchMode::Restore;
    card->SetDragTarget({0, 0, 0});
    card->SetDragTarget(screen({-1.9f, 0.05f, 0}));
    card->SetDragTarget(screen({1.9f, 0.05f, 0}));
    // A share of exactly 0 requires the restoring stroke to cover each cell the erasing stroke
    // took, so both modes must treat the brush and its path alike.
    EXPECT_FLOAT_EQ(card->ScratchedShare(), 0.0f);
    card->FillInstantly();
    EXPECT_FLOAT_EQ(card->ScratchedShare(), 1.0f);
    card->ClearInstantly();
    EXPECT_FLOAT_EQ(card->ScratchedShare(), 0.0f);

    // Without input the drag target does nothing; a brush texture replaces the round stamp with its own shape.
    card->mode = ScratchMode::Erase;
    card->inputEnabled = false;
    card->SetDragTarget(screen({0, 0, 0}));
    harness->Step();
    EXPECT_FLOAT_EQ(card->ScratchedShare(), 0.0f);
    auto* rs = engine::RenderSystem::Instance();
    ASSERT_NE(rs, nullptr);
    // 4 by 4 pixels of four bytes, all at 255, give a fully opaque texture, so the stamp becomes a
    // full square.
    std::vector<uint8_t> opaque(4 * 4 * 4, 255);
    card->SetBrushTexture(engine::Texture::FromPixels(rs->renderer(), opaque.data(), 4, 4));
    card->StampAt({0, 0, 0});
    // The point lies about 0.64 from the stamp's centre: outside the round brush's radius of 0.5,
    // but inside a square reaching 0.5 to each side.
    ASSERT_TRUE(card->CellAt({0.45f, 0.45f, 0}, x, y));
    EXPECT_TRUE(card->CellScratched(x, y)) << "a square brush reaches the corner a round one misses";
    // The surface must be cleared before the round brush is tried, or the cell would still be
    // scratched from the square one. A null texture brings the round stamp back.
    card->ClearInstantly();
    card->SetBrushTexture(nullptr);
    card->StampAt({0, 0, 0});
    EXPECT_FALSE(card->CellScratched(x, y));
}

TEST_F(ScratchTest, TheMaskShowsTheCoverWhereItIsLeftAndNothingWhenHidden) {
    MakeGame({});
    card->PaintCells(0, 0, 0, 0, true);  // the bottom-left cell
    // The mask texture is read after a frame has passed, so that the painted cell has reached it.
    Frames(1);
    auto* mask = card->GetComponent<engine::SpriteMask>();
    ASSERT_NE(mask, nullptr);
    auto texture = mask->sprite.sprite.texture;
    ASSERT_TRUE(texture);
    // The mask has one texel per cell across, so cell columns can be used directly as texture
    // columns; rows need the flip below.
    ASSERT_EQ(texture->Width(), 10);
    const int bottom = texture->Height() - 1;  // texture rows run top-down
    EXPECT_EQ(texture->AlphaAt(0, bottom), 0);
    EXPECT_EQ(texture->AlphaAt(0, 0), 255);
    // The scratched cell's direct neighbour is still opaque, so the hole is one cell wide and does
    // not bleed sideways.
    EXPECT_EQ(texture->AlphaAt(1, bottom), 255);
    controller->HideSurface(true);
    Frames(1);
    // The texture is fetched again from the mask, so the check holds even if hiding puts another
    // texture in place. Both texels read here belong to cells that were not scratched.
    texture = mask->sprite.sprite.texture;
    EXPECT_EQ(texture->AlphaAt(5, 5), 0);
    EXPECT_EQ(texture->AlphaAt(0, 0), 0);
}

TEST_F(ScratchTest, ABadSizeOrResolutionFallsBackToAWorkingSurface) {
    engine::Runtime::BeginBatch();
    auto* a = engine::SceneObject::Create("NoSize")->AddComponent<ScratchCard>();
    // A zero width and a negative height are both unusable. A full share of 1 after filling also
    // shows that the meter has a real cell count to divide by.
    a->size = {0, -2};
    auto* b = engine::SceneObject::Create("NoCells")->AddComponent<ScratchCard>();
    b->resolution = 0;
    engine::Runtime::EndBatch();
    Frames(1);
    EXPECT_GT(a->cellsX(), 0);
    EXPECT_EQ(b->cellsX(), 128);
    a->FillInstantly();
    EXPECT_FLOAT_EQ(a->ScratchedShare(), 1.0f);
}

TEST_F(ScratchTest, TheThresholdCompletesOnceInEachMode) {
    struct Case {
        ScratchMode mode;
        float threshold;
        int notYet, done;      // scratched cells (of 100) just at and just past the threshold
        float finalShare;      // filled when erasing, cleared when painting back
    };
    // Erasing passes 0.9 going up, so 90 cells are not enough and 91 are. Restoring passes 0.1
    // going down, so 10 cells left are too many and 9 are few enough.
    for (const Case c : {Case{ScratchMode::Erase, 0.9f, 90, 91, 1.0f}, Case{ScratchMode::Restore, 0.1f, 10, 9, 0.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Both modes run in one test body, so the level is started afresh for the second round,
        // and the counter, a fixture member, is put back to zero by hand.
        Start();
        completions = 0;
        MakeGame({.mode = c.mode, .threshold = c.threshold});
        EXPECT_FLOAT_EQ(card->ScratchedShare(), c.mode == ScratchMode::Restore ? 1.0f : 0.0f) << "start state";
        Down(ToolPos());  // the tool is held off the surface, so only the cells set here count
        ScratchFirst(c.notYet);
        Frames(4);
        EXPECT_EQ(completions, 0) << "exactly at the threshold is not done";
        EXPECT_FALSE(eraser->isCompleted);
        ScratchFirst(c.done);
        Frames(4);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(eraser->isCompleted);
        EXPECT_TRUE(tool->isComplete);
        // Completion finishes the remaining cells at once: the last 9 are scratched when erasing,
        // and the last 9 are restored when painting back.
        EXPECT_FLOAT_EQ(card->ScratchedShare(), c.finalShare);
        // Further held frames, the release and the frames after it each give the eraser another
        // chance to report, and the count must still be 1.
        Frames(10);
        Up(ToolPos());
        Frames(4);
        EXPECT_EQ(completions, 1) << "completion is reported once";
    }
}

TEST_F(ScratchTest, LiftingTheToolRightAfterTheDecisiveStrokeStillCompletes) {
    MakeGame({});
    Down(ToolPos());
    ScratchFirst(90);  // all rows but the top one
    Frames(3);
    ASSERT_FALSE(eraser->isCompleted);
    // The tool was grabbed at its centre, so y = 1.3 puts the tip at 1.8, inside the top row's
    // span of 1.6 to 2. The share stands exactly at the threshold of 0.9, so a single new cell
    // decides it.
    Move({0, 1.3f, 0});  // one stroke that puts the tip on the last row
    Up({0, 1.3f, 0});    // and the finger leaves on the very next frame
    Frames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(card->ScratchedShare(), 1.0f);
}

TEST_F(ScratchTest, RubbingACleanSpotStopsTheWorkingSound) {
    MakeGame({.holdOnUpdate = true});
    // Grab the tool and bring its tip onto the surface, then hold still there.
    Down(ToolPos());
    Frames(2);
    // The counter is reset after the grab, so a hold event from picking up the tool is not
    // mistaken for one caused by progress.
    holds = 0;
    const Vec3 from = ToolPos();
    // The finger goes to (0.5, -0.5), which brings the tip to (0.5, 0), well inside the surface.
    // Eight short moves make it a stroke with progress over several frames.
    for (int i = 1; i <= 8; ++i) Move(Vec3::Lerp(from, {0.5f, -0.5f, 0}, i / 8.0f));
    Frames(3);
    unholds = 0;
    EXPECT_EQ(holds, 1) << "real progress starts the working sound, once";
    EXPECT_TRUE(controller->IsScratching());
    harness->StepSeconds(0.8f);
    EXPECT_EQ(unholds, 0) << "the sound runs until a check finds no progress";
    // Progress is checked at intervals, so the sound may outlast the last new cell for a while. No
    // stop is allowed in the first 0.8 s, and at least one must have come after 2.3 s.
    harness->StepSeconds(1.5f);
    EXPECT_GE(unholds, 1) << "held still on a clean spot, the sound stops";
    const int held = holds;
    harness->StepSeconds(1.5f);
    EXPECT_EQ(holds, held) << "and stays off while nothing changes";
    // Rubbing dirt again starts it once more.
    for (int i = 1; i <= 6; ++i) Move(ToolPos() + Vec3{-0.4f, 0, 0});
    // Six moves of 0.4, one cell each, carry the tip from x = 0.5 to about -1.9. That is still on
    // the surface and over cells not yet scratched, so the sound has new progress to answer.
    Frames(3);
    EXPECT_EQ(holds, held + 1);
}

TEST_F(ScratchTest, AfterCompletionTheToolStillMovesButTheBrushStaysBehind) {
    MakeGame({});
    Down(ToolPos());
    ScratchFirst(95);
    Frames(3);
    ASSERT_TRUE(eraser->isCompleted);
    // The target is saved after completion. The moves below bring the tool back over the surface,
    // where a brush still in use would follow and change it.
    const Vec3 target = card->dragTarget;
    const Vec3 before = ToolPos();
    Move(before + Vec3{-2, 2, 0});
    Move(before + Vec3{-3, 3, 0});
    EXPECT_NEAR(ToolPos().x, before.x - 3, 0.05f) << "the tool still follows the finger";
    EXPECT_EQ(card->dragTarget.x, target.x);
    EXPECT_EQ(card->dragTarget.y, target.y);
    Up(ToolPos());
    EXPECT_EQ(completions, 1);
}

TEST_F(ScratchTest, ALockedToolOrAClosedGateIgnoresTouches) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "locked" : "gate closed");
        Start();
        MakeGame({});
        // The lock is set on the tool and the gate on the session, and each must block touches by
        // itself, so each round closes just one of them on a freshly started level.
        if (which == 0) tool->SetLock();
        else session->IsCanPlay = false;
        const Vec3 start = ToolPos();
        Down(start);
        // The drag would end at (0.5, -0.5) with the tip on the surface, so an accepted touch
        // would show up in both the position and the scratched share.
        Move(start + Vec3{-3, 3, 0});
        Up(start + Vec3{-3, 3, 0});
        EXPECT_FALSE(tool->isOnDrag);
        EXPECT_NEAR(ToolPos().x, start.x, 1e-4f);
        EXPECT_FLOAT_EQ(card->ScratchedShare(), 0.0f);
    }
}

TEST_F(ScratchTest, TheIntroSlidesTheToolInBeforeItTakesTouches) {
    engine::Runtime::BeginBatch();
    MakeGame({});
    engine::Runtime::EndBatch();
    engine::Runtime::BeginBatch();
    auto* intro = engine::SceneObject::Create("Intro")->AddComponent<IntroTool>();
    intro->Tool1 = tool;
    intro->target1 = MakePoint("Target", {2.5f, -2.5f, 0});
    intro->startpos1 = MakePoint("Start", {3.5f, -3.5f, 0});
    engine::Runtime::EndBatch();
    harness->Step();
    // The tool is locked from the first frame of the slide, so a finger cannot grab it while the
    // intro is moving it.
    EXPECT_TRUE(tool->isLock);
    harness->StepSeconds(0.7f);
    EXPECT_FALSE(tool->isLock);
    EXPECT_NEAR(ToolPos().x, 2.5f, 1e-3f);
    intro->HideTool1();
    // Hiding locks the tool at once and then slides it back to the start point, so the lock is
    // checked before time is allowed to pass.
    EXPECT_TRUE(tool->isLock);
    harness->StepSeconds(1.2f);
    EXPECT_NEAR(ToolPos().x, 3.5f, 1e-3f);
}

TEST_F(ScratchTest, AreasChangeTheToolsPoseAndTheSoundTriggerFollowsIt) {
    MakeGame({});
    engine::Runtime::BeginBatch();
    // The tool's pose sensor and sound trigger ride on it.
    auto* sensor = MakeBox("Sensor", ToolPos(), 0.4f);
    // The tags set the roles in the trigger contacts: this collider is the eraser, and the dirt
    // below carries the Enemy tag. The reference component leads from the sensor back to the tool.
    sensor->tag = TagText(TagName::Eraser);
    sensor->GetComponent<engine::BoxCollider2D>()->isTrigger = true;
    sensor->AddComponent<ObjectEareaReference>()->eraserObject = tool;
    sensor->transform()->SetParent(tool->transform());
    auto* sound = sensor->AddComponent<EraserSound>();
    sound->toolEraser = tool;
    int on = 0, off = 0;
    sound->actionSoundOn.AddListener([&] { ++on; });
    sound->actionSoundOff.AddListener([&] { ++off; });
    // The sound component learns of the hold through the tool's events. Without this forwarding it
    // would not know when the tool is picked up or released.
    tool->_eventHolding.AddListener([sound] { sound->ActionHolding(); });
    tool->_eventUnhold.AddListener([sound] { sound->ActionUnHolding(); });
    auto* area = MakeBox("TiltArea", {0, 3, 0}, 1.5f);
    area->GetComponent<engine::BoxCollider2D>()->isTrigger = true;
    auto* check = area->AddComponent<BoxEraserCheck>();
    check->scale = {1.5f, 1.5f, 1};
    check->rotate = {0, 0, 30};
    auto* dirt = MakeBox("Dirt", {0, -2.5f, 0}, 1.0f);
    dirt->tag = TagText(TagName::Enemy);
    dirt->GetComponent<engine::BoxCollider2D>()->isTrigger = true;
    engine::Runtime::EndBatch();
    harness->Step();

    const Vec3 start = ToolPos();
    Down(start);
    // The trigger sleeps while the tool is not held, so it gets a frame after the press before the
    // tool starts moving.
    harness->Step();
    // Ten short moves let the trigger meet the dirt along the way, where one jump might pass an
    // area between two frames.
    for (int i = 1; i <= 10; ++i) Move(Vec3::Lerp(start, {0, -2.5f, 0}, i / 10.0f));
    Frames(3);
    EXPECT_EQ(on, 1) << "the held tool meets dirt";
    for (int i = 1; i <= 10; ++i) Move(Vec3::Lerp({0, -2.5f, 0}, {0, 3, 0}, i / 10.0f));
    Frames(3);
    EXPECT_EQ(off, 1);
    EXPECT_NEAR(tool->transform()->localScale().x, 1.5f, 1e-4f);
    EXPECT_NEAR(tool->transform()->localEulerAngles().z, 30.0f, 0.1f);
    // After the pose change the finger still holds the tool at the point it grabbed.
    const Vec3 held = ToolPos();
    // The finger was last at (0, 3), so this is a move of 0.2. The tool has to shift by the same
    // amount although its scale and rotation changed under the finger.
    Move({0.2f, 3.0f, 0});
    EXPECT_NEAR(ToolPos().x - held.x, 0.2f, 0.05f);
    Up({0.2f, 3.0f, 0});
    Frames(2);
    EXPECT_FALSE(sensor->GetComponent<engine::BoxCollider2D>()->enabled()) << "the trigger sleeps while not held";
}

TEST_F(ScratchTest, AHoldAreaReportsPressAndReleaseAnywhereWithoutMoving) {
    engine::Runtime::BeginBatch();
    auto* o = MakeBox("HoldArea", {0, 0, 0}, 1.0f);
    auto* hold = o->AddComponent<ToolDragDrop>();
    engine::Runtime::EndBatch();
    Frames(1);
    int down = 0, up = 0, done = 0;
    hold->onHolding.AddListener([&] { ++down; });
    hold->onUnHold.AddListener([&] { ++up; });
    hold->_actionComplete.AddListener([&] { ++done; });
    // The art is 1 unit wide, but the collider has been enlarged to 100 by the time the first
    // frame has run, so a press at (3, 4) still counts.
    EXPECT_FLOAT_EQ(o->GetComponent<engine::BoxCollider2D>()->size.x, 100.0f) << "the whole screen holds";
    Down({3, 4, 0});  // far outside the art
    Move({1, 2, 0});
    EXPECT_TRUE(hold->isOnDrag);
    Up({1, 2, 0});
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(hold->isOnDrag);
    EXPECT_NEAR(o->transform()->position().x, 0.0f, 1e-5f) << "a hold area does not follow the finger";
}

TEST_F(ScratchTest, TheNightWindowFadesThenTheWinPlays) {
    engine::Runtime::BeginBatch();
    auto* night = MakeBox("Night", {0, 0, 0}, 2.0f);
    auto* window = night->AddComponent<WindowEraser>();
    window->windowNight = night->GetComponent<engine::SpriteRenderer>();
    engine::Runtime::EndBatch();
    harness->Step();
    // Sounds recorded during the setup are dropped, so the win sound counted below comes from this
    // fade.
    ClearRecords();
    window->OnEraserCOmpleted();
    harness->StepSeconds(0.6f);
    // Half the opacity is gone after 0.6 s, which puts the whole fade at about 1.2 s. The win
    // sound must wait for its end, so it is absent here and present after 1.4 s.
    EXPECT_NEAR(window->windowNight->color.a, 0.5f, 0.05f);
    EXPECT_EQ(Sounds("sfx_win"), 0);
    harness->StepSeconds(0.8f);
    EXPECT_FLOAT_EQ(window->windowNight->color.a, 0.0f);
    EXPECT_EQ(Sounds("sfx_win"), 1);
}

// The shipped levels, loaded from their scene files inside the real interface and played by the bot through
// pointer events.
class ScratchLevelsTest : public leveltest::LevelTest {
protected:
    // Plays the loaded level with the bot until the surface is done; returns the seconds it took.
    float PlayWithBot(const std::string& name) {
        ScratchBot bot;
        // Failures are recorded with EXPECT and ADD_FAILURE because the fatal ASSERT macros need a
        // function that returns void. The caller then checks completion itself.
        EXPECT_TRUE(bot.Recognises()) << name;
        EraserObject* e = EraserObject::instance.get();
        if (!e) return -1;
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        bool midShot = false;
        // The limit is 5400 frames, 90 seconds at 60 frames a second. The loop ends as soon as the
        // eraser reports completion, before the win has had time to reach the shell.
        for (int frame = 0; frame < 60 * 90 && !e->isCompleted; ++frame) {
            ctx.time = engine::Time::time - start;
            if (!bot.Step(ctx)) {
                ADD_FAILURE() << name << ": " << ctx.reason;
                break;
            }
            ctx.Pump();
            harness->Step();
            if (!midShot && e->scratchCardController->GetEraseProgress() > 0.45f) {
                midShot = true;
                Shot(name + "_mid");
            }
        }
        return engine::Time::time - start;
    }
    // Enters a level the way the shell does after the home screen.
    void Enter(const std::string& name) {
        // The in-game popup is opened before the scene loads, and the second of play afterwards
        // lets the level and its interface start up.
        UIController::instance->ShowPopupInGame();
        ASSERT_TRUE(harness->LoadScene(name.c_str())) << name;
        harness->StepSeconds(1.0f);
    }
};

TEST_F(ScratchLevelsTest, TheBotSweepsEveryShippedLevelClean) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    for (const char* name : {"Level_71", "Level_72"}) {
        Enter(name);
        Shot(std::string(name) + "_start");
        EraserObject* e = EraserObject::instance.get();
        ASSERT_TRUE(e) << name;
        ASSERT_TRUE(e->scratchCardController) << name;
        // The interface outlives the individual levels, so a result left over from the first one
        // would make the check after the second pass without a win.
        ASSERT_FALSE(UIController::instance->resultTakenForPlay());
        const float took = PlayWithBot(name);
        ASSERT_TRUE(e->isCompleted) << name;
        EXPECT_FLOAT_EQ(e->scratchCardController->GetEraseProgress(), 1.0f) << name << ": the rest is cleared";
        // The win takes some time to travel from the eraser to the shell, so the result is read
        // after this wait.
        harness->StepSeconds(2.5f);
        Shot(std::string(name) + "_end");
        EXPECT_TRUE(UIController::instance->resultTakenForPlay()) << name << ": the win reaches the shell";
        EXPECT_TRUE(UIController::instance->lastResultWin()) << name;
        std::printf("%s won by the bot in %.1f s\n", name, took);
    }
}

TEST_F(ScratchLevelsTest, WinningASpecialLevelStopsTheCountdown) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    ASSERT_GT(session->LevelCount(), 0);
    // Played as a special level, as a remote catalogue may list it.
    session->gameData->LevelDatas[0].levelName = "Level_71";
    session->gameData->LevelDatas[0].isSpecialLevel = true;
    UserData::SelectedLevel(1);
    // The first level has index 0 here and number 1 in SelectedLevel. Checking the flag first
    // makes sure the countdown path is the one under test.
    ASSERT_TRUE(session->IsSpecialLevel(0));
    Enter(session->GetCurrentLevel());
    ASSERT_TRUE(LevelTimer::instance);
    for (int f = 0; f < 60 * 5 && !LevelTimer::instance->IsCounting(); ++f) harness->Step();  // the timer's intro
    // The countdown must be seen running before the win; otherwise a timer that had not started
    // would look like one the win had stopped.
    ASSERT_TRUE(LevelTimer::instance->IsCounting());
    PlayWithBot("Level_71");
    ASSERT_TRUE(EraserObject::instance && EraserObject::instance->isCompleted);
    ExpectCountdownStoppedByTheWin();
}

}  // namespace
