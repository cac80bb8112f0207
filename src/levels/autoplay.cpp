// Autoplay: one frame loop that watches the screens the way a player does and answers them with pointer events:
// the splash slider, the home screen's level buttons, the result popup, the special-level offer and the unlock
// popup; a level is handed to the first bot that recognises it. Every wait is bounded in simulated seconds.
#include "levels/autoplay.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "engine/core/input.h"
#include "engine/gfx/render_system.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "engine/util/log.h"
#include "engine/util/web_request.h"
#include "kit/services/api_rate_game.h"
#include "levels/common/level_bot.h"
#include "levels/install_game.h"
#include "platform/ads/sandbox/test_ad_screens.h"
#include "platform/event_store/event_services.h"
#include "shell/home/level_button.h"
#include "shell/home/menu_controller.h"
#include "shell/popups/fade_controller.h"
#include "shell/popups/popup_timed_level.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/startup/slider_init.h"
#include "shell/ui/ui_controller.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

bool ParseLevelRange(std::string_view text, int& first, int& last, std::string& error) {
    auto number = [](std::string_view s, int& out) {
        if (s.empty()) return false;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size() && out >= 1;
    };
    size_t dash = text.find('-');
    int a = 0, b = 0;
    bool ok = dash == std::string_view::npos ? number(text, a) && number(text, b)
                                             : number(text.substr(0, dash), a) && number(text.substr(dash + 1), b);
    if (!ok || b < a) {
        error = fmt::format("--levels: expected A-B with 1 <= A <= B, like 1-5, not '{}'", text);
        return false;
    }
    first = a;
    last = b;
    return true;
}

namespace {

enum class Result { Win, Lose, Failed };

struct LevelOutcome {
    Result result = Result::Failed;
    float seconds = 0;
    std::string reason;
};

/// Why a wait ended.
enum class Wait { Done, TimedOut, Quit };

class Runner {
public:
    Runner(const AutoplayOptions& options, std::ostream& out) : options_(options), out_(out) {}

    int Run();

private:
    // ---- frames ----
    void Frame() {
        AnswerVendorScreens();
        ctx_.Pump();
        // Lockstep with the web: a request in flight (a connectivity probe, a fetch) finishes before the game
        // clock moves on, so a run's timeline does not depend on how fast this machine's network answers.
        engine::WebRequest::WaitIdleFor(kWebLockstepSeconds);
        engine::App::Step();
        // A level's time runs from its loader's start (under the fade cover), so note when each loader appears.
        if (LevelLoader* l = LevelLoader::instance.get(); l && l->InstanceId() != seenLoader_) {
            seenLoader_ = l->InstanceId();
            loaderSeenAt_ = Now();
        }
    }
    float Now() const { return engine::Time::unscaledTime; }
    /// Runs frames until `pred` holds or `seconds` of game time have passed. With a fixed step the game's clock
    /// runs far ahead of the wall clock, while connectivity probes and web fetches answer in real time; a wait on
    /// such work passes `minRealSeconds`: it does not give up before that much real time either, idling briefly per
    /// frame once the game-time bound is spent.
    Wait WaitUntil(const std::function<bool()>& pred, float seconds, float minRealSeconds = 0) {
        float end = Now() + seconds;
        const auto realStart = std::chrono::steady_clock::now();
        while (!pred()) {
            if (engine::App::quitRequested()) return Wait::Quit;
            if (Now() > end) {
                std::chrono::duration<float> real = std::chrono::steady_clock::now() - realStart;
                if (real.count() >= minRealSeconds) return Wait::TimedOut;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            Frame();
        }
        return Wait::Done;
    }
    /// Start-up waits on the connectivity probe and the remote-configuration fetch, each with a time-out of a few
    /// real seconds.
    static constexpr float kStartUpRealSeconds = 20.0f;
    /// Longer than any request's own time-out, so in practice every request finishes within one frame.
    static constexpr double kWebLockstepSeconds = 15.0;
    void WaitSeconds(float seconds) {
        float end = Now() + seconds;
        while (Now() < end && !engine::App::quitRequested()) Frame();
    }
    void FlushGestures() {
        while (!ctx_.Idle() && !engine::App::quitRequested()) Frame();
    }

    // ---- the interface as a player sees it ----
    /// Nothing stands between the player and the game: no fade cover, no test ad or consent form on top.
    static bool ScreenClear() {
        namespace ads = platform::ads::TestAdScreens;
        if (ads::IsFullScreenOpen() || ads::IsConsentFormOpen()) return false;
        FadeController* fade = FadeController::instance.get();
        return !fade || (!fade->IsCovering() && fade->CurrentAlpha() <= 0.001f);
    }
    static bool CentreOf(SceneObject* o, Vec2& out) {
        auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
        if (!rt) return false;
        Vec3 c[4];
        rt->GetWorldCorners(c);
        out = Vec2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        return true;
    }
    /// Visible, interactable and the front-most element at its own centre.
    static bool Pressable(SceneObject* o, Vec2& at) {
        if (!o || !o->activeInHierarchy() || !CentreOf(o, at)) return false;
        if (auto* s = o->GetComponent<engine::Selectable>(); s && !s->IsInteractable()) return false;
        Vec2 size = engine::Input::screenSize();
        if (at.x < 0 || at.y < 0 || at.x > size.x || at.y > size.y) return false;
        auto hits = engine::UiSystem::RaycastAll(at);
        if (hits.empty() || !hits.front().gameObject) return false;
        return hits.front().gameObject == o || hits.front().gameObject->transform()->IsChildOf(o->transform());
    }
    /// In a window the consent form and the test ads wait for the player (headless runs answer them by
    /// themselves): consent, and close an ad once its close button shows (a rewarded one after its reward).
    void AnswerVendorScreens() {
        namespace ads = platform::ads::TestAdScreens;
        if (ads::SelfClosing() || !ctx_.Idle()) return;
        auto tap = [this](const char* root, const char* path) {
            SceneObject* r = SceneObject::Find(root);
            engine::Transform* t = r ? r->transform()->Find(path) : nullptr;
            Vec2 at;
            if (!t || !Pressable(t->gameObject(), at)) return;
            if (++vendorSteady_ < 6) return;  // let it stand still a moment, as a player would
            vendorSteady_ = 0;
            ctx_.TapScreen(at);
        };
        if (ads::IsConsentFormOpen()) {
            tap("ConsentForm", "Panel/Consent");
            return;
        }
        std::optional<platform::ads::FullScreenAdState> ad = ads::FullScreen();
        if (!ad || !ad->closeButtonShown) {
            vendorSteady_ = 0;
            return;
        }
        if (ad->kind == platform::ads::FullScreenKind::Rewarded && !ad->rewardEarned) return;
        tap(("TestAd_" + std::string(platform::ads::FullScreenKindName(ad->kind))).c_str(), "Close");
    }
    int vendorSteady_ = 0;

    /// An expanded collapsible banner covers part of the level: a player collapses it with its chevron first.
    /// Returns true when it tapped one.
    bool CollapseExpandedBanner() {
        namespace ads = platform::ads::TestAdScreens;
        for (int id : ads::BannerIds()) {
            std::optional<platform::ads::BannerState> b = ads::Banner(id);
            if (!b || !b->visible || !b->expanded) continue;
            SceneObject* root = SceneObject::Find("TestBanner_" + std::to_string(id));
            engine::Transform* chevron = root ? root->transform()->Find("Banner/Collapse") : nullptr;
            if (chevron && Press(chevron->gameObject(), 2)) {
                engine::Log::Info("autoplay: collapsing the expanded banner");
                return true;
            }
        }
        return false;
    }
    /// The rate prompt of a level start holds the play gate until answered; a player in a hurry says "not now".
    bool DismissRatePopup() {
        auto* popup = SceneObject::FindObjectOfType<ZetToolKit::PopupRateExample>();
        if (!popup || !popup->btnClose || !Press(popup->btnClose->gameObject(), 2)) return false;
        engine::Log::Info("autoplay: closing the rate popup");
        return true;
    }
    /// Taps an interface element once it has been pressable, in the same place, for a few frames (popups grow
    /// in and buttons slide in; a player taps a button that stands still).
    bool Press(SceneObject* o, float seconds = 10) {
        engine::Ref<SceneObject> ref(o);
        Vec2 last(-1, -1);
        int steady = 0;
        float end = Now() + seconds;
        while (Now() <= end && !engine::App::quitRequested()) {
            Vec2 at;
            if (ref && Pressable(ref.get(), at) && ScreenClear()) {
                steady = (std::fabs(at.x - last.x) < 0.5f && std::fabs(at.y - last.y) < 0.5f) ? steady + 1 : 0;
                last = at;
                if (steady >= 4) {
                    ctx_.TapScreen(at);
                    FlushGestures();
                    return true;
                }
            } else {
                steady = 0;
            }
            Frame();
        }
        return false;
    }
    static SceneObject* FindUnder(SceneObject* root, std::string_view path) {
        if (!root) return nullptr;
        engine::Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    static SceneObject* UiObject(std::string_view path) {
        UIController* ui = UIController::instance.get();
        return ui ? FindUnder(ui->gameObject(), path) : nullptr;
    }

    // ---- screens ----
    static std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }
    static LevelLoader* RunningLoader() {
        LevelLoader* loader = LevelLoader::instance.get();
        if (!loader || !loader->gameObject()->activeInHierarchy()) return nullptr;
        if (loader->gameObject()->scene() != &engine::SceneManager::GetActiveScene()) return nullptr;
        return loader;
    }
    bool NewLevelRunning() const {
        LevelLoader* l = RunningLoader();
        return l && l->InstanceId() != lastLoader_ && ScreenClear();
    }
    static bool HomeShowing() {
        return ActiveScene() == "Home" && MenuController::instance && ScreenClear() && !LevelLoader::instance;
    }
    int LevelCount() const { return LevelController::instance ? LevelController::instance->LevelCount() : 0; }
    std::string LevelName(int n) const {
        std::string id = LevelController::instance ? LevelController::instance->LevelID(n - 1) : std::string();
        return id.empty() ? "-" : id;  // a level beyond the catalogue has no scene name
    }

    /// One line on what the screen shows, for the log when a wait runs out.
    std::string Describe() const;
    bool SlideSplash();
    bool EnterFromHome(int level);
    bool GoHome();
    bool LeaveResult();
    bool SkipLevel();
    bool AnswerSpecialOffer();
    LevelOutcome PlayLevel(LevelLoader* loader);
    void Report(int n, const LevelOutcome& o);

    const AutoplayOptions& options_;
    std::ostream& out_;
    BotContext ctx_;
    uint64_t lastLoader_ = 0;
    uint64_t seenLoader_ = 0;
    float loaderSeenAt_ = 0;
    int won_ = 0, lost_ = 0, failed_ = 0;
};

std::string Runner::Describe() const {
    LevelLoader* l = LevelLoader::instance.get();
    UIController* ui = UIController::instance.get();
    FadeController* fade = FadeController::instance.get();
    auto shown = [](const engine::Ref<SceneObject>& o) { return o && o->activeInHierarchy(); };
    return fmt::format("scene '{}', loader {} (level {}, {}), fade {:.2f}, play gate {}, popups: in-game {}, result {}, "
                       "special {}, settings {}",
                       ActiveScene(), l ? std::to_string(l->InstanceId()) : "none", l ? l->level : 0,
                       l && l->InstanceId() == lastLoader_ ? "seen" : "new", fade ? fade->CurrentAlpha() : 0.0f,
                       LevelController::instance && LevelController::instance->IsCanPlay ? "open" : "closed",
                       ui && shown(ui->PopupIngame), ui && shown(ui->PopupWin), ui && shown(ui->PopupSpecial),
                       ui && shown(ui->PopupSettings));
}

bool Runner::SlideSplash() {
    SliderInit* init = nullptr;
    auto ready = [&init] {
        init = SceneObject::FindObjectOfType<SliderInit>();
        return init && init->slider && init->slider->IsInteractable() && !init->CheckOneTime && ScreenClear() &&
               ActiveScene() == "Splash";
    };
    if (WaitUntil(ready, options_.travelSeconds, kStartUpRealSeconds) != Wait::Done) {
        engine::Log::Warn("autoplay: no usable splash slider ({}): {}",
                          init ? (init->CheckOneTime ? "already fired" : "not interactable") : "none", Describe());
        return false;
    }
    WaitSeconds(0.3f);  // the splash settles (slider popup laid out)
    engine::Slider* slider = init->slider.get();
    SceneObject* handle = slider->handleRect ? slider->handleRect->gameObject() : slider->gameObject();
    SceneObject* area = slider->handleRect && slider->handleRect->parentRect()
                            ? slider->handleRect->parentRect()->gameObject()
                            : slider->gameObject();
    Vec2 from, areaCentre;
    if (!CentreOf(handle, from) || !CentreOf(area, areaCentre)) return false;
    auto* rt = area->GetComponent<engine::RectTransform>();
    Vec3 c[4];
    rt->GetWorldCorners(c);
    // Slide to the far end of the track: well past the start threshold, as a player's thumb does.
    Vec2 to(c[2].x, from.y);
    ctx_.DragScreen(from, to, 24, 3);
    FlushGestures();
    return init && init->CheckOneTime;
}

bool Runner::EnterFromHome(int level) {
    auto findButton = [level]() -> LevelButton* {
        for (LevelButton* b : SceneObject::FindObjectsOfType<LevelButton>())
            if (b->level == level && !b->isContentEnd && b->gameObject()->activeInHierarchy()) return b;
        return nullptr;
    };
    float end = Now() + options_.travelSeconds;
    while (Now() < end && !engine::App::quitRequested()) {
        if (NewLevelRunning()) return true;
        LevelButton* b = HomeShowing() ? findButton() : nullptr;
        Vec2 at;
        if (!b) {
            Frame();
            continue;
        }
        if (Pressable(b->gameObject(), at)) {
            bool locked = !b->isUnlock;
            engine::Log::Info("autoplay: tapping the home screen's button of level {}{}", level, locked ? " (locked)" : "");
            if (!Press(b->gameObject())) continue;
            if (locked) {
                // The unlock popup: watch the video that opens the level.
                MenuController* menu = MenuController::instance.get();
                SceneObject* popup = menu ? menu->popupAdsUnlockLevel.get() : nullptr;
                SceneObject* unlock = FindUnder(popup, "Content/BtnUnlock");
                engine::Log::Info("autoplay: unlocking level {} with a video", level);
                if (!unlock || !Press(unlock)) {
                    engine::Log::Warn("autoplay: the unlock popup of level {} did not answer", level);
                    return false;
                }
            }
            if (WaitUntil([this] { return NewLevelRunning(); }, options_.travelSeconds) == Wait::Done) return true;
            engine::Log::Warn("autoplay: level {} did not start from the home screen: {}", level, Describe());
            return false;
        }
        // The button is on another page: turn the pages the way its position says.
        Vec2 centre;
        CentreOf(b->gameObject(), centre);
        SceneObject* home = MenuController::instance ? MenuController::instance->gameObject() : nullptr;
        SceneObject* canvas = home && home->transform()->parent() ? home->transform()->parent()->gameObject() : home;
        SceneObject* arrow = FindUnder(canvas, centre.x > engine::Input::screenSize().x * 0.5f ? "BtnNext" : "BtnPrev");
        if (!arrow || !Press(arrow, 5)) Frame();
        WaitSeconds(0.6f);  // the page snaps
    }
    return false;
}

bool Runner::GoHome() {
    SceneObject* settingsButton = UiObject("PopupUIHolder/BtnSettings");
    if (!settingsButton || !Press(settingsButton)) return false;
    UIController* ui = UIController::instance.get();
    SceneObject* settings = ui ? ui->PopupSettings.get() : nullptr;
    SceneObject* home = FindUnder(settings, "Content/BtnHome");
    if (!home || !Press(home)) return false;
    return WaitUntil([] { return HomeShowing(); }, options_.travelSeconds) == Wait::Done;
}

bool Runner::AnswerSpecialOffer() {
    PopupSpecialLevel* offer = PopupSpecialLevel::instance.get();
    if (!offer || !offer->gameObject()->activeInHierarchy()) return false;
    SceneObject* play = FindUnder(offer->gameObject(), "Content/BtnPlay");
    return play && Press(play);
}

bool Runner::LeaveResult() {
    SceneObject* next = UiObject("PopupWin/Buttons/ContentEnd/BtnNext");
    if (!next || !Press(next, options_.travelSeconds)) return false;
    // The next level may be special: its offer comes first, and the path that plays it goes through a video.
    auto offerOpen = [] {
        PopupSpecialLevel* offer = PopupSpecialLevel::instance.get();
        return offer && offer->gameObject()->activeInHierarchy();
    };
    if (WaitUntil([&] { return NewLevelRunning() || offerOpen(); }, options_.travelSeconds) != Wait::Done) return false;
    if (NewLevelRunning()) return true;
    if (!AnswerSpecialOffer()) return false;
    if (WaitUntil([this] { return NewLevelRunning(); }, options_.travelSeconds * 0.25f) == Wait::Done) return true;
    if (!offerOpen()) return false;
    // No video came (none loaded, or the device is offline). A player would pass the offer, go home and open the
    // level from its button, which the result before has unlocked: the main loop does that for a level that is
    // not the one it expects.
    engine::Log::Warn("autoplay: the special offer's video did not come; taking the level from the home screen");
    SceneObject* pass = FindUnder(PopupSpecialLevel::instance->gameObject(), "Content/BtnNoThanks");
    if (!pass || !Press(pass)) return false;
    return WaitUntil([this] { return NewLevelRunning() || HomeShowing(); }, options_.travelSeconds) == Wait::Done;
}

bool Runner::SkipLevel() {
    SceneObject* skip = UiObject("PopupIngame/BtnSkip");
    if (!skip || !Press(skip)) return false;
    return WaitUntil([this] { return NewLevelRunning(); }, options_.travelSeconds) == Wait::Done;
}

LevelOutcome Runner::PlayLevel(LevelLoader* loader) {
    LevelOutcome o;
    lastLoader_ = loader->InstanceId();
    float start = seenLoader_ == loader->InstanceId() ? loaderSeenAt_ : Now();
    ctx_ = BotContext();
    ctx_.SetFrameSeconds(static_cast<float>(engine::App::config().fixedDt));
    Frame();
    LevelBot* bot = LevelBots::Find();
    if (!bot) {
        o.reason = "no bot recognises " + LevelName(loader->level);
        return o;
    }
    bot->Begin();
    UIController* ui = UIController::instance.get();
    // After a bot gives up the level may still end by itself (a countdown, a last animation): a short grace.
    constexpr float kGraceSeconds = 10;
    float gaveUpAt = -1;
    float gameStart = engine::Time::time;
    int frames = 0;
    while (!(ui && ui->resultTakenForPlay())) {
        if (engine::App::quitRequested()) {
            o.reason = "the game quit";
            return o;
        }
        bool outOfTime = Now() - start > options_.levelSeconds;
        if (outOfTime || (gaveUpAt >= 0 && Now() - gaveUpAt > kGraceSeconds)) {
            if (gaveUpAt < 0) o.reason = fmt::format("no result within {:.0f} s", options_.levelSeconds);
            ctx_.Cancel();
            FlushGestures();
            return o;
        }
        if (gaveUpAt < 0 && ScreenClear() && ctx_.Idle() && CollapseExpandedBanner()) continue;
        if (gaveUpAt < 0 && ScreenClear() && ctx_.Idle() && DismissRatePopup()) continue;
        if (gaveUpAt < 0 && ScreenClear()) {
            ctx_.time = engine::Time::time - gameStart;
            ctx_.frame = frames;
            if (!bot->Step(ctx_)) {
                gaveUpAt = Now();
                o.reason = bot->Family() + " bot: " + (ctx_.reason.empty() ? "gave up" : ctx_.reason);
                ctx_.Cancel();
            }
        }
        Frame();
        ++frames;
    }
    o.seconds = Now() - start;
    ctx_.Cancel();
    FlushGestures();
    // The result popup shows after the interstitial (if any); only then is the result known to the player.
    SceneObject* popup = ui->PopupWin.get();
    if (WaitUntil([popup] { return popup && popup->activeInHierarchy(); }, options_.travelSeconds) != Wait::Done) {
        o.reason = "the result popup never showed";
        return o;
    }
    o.result = ui->lastResultWin() ? Result::Win : Result::Lose;
    o.reason.clear();
    return o;
}

void Runner::Report(int n, const LevelOutcome& o) {
    std::string name = LevelName(n);
    switch (o.result) {
        case Result::Win:
            ++won_;
            out_ << fmt::format("level {} {} win {:.2f}\n", n, name, o.seconds);
            break;
        case Result::Lose:
            ++lost_;
            out_ << fmt::format("level {} {} lose {:.2f}\n", n, name, o.seconds);
            break;
        case Result::Failed:
            ++failed_;
            // With --screenshot, a failed level leaves a picture of how the screen stood: <stem>_level<n>.png.
            if (!engine::App::config().screenshot.empty()) {
                std::filesystem::path shot = engine::App::config().screenshot;
                shot.replace_filename(shot.stem().string() + "_level" + std::to_string(n) + ".png");
                if (auto* rs = engine::RenderSystem::Instance()) rs->Screenshot(shot);
            }
            out_ << fmt::format("level {} {} failed {}\n", n, name, o.reason);
            break;
    }
    out_.flush();
}

int Runner::Run() {
    RegisterLevelBots();
    if (!SlideSplash()) {
        engine::Log::Error("autoplay: the splash screen's slider never became usable");
        // Nothing of the range can be played: each level of it is reported as failed.
        int count = LevelCount();
        int last = options_.lastLevel > 0 ? options_.lastLevel : count;
        for (int n = std::max(1, options_.firstLevel); n <= last; ++n) {
            LevelOutcome o;
            o.reason = "the game never reached the splash screen";
            Report(n, o);
        }
        out_ << fmt::format("autoplay: {} won, {} lost, {} failed\n", won_, lost_, failed_);
        return 2;
    }
    int count = LevelCount();
    int first = std::max(1, options_.firstLevel);
    int last = options_.lastLevel > 0 ? std::min(options_.lastLevel, count) : count;
    int next = first;
    while (next <= last && !engine::App::quitRequested()) {
        auto somewhere = [this] { return NewLevelRunning() || HomeShowing(); };
        if (WaitUntil(somewhere, options_.travelSeconds) != Wait::Done) {
            LevelOutcome o;
            o.reason = "could not reach the level";
            Report(next, o);
            break;
        }
        if (!NewLevelRunning()) {
            if (!EnterFromHome(next)) {
                LevelOutcome o;
                o.reason = "could not start the level from the home screen";
                Report(next, o);
                break;
            }
            continue;
        }
        LevelLoader* loader = RunningLoader();
        int n = loader->level;
        if (n != next) {
            // Not the level the range asks for (a first run always starts at level 1): back home, then pick it.
            lastLoader_ = loader->InstanceId();
            if (!GoHome()) {
                LevelOutcome o;
                o.reason = "could not go home to pick the level";
                Report(next, o);
                break;
            }
            continue;
        }
        LevelOutcome outcome = PlayLevel(loader);
        Report(n, outcome);
        next = n + 1;
        if (next > last) break;
        bool moved = outcome.result == Result::Failed ? SkipLevel() : LeaveResult();
        if (!moved) {
            engine::Log::Warn("autoplay: could not move on from level {}", n);
            LevelOutcome o;
            o.reason = "could not move on from the level before";
            Report(next, o);
            break;
        }
    }
    // Levels of the range that were never reached count as failed.
    int reported = won_ + lost_ + failed_;
    failed_ += std::max(0, last - first + 1 - reported);
    out_ << fmt::format("autoplay: {} won, {} lost, {} failed\n", won_, lost_, failed_);
    out_.flush();
    return lost_ == 0 && failed_ == 0 ? 0 : 1;
}

}  // namespace

int RunAutoplay(const AutoplayOptions& options) {
    std::ostream& out = options.out ? *options.out : std::cout;
    engine::AppConfig config = options.config;
    config.headless = !options.windowed;
    config.frames = -1;
    config.seconds = -1;
    config.script.clear();
    if (config.firstScene.empty()) config.firstScene = "Loading";
    std::filesystem::path fresh;
    if (config.dataDir.empty() && !config.memoryStore) {
        std::random_device rd;
        fresh = std::filesystem::temp_directory_path() / fmt::format("pb-autoplay-{:08x}", rd());
        std::filesystem::create_directories(fresh);
        config.dataDir = fresh;
    }
    InstallGame();
    // The run's analytics go to its own data folder, never to a player's.
    platform::EventServicesOptions events;
    if (!config.memoryStore) events.dataDir = config.dataDir;
    platform::EventServices::Start(events);
    int code = 2;
    if (engine::App::Init(config)) {
        Runner runner(options, out);
        code = runner.Run();
    } else {
        engine::Log::Error("autoplay: the game did not start");
    }
    engine::App::Shutdown();
    platform::EventServices::Stop();
    if (!fresh.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(fresh, ec);
    }
    return code;
}
