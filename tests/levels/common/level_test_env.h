// Test set-up for level behaviours: a headless game with every registration the level scenes need, the persistent
// session and sound controller as the Loading scene leaves them, and helpers to build small scenes and to drive
// them with pointer events aimed at world points.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/harness.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/render_system.h"
#include "engine/physics/collider2d.h"
#include "engine/gfx/sprite_renderer.h"
#include "levels/common/level_bot.h"
#include "levels/install_game.h"
#include "platform/haptics/haptics.h"
#include "shell/catalogue/game_data.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

namespace leveltest {

/// The session and sound controller of a started game, made in code.
inline LevelController* MakeSession() {
    auto* lc = engine::SceneObject::Create("LevelController")->AddComponent<LevelController>();
    lc->gameData = ZetToolKit::GameData::LoadAsset("GameData");
    return lc;
}

inline SoundController* MakeSound() {
    engine::Runtime::BeginBatch();
    auto* o = engine::SceneObject::Create("SoundController");
    auto* sfx = engine::SceneObject::Create("SFX", o->transform())->AddComponent<engine::AudioSource>();
    auto* bg = engine::SceneObject::Create("BG", o->transform())->AddComponent<engine::AudioSource>();
    bg->loop = true;
    auto* sound = o->AddComponent<SoundController>();
    sound->audioSourceSFX = sfx;
    sound->audioSourceBG = bg;
    sound->sfx_gameplay_click = engine::AudioSource::LoadClip("sfx_gameplay_click");
    sound->sfx_win = engine::AudioSource::LoadClip("sfx_win");
    sound->sfx_drop = engine::AudioSource::LoadClip("sfx_drop");
    engine::Runtime::EndBatch();
    return sound;
}

/// A headless game (540x960, memory store) with an empty scene holding a main camera of size 5 at the origin.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { harness.reset(); }

    void Start(engine::Harness::Options options = {}) {
        InstallGame();
        harness.reset();
        harness = std::make_unique<engine::Harness>(options);
        ASSERT_TRUE(harness->ok());
        engine::InstallSceneLoader();
        session = MakeSession();
        sound = MakeSound();
        if (options.firstScene.empty()) {
            auto* cam = engine::SceneObject::Create("Main Camera");
            cam->tag = "MainCamera";
            cam->transform()->SetPosition({0, 0, -10});
            cam->AddComponent<engine::Camera>()->orthographicSize = 5;
        }
        harness->Step();
        ClearRecords();
    }

    void ClearRecords() {
        if (auto* d = engine::AudioModuleDevice()) d->ClearEvents();
        platform::Haptics::ClearRecord();
    }
    /// One-shots of this clip since the last ClearRecords.
    int Sounds(const std::string& clip) const {
        int n = 0;
        if (auto* d = engine::AudioModuleDevice())
            for (const auto& e : d->Events())
                if (e.kind == engine::AudioEventKind::OneShot && e.clip == clip) ++n;
        return n;
    }

    /// With PB_LEVEL_SHOTS set, saves the frame as <dir>/<name>.png for a look.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("PB_LEVEL_SHOTS");
        if (!dir || !*dir) return;
        std::filesystem::create_directories(dir);
        auto* rs = engine::RenderSystem::Instance();
        ASSERT_NE(rs, nullptr);
        EXPECT_TRUE(rs->Screenshot(std::filesystem::path(dir) / (name + ".png")));
    }

    /// Lets the bot play, one frame per step, until `done` holds or `maxFrames` have run; fails the test if the
    /// bot gives up.
    void PlayBotUntil(LevelBot& bot, const std::function<bool()>& done, int maxFrames) {
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        for (int frame = 0; frame < maxFrames && !done(); ++frame) {
            ctx.time = engine::Time::time - start;
            ctx.frame = frame;
            ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
            ctx.Pump();
            harness->Step();
        }
    }

    /// Enters `levelName` as a special level inside the real interface (the Splash scene's persistent interface):
    /// marked special in the catalogue, as a remote catalogue may mark it (added to the catalogue if missing),
    /// selected, loaded, and a second in, with the countdown on screen.
    void EnterAsSpecialLevel(const std::string& levelName) {
        ASSERT_TRUE(harness->LoadScene("Splash"));
        ASSERT_TRUE(UIController::instance);
        auto& entries = session->gameData->LevelDatas;
        int number = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].levelName == levelName) number = static_cast<int>(i) + 1;
        if (number == 0) {
            ZetToolKit::LevelData entry;
            entry.levelName = levelName;
            entries.push_back(entry);
            number = static_cast<int>(entries.size());
        }
        entries[number - 1].isSpecialLevel = true;
        ASSERT_TRUE(session->IsSpecialLevel(number - 1));
        UserData::SelectedLevel(number);
        UIController::instance->ShowPopupInGame();
        ASSERT_TRUE(harness->LoadScene(session->GetCurrentLevel()));
        harness->StepSeconds(1.0f);
        ASSERT_TRUE(LevelTimer::instance);
    }

    /// After a win on a special level: the countdown stopped with time left, stays stopped, and the result is a win.
    void ExpectCountdownStoppedByTheWin() {
        ASSERT_TRUE(LevelTimer::instance);
        EXPECT_FALSE(LevelTimer::instance->IsCounting());
        const int left = LevelTimer::instance->timeCount;
        EXPECT_GT(left, 0);
        harness->StepSeconds(5.0f);
        EXPECT_EQ(LevelTimer::instance->timeCount, left);
        ASSERT_TRUE(UIController::instance);
        EXPECT_TRUE(UIController::instance->lastResultWin());
    }

    // Pointer gestures at world points, one frame per event.
    void Down(engine::Vec3 w) { harness->Down(engine::Input::WorldToScreen(w)); }
    void Move(engine::Vec3 w) { harness->MoveTo(engine::Input::WorldToScreen(w)); }
    void Up(engine::Vec3 w) { harness->Up(engine::Input::WorldToScreen(w)); }
    void Tap(engine::Vec3 w) { harness->TapWorld(w); }
    void Drag(engine::Vec3 from, engine::Vec3 to, int steps = 8) { harness->DragWorld(from, to, steps); }

    /// A flat coloured square with a box collider (what a piece needs to take touches).
    static engine::SceneObject* MakeBox(const std::string& name, engine::Vec3 position, float size = 1.0f) {
        auto* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(position);
        engine::ShapeStyle style;
        style.width = style.height = static_cast<int>(size * 100);
        style.cornerRadius = 12;
        auto* sr = o->AddComponent<engine::SpriteRenderer>();
        sr->sprite = engine::SpriteAsset::Shape(style);
        o->AddComponent<engine::BoxCollider2D>()->size = {size, size};
        return o;
    }
    static engine::SceneObject* MakePoint(const std::string& name, engine::Vec3 position) {
        auto* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(position);
        return o;
    }

    std::unique_ptr<engine::Harness> harness;
    LevelController* session = nullptr;
    SoundController* sound = nullptr;
};

}  // namespace leveltest
