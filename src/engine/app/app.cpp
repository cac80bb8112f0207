// Application start-up and the frame loop.
#include "engine/app/app.h"


#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"
#include "engine/util/main_queue.h"
#include "engine/util/prefs.h"
#include "engine/util/random.h"
#include "engine/util/resources.h"
#include "engine/util/web_request.h"

namespace engine {

namespace {
struct AppState {
    AppConfig config;
    bool initialised = false;
    bool quit = false;
    int exitCode = 0;
    std::vector<App::Module> modules;
    std::vector<std::function<void()>> typeRegistrations;
    std::vector<ScriptCommand> script;
    size_t scriptPos = 0;
    double scriptWaitUntil = -1;
    bool pendingUp = false;
    Vec2 pendingUpAt;
    bool screenshotTaken = false;
    int framesRun = 0;
};

AppState& A() {
    static AppState* s = new AppState();
    return *s;
}

Vec2 ReferenceToScreen(float x, float y) {
    Vec2 size = Input::screenSize();
    return {x * size.x / 1080.0f, size.y - y * size.y / 1920.0f};
}

void PlayScript() {
    auto& a = A();
    if (a.pendingUp) {
        Input::Push({PointerPhase::Up, 0, a.pendingUpAt});
        a.pendingUp = false;
        return;  // the next command waits for the frame after the release
    }
    while (a.scriptPos < a.script.size()) {
        const ScriptCommand& c = a.script[a.scriptPos];
        if (c.kind == ScriptCommand::Wait) {
            if (a.scriptWaitUntil < 0) a.scriptWaitUntil = Time::unscaledTime + c.a;
            if (Time::unscaledTime + 1e-6 < a.scriptWaitUntil) return;
            a.scriptWaitUntil = -1;
            ++a.scriptPos;
            continue;
        }
        Vec2 p = ReferenceToScreen(c.a, c.b);
        ++a.scriptPos;
        switch (c.kind) {
            case ScriptCommand::Tap:
                Input::Push({PointerPhase::Down, 0, p});
                a.pendingUp = true;
                a.pendingUpAt = p;
                return;
            case ScriptCommand::Down:
                Input::Push({PointerPhase::Down, 0, p});
                return;
            case ScriptCommand::Drag:
                Input::Push({PointerPhase::Move, 0, p});
                return;
            case ScriptCommand::Up:
                Input::Push({PointerPhase::Up, 0, p});
                return;
            default:
                break;
        }
    }
}

std::vector<std::string> ReadBuildScenes() {
    if (auto j = Resources::LoadJson("scenes/build.json"); j && j->is_array()) {
        std::vector<std::string> names;
        for (auto& n : *j)
            if (n.is_string()) names.push_back(n.get<std::string>());
        return names;
    }
    Log::Warn("scenes/build.json is missing or not a list of names; using Loading, Splash, Home");
    return {"Loading", "Splash", "Home"};
}
}  // namespace

bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptCommand>& out,
                 std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    out.clear();
    while (std::getline(in, line)) {
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        ScriptCommand c;
        c.line = n;
        int want = 2;
        if (word == "wait") {
            c.kind = ScriptCommand::Wait;
            want = 1;
        } else if (word == "tap") {
            c.kind = ScriptCommand::Tap;
        } else if (word == "down") {
            c.kind = ScriptCommand::Down;
        } else if (word == "drag") {
            c.kind = ScriptCommand::Drag;
        } else if (word == "up") {
            c.kind = ScriptCommand::Up;
        } else {
            error = fmt::format("{}:{}: unknown command '{}' (expected wait, tap, down, drag or up)", fileName, n, word);
            return false;
        }
        bool ok = static_cast<bool>(ls >> c.a);
        if (ok && want == 2) ok = static_cast<bool>(ls >> c.b);
        std::string extra;
        if (!ok || (ls >> extra)) {
            error = fmt::format("{}:{}: '{}' needs {} number{}", fileName, n, word, want, want == 1 ? "" : "s");
            return false;
        }
        if (c.kind == ScriptCommand::Wait && c.a < 0) {
            error = fmt::format("{}:{}: a wait cannot be negative", fileName, n);
            return false;
        }
        out.push_back(c);
    }
    return true;
}

bool App::Init(const AppConfig& config) {
    auto& a = A();
    a.config = config;
    a.quit = false;
    a.exitCode = 0;
    a.scriptPos = 0;
    a.scriptWaitUntil = -1;
    a.pendingUp = false;
    a.screenshotTaken = false;
    a.framesRun = 0;
    Log::SetLevel(config.logLevel);
    MainThread::SetCurrentAsMain();
    Resources::SetRoot(config.assetsDir);
    if (!std::filesystem::is_directory(config.assetsDir)) {
        Log::Error("The assets folder '{}' does not exist", config.assetsDir.string());
        return false;
    }
    if (config.memoryStore) {
        Prefs::Use(MakeMemoryStore());
    } else {
        std::filesystem::path dir = config.dataDir.empty() ? DefaultDataDir() : config.dataDir;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            Log::Error("Cannot create the data directory '{}': {}", dir.string(), ec.message());
            return false;
        }
        a.config.dataDir = dir;
        Prefs::Use(OpenSqliteStore(dir / "prefs.db"));
    }
    Random::InitState(config.seed);
    Runtime::Reset();
    InstallSceneLoader();
    Input::SetScreenSize({static_cast<float>(config.width), static_cast<float>(config.height)});
    for (auto& fn : a.typeRegistrations) fn();
    SceneManager::SetBuildScenes(ReadBuildScenes());
    if (!config.script.empty()) {
        std::ifstream f(config.script);
        if (!f) {
            Log::Error("Cannot read the script file '{}'", config.script.string());
            return false;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        std::string error;
        if (!ParseScript(ss.str(), config.script.string(), a.script, error)) {
            Log::Error("{}", error);
            return false;
        }
    } else {
        a.script.clear();
    }
    for (auto& m : a.modules)
        if (m.init && !m.init(a.config)) {
            Log::Error("Start-up of {} failed", m.name);
            return false;
        }
    a.initialised = true;
    if (!config.firstScene.empty() && !SceneManager::LoadScene(config.firstScene)) {
        Log::Error("The first scene '{}' cannot be loaded", config.firstScene);
        return false;
    }
    return true;
}

namespace {
/// Longer than any request's own time-out.
constexpr double kWebLockstepSeconds = 15.0;

// The --screenshot-at picture, once its time has come (frames driven by Run or by Step alike).
void TakeTimedScreenshot() {
    auto& a = A();
    if (!a.config.screenshot.empty() && !a.screenshotTaken && a.config.screenshotAt >= 0 &&
        Time::unscaledTime + 1e-6 >= a.config.screenshotAt) {
        for (auto& m : a.modules)
            if (m.screenshot) m.screenshot(a.config.screenshot);
        a.screenshotTaken = true;
    }
}
}  // namespace

void App::Step() {
    auto& a = A();
    // A window driven step by step (tests, autoplay) still takes its events, so it stays responsive and can close.
    if (!a.config.headless)
        for (auto& m : a.modules)
            if (m.pumpEvents && !m.pumpEvents()) a.quit = true;
    PlayScript();
    Runtime::Frame(static_cast<float>(a.config.fixedDt));
    ++a.framesRun;
    TakeTimedScreenshot();
}

int App::Run() {
    auto& a = A();
    if (!a.initialised) return 1;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!a.quit) {
        float dt = static_cast<float>(a.config.fixedDt);
        if (!a.config.headless) {
            for (auto& m : a.modules)
                if (m.pumpEvents && !m.pumpEvents()) a.quit = true;
            if (a.quit) break;
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            dt = std::min(dt, 0.25f);
        }
        // Headless runs step a fixed clock; web requests in flight finish before it moves on, so a run repeats
        // exactly whatever the speed of this machine's network.
        if (a.config.headless) WebRequest::WaitIdleFor(kWebLockstepSeconds);
        PlayScript();
        Runtime::Frame(dt);
        ++a.framesRun;
        TakeTimedScreenshot();
        if (a.config.frames >= 0 && a.framesRun >= a.config.frames) break;
        if (a.config.seconds >= 0 && Time::unscaledTime + 1e-6 >= a.config.seconds) break;
        if (!a.config.headless && Time::targetFrameRate > 0) {
            auto frameEnd = last + std::chrono::duration<double>(1.0 / Time::targetFrameRate);
            std::this_thread::sleep_until(frameEnd);
        }
    }
    if (!a.config.screenshot.empty() && !a.screenshotTaken) {
        bool any = false;
        for (auto& m : a.modules)
            if (m.screenshot) any = m.screenshot(a.config.screenshot) || any;
        if (!any) Log::Warn("No renderer is running: no screenshot written to {}", a.config.screenshot.string());
        a.screenshotTaken = true;
    }
    return a.exitCode;
}

void App::RequestQuit(int exitCode) {
    A().quit = true;
    A().exitCode = exitCode;
}

bool App::quitRequested() { return A().quit; }

void App::Shutdown() {
    auto& a = A();
    Runtime::Shutdown();
    for (auto it = a.modules.rbegin(); it != a.modules.rend(); ++it)
        if (it->shutdown) it->shutdown();
    MainThread::Clear();
    a.initialised = false;
}

const AppConfig& App::config() { return A().config; }

void App::AddModule(Module m) {
    auto& v = A().modules;
    for (auto& x : v)
        if (x.name == m.name) {
            x = std::move(m);
            return;
        }
    v.push_back(std::move(m));
}

void App::AddTypeRegistration(std::function<void()> fn) { A().typeRegistrations.push_back(std::move(fn)); }

bool App::scriptFinished() { return A().scriptPos >= A().script.size() && !A().pendingUp; }

}  // namespace engine
