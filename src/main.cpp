// The puzzlebox program: parses the command line, starts the engine and the game, and runs the frame loop.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "engine/app/app.h"
#include "engine/util/prefs.h"
#include "kit/services/zet_common.h"
#include "levels/autoplay.h"
#include "levels/install_game.h"
#include "platform/ads/sandbox/ad_sandbox.h"
#include "platform/event_store/event_services.h"
#include "platform/event_store/event_store.h"

int main(int argc, char** argv) {
    engine::AppConfig config;
    CLI::App cli{"Puzzle Box: a collection of short puzzle levels."};
    cli.set_version_flag("--version", "puzzlebox 0.1");
    std::string dataDir, assetsDir = "assets", script, logLevel = "info", size, screenshot;
    cli.add_flag("--headless", config.headless, "Run without a window or audio device, on simulated time");
    cli.add_option("--data-dir", dataDir, "Folder of the player's stored data (default: the XDG data home)");
    cli.add_option("--assets", assetsDir, "Folder of the game's assets")->check(CLI::ExistingDirectory);
    cli.add_option("--seed", config.seed, "Seed of the random source");
    auto* frames = cli.add_option("--frames", config.frames, "Run this many frames, then quit")->check(CLI::NonNegativeNumber);
    cli.add_option("--seconds", config.seconds, "Run this many (simulated) seconds, then quit")
        ->check(CLI::NonNegativeNumber)
        ->excludes(frames);
    cli.add_option("--fixed-dt", config.fixedDt, "Frame step of headless runs, in seconds")
        ->check(CLI::Range(0.001, 0.5));
    cli.add_option("--script", script, "Scripted input: wait S | tap X Y | down X Y | drag X Y | up X Y")
        ->check(CLI::ExistingFile);
    cli.add_option("--log-level", logLevel, "debug, info, warning, error or off");
    cli.add_option("--size", size, "Window size WxH in pixels (default 540x960)");
    cli.add_option("--screenshot", screenshot, "Write a PNG of the frame at --screenshot-at (default: the end)");
    cli.add_option("--screenshot-at", config.screenshotAt, "Simulated seconds at which to take the screenshot")
        ->check(CLI::NonNegativeNumber);

    cli.add_option("--scene", config.firstScene, "First scene to load (default Loading)");
    bool autoplay = false;
    std::string levels, adSandbox;
    cli.add_flag("--autoplay", autoplay, "Play the catalogue with the level bots and report each level (headless unless --watch)");
    cli.add_option("--levels", levels, "With --autoplay: the catalogue positions to play, A-B or A");
    bool watch = false;
    cli.add_flag("--watch", watch, "With --autoplay: play in a window instead of headless (fast-forward)");
    cli.add_option("--ad-sandbox", adSandbox, "Behaviour file of the simulated ad networks (default settings/AdSandbox.json)")
        ->check(CLI::ExistingFile);
    std::vector<std::string> probeUrls;
    cli.add_option("--probe-url", probeUrls,
                   "Address the connectivity probes ask instead of the settings' (repeatable; e.g. a local server)");
    bool printEvents = false;
    cli.add_flag("--events", printEvents,
                 "Print the stored analytics and attribution events (destination, name, parameters), newest last");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (!engine::Log::ParseLevel(logLevel, config.logLevel)) {
        std::fprintf(stderr, "--log-level: unknown level '%s' (debug, info, warning, error, off)\n", logLevel.c_str());
        return 2;
    }
    std::filesystem::path eventsDir = dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(dataDir);
    if (printEvents) return platform::PrintEvents(eventsDir, std::cout) < 0 ? 1 : 0;
    if (!size.empty()) {
        std::smatch m;
        std::regex re("^([0-9]{2,5})x([0-9]{2,5})$");
        if (!std::regex_match(size, m, re)) {
            std::fprintf(stderr, "--size: expected WxH, like 540x960, not '%s'\n", size.c_str());
            return 2;
        }
        config.width = std::stoi(m[1]);
        config.height = std::stoi(m[2]);
    }
    if (!script.empty()) {
        // A bad script is a command-line error: report the line and stop before anything starts.
        std::ifstream f(script);
        std::stringstream text;
        text << f.rdbuf();
        std::vector<engine::ScriptCommand> commands;
        std::string error;
        if (!f || !engine::ParseScript(text.str(), script, commands, error)) {
            std::fprintf(stderr, "%s\n", error.empty() ? ("cannot read " + script).c_str() : error.c_str());
            return 2;
        }
    }
    config.dataDir = dataDir;
    config.assetsDir = assetsDir;
    config.script = script;
    config.screenshot = screenshot;

    if (!adSandbox.empty()) platform::ads::AdSandbox::SetFile(adSandbox);
    ZetToolKit::ZetCommonConfig::ProbeAddressesOverride = probeUrls;
    if (autoplay) {
        AutoplayOptions options;
        options.config = config;
        options.windowed = watch;
        if (!levels.empty()) {
            std::string error;
            if (!ParseLevelRange(levels, options.firstLevel, options.lastLevel, error)) {
                std::fprintf(stderr, "--levels: %s\n", error.c_str());
                return 2;
            }
        }
        return RunAutoplay(options);
    }
    if (!levels.empty() || watch) {
        std::fprintf(stderr, "%s needs --autoplay\n", watch ? "--watch" : "--levels");
        return 2;
    }
    InstallGame();
    platform::EventServicesOptions events;
    events.dataDir = eventsDir;
    platform::EventServices::Start(events);
    if (!engine::App::Init(config)) {
        engine::App::Shutdown();
        platform::EventServices::Stop();
        return 1;
    }
    int code = engine::App::Run();
    engine::App::Shutdown();
    platform::EventServices::Stop();
    return code;
}
