// Level benchmarks: one played frame of each shipped level (its bot moving, the game updating and the frame drawn
// to the 540x960 off-screen target), so a level that becomes expensive to draw or to simulate shows here. The level
// restarts when its bot finishes it, so every measured frame is a frame of play. The process's resident memory
// after each level is reported too (rss_mb; it includes the art cached by the levels before it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/harness.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/gfx/render_system.h"
#include "levels/common/level_bot.h"
#include "levels/install_game.h"
#include "shell/catalogue/game_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/ui_controller.h"

namespace {

std::filesystem::path AssetsDir() {
    if (const char* env = std::getenv("PB_ASSETS_DIR")) return env;
    std::filesystem::path besideSource = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
    if (std::filesystem::is_directory(besideSource)) return besideSource;
    return "assets";
}

/// Resident memory of this process in MiB (Linux /proc), 0 where unknown.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// The persistent pieces a level scene expects from the Loading scene: the session and the sound controller.
void MakeSessionAndSound() {
    auto* lc = engine::SceneObject::Create("LevelController")->AddComponent<LevelController>();
    lc->gameData = ZetToolKit::GameData::LoadAsset("GameData");
    engine::SceneObject::DontDestroyOnLoad(lc->gameObject());
    engine::Runtime::BeginBatch();
    auto* o = engine::SceneObject::Create("SoundController");
    auto* sfx = engine::SceneObject::Create("SFX", o->transform())->AddComponent<engine::AudioSource>();
    auto* bg = engine::SceneObject::Create("BG", o->transform())->AddComponent<engine::AudioSource>();
    auto* sound = o->AddComponent<SoundController>();
    sound->audioSourceSFX = sfx;
    sound->audioSourceBG = bg;
    engine::Runtime::EndBatch();
    engine::SceneObject::DontDestroyOnLoad(o);
}

std::vector<std::string> ShippedLevels() {
    std::vector<std::string> names;
    engine::Harness::Options o;
    o.assets = AssetsDir();
    InstallGame();
    engine::Harness harness(o);
    if (auto data = ZetToolKit::GameData::LoadAsset("GameData"))
        for (const auto& level : data->LevelDatas) names.push_back(level.levelName);
    return names;
}

void BM_LevelFrame(benchmark::State& state, std::string level) {
    InstallGame();
    engine::Harness::Options o;
    o.assets = AssetsDir();
    engine::Harness harness(o);
    if (!harness.ok()) {
        state.SkipWithError("no headless target");
        return;
    }
    engine::InstallSceneLoader();
    RegisterLevelBots();
    MakeSessionAndSound();

    engine::RenderSystem* rs = engine::RenderSystem::Instance();
    LevelBot* bot = nullptr;
    BotContext ctx;
    float start = 0;
    int frame = 0;
    auto begin = [&]() -> bool {
        if (!harness.LoadScene(level)) return false;
        harness.Step();
        bot = LevelBots::Find();
        if (!bot) return false;
        bot->Begin();
        ctx = BotContext();
        start = engine::Time::time;
        frame = 0;
        return true;
    };
    if (!begin()) {
        state.SkipWithError(("cannot play " + level).c_str());
        return;
    }
    rs->RenderFrame();  // rasters made once, as in a running game
    int plays = 1;
    for (auto _ : state) {
        ctx.time = engine::Time::time - start;
        ctx.frame = frame++;
        bool finished = LevelLoader::instance && LevelLoader::instance->resultRequested();
        if (finished || !bot->Step(ctx) || frame > 60 * 240) {
            state.PauseTiming();
            if (!begin()) {
                state.SkipWithError(("cannot restart " + level).c_str());
                return;
            }
            ++plays;
            state.ResumeTiming();
            continue;
        }
        ctx.Pump();
        harness.Step();
        rs->RenderFrame();
    }
    state.counters["renderers"] = rs->lastDrawCount();
    state.counters["plays"] = plays;
    state.counters["rss_mb"] = ResidentMiB();
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::string& level : ShippedLevels())
        benchmark::RegisterBenchmark(("BM_LevelFrame/" + level).c_str(), BM_LevelFrame, level)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
