// Autoplay: plays the level catalogue through the real shell, the way a player would (splash slider, level
// buttons, result popup, special-level offer), with each level played by its family's bot, and reports one line
// per level.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "engine/app/app.h"

struct AutoplayOptions {
    /// The app to start. Headless unless `windowed`; an empty dataDir means a fresh temporary one, removed
    /// afterwards.
    engine::AppConfig config;
    /// Plays in a window (fixed steps as fast as the machine goes: a fast-forward of the bots' play).
    bool windowed = false;
    /// 1-based catalogue positions, inclusive; lastLevel 0 runs to the end of the catalogue.
    int firstLevel = 1;
    int lastLevel = 0;
    /// Simulated seconds a level may take from its start to its result before it counts as failed.
    float levelSeconds = 240;
    /// Simulated seconds for reaching a level (loading, popups, ads, scene changes).
    float travelSeconds = 180;
    /// Where the report goes (null: standard output).
    std::ostream* out = nullptr;
};

/// Plays the levels and prints, for each, exactly "level <n> <levelName> <win|lose> <seconds>" (or
/// "level <n> <levelName> failed <reason>"), then "autoplay: <won> won, <lost> lost, <failed> failed".
/// Returns 0 when every level of the range was won, 1 otherwise (2 when the game could not start).
/// Installs the game (InstallGame), starts the event services on the run's data folder and runs App::Init /
/// App::Shutdown itself; call it instead of App::Init / App::Run.
int RunAutoplay(const AutoplayOptions& options);

/// Parses "A-B" (or a single "A") into 1-based inclusive bounds; false with a message for anything else.
bool ParseLevelRange(std::string_view text, int& first, int& last, std::string& error);
