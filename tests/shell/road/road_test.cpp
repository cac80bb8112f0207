// The player's road through the whole game on a real data folder, with pointer events only: Loading, the splash
// slider, level 1 won by its bot, the result popup, level 2, back home through the settings, the home screen's
// grid, and a second start on the same folder that slides to the home screen. Then a road of its own to the first
// special level, left alone until its countdown runs out.
#include <gtest/gtest.h>

#include "engine/util/prefs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/anim/animation_state.h"
#include "engine/app/harness.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "kit/ads/advertisements.h"
#include "levels/common/level_bot.h"
#include "levels/install_game.h"
#include "platform/event_store/event_services.h"
#include "shell/home/level_button.h"
#include "shell/home/menu_controller.h"
#include "shell/popups/fade_controller.h"
#include "shell/popups/popup_timed_level.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/startup/loading_screen_controller.h"
#include "shell/startup/slider_init.h"
#include "shell/ui/fx_end_game.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/skeleton_graphic.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

namespace {

/// A player on the headless app: every frame goes through the gesture queue, so taps and drags reach the game as
/// one pointer event per frame; every wait is bounded in simulated seconds.
class Player {
public:
    explicit Player(const std::filesystem::path& dataDir) {
        // Each player is a fresh start of the app: the ad manager's statics left by an earlier one would hold the
        // loading screen's app-open step.
        ZetToolKit::Advertisements::ResetForTests();
        InstallGame();
        RegisterLevelBots();
        platform::EventServicesOptions events;
        events.dataDir = dataDir;
        platform::EventServices::Start(events);
        Harness::Options o;
        o.memoryStore = false;
        o.dataDir = dataDir;
        o.firstScene = "Loading";
        h = std::make_unique<Harness>(o);
        ctx.SetFrameSeconds(static_cast<float>(App::config().fixedDt));
    }
    ~Player() {
        h.reset();
        platform::EventServices::Stop();
    }

    void Frame() {
        ctx.Pump();
        App::Step();
    }
    bool WaitUntil(const std::function<bool()>& pred, float seconds = 180) {
        float end = Time::unscaledTime + seconds;
        while (!pred()) {
            if (Time::unscaledTime > end) return false;
            Frame();
        }
        return true;
    }
    /// As WaitUntil, giving real time to what completes on its own clock (the services' web probes, the ad
    /// sandbox's answers): about 1 ms per frame, at most maxFrames frames.
    bool WaitUntilWithServices(const std::function<bool()>& pred, int maxFrames = 8000) {
        for (int i = 0; i < maxFrames && !pred(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    void WaitSeconds(float seconds) {
        float end = Time::unscaledTime + seconds;
        while (Time::unscaledTime < end) Frame();
    }
    void Flush() {
        while (!ctx.Idle()) Frame();
    }

    static bool ScreenClear() {
        FadeController* fade = FadeController::instance.get();
        return !fade || (!fade->IsCovering() && fade->CurrentAlpha() <= 0.001f);
    }
    static bool Shown(SceneObject* o) { return o && o->activeInHierarchy(); }
    static bool CentreOf(SceneObject* o, Vec2& out) {
        auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
        if (!rt) return false;
        Vec3 c[4];
        rt->GetWorldCorners(c);
        out = Vec2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        return true;
    }
    /// Visible, interactable, on screen and the front-most element at its own centre: what a finger can press.
    static bool Pressable(SceneObject* o, Vec2& at) {
        if (!Shown(o) || !CentreOf(o, at)) return false;
        if (auto* s = o->GetComponent<Selectable>(); s && !s->IsInteractable()) return false;
        Vec2 size = Input::screenSize();
        if (at.x < 0 || at.y < 0 || at.x > size.x || at.y > size.y) return false;
        auto hits = UiSystem::RaycastAll(at);
        if (hits.empty() || !hits.front().gameObject) return false;
        return hits.front().gameObject == o || hits.front().gameObject->transform()->IsChildOf(o->transform());
    }
    /// Taps an element once it has stood still and pressable for a few frames (popups grow in, buttons slide in).
    bool Press(SceneObject* o, float seconds = 10) {
        Ref<SceneObject> ref(o);
        Vec2 last(-1, -1);
        int steady = 0;
        float end = Time::unscaledTime + seconds;
        while (Time::unscaledTime <= end) {
            Vec2 at;
            if (ref && Pressable(ref.get(), at) && ScreenClear()) {
                steady = std::fabs(at.x - last.x) < 0.5f && std::fabs(at.y - last.y) < 0.5f ? steady + 1 : 0;
                last = at;
                if (steady >= 4) {
                    ctx.TapScreen(at);
                    Flush();
                    return true;
                }
            } else {
                steady = 0;
            }
            Frame();
        }
        return false;
    }
    static SceneObject* Under(SceneObject* root, std::string_view path) {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    static SceneObject* Ui(std::string_view path) {
        UIController* ui = UIController::instance.get();
        return ui ? Under(ui->gameObject(), path) : nullptr;
    }
    static std::string Scene() { return SceneManager::GetActiveScene().name(); }
    /// The loader of the level scene on screen, once the fade has lifted (0 when none).
    static int RunningLevel() {
        LevelLoader* l = LevelLoader::instance.get();
        if (!l || !l->gameObject()->activeInHierarchy() || !ScreenClear()) return 0;
        if (l->gameObject()->scene() != &SceneManager::GetActiveScene()) return 0;
        return l->level;
    }
    static bool HomeShowing() {
        return Scene() == "Home" && MenuController::instance && ScreenClear() && !LevelLoader::instance;
    }

    /// Waits for the splash slider to be usable and slides its handle to the far end of the track.
    bool SlideSplash(float& value) {
        SliderInit* init = nullptr;
        auto ready = [&init] {
            init = SceneObject::FindObjectOfType<SliderInit>();
            return init && init->slider && init->slider->IsInteractable() && !init->CheckOneTime && ScreenClear() &&
                   Scene() == "Splash";
        };
        if (!WaitUntil(ready)) return false;
        WaitSeconds(0.3f);
        Slider* slider = init->slider.get();
        SceneObject* handle = slider->handleRect ? slider->handleRect->gameObject() : slider->gameObject();
        SceneObject* area = slider->handleRect && slider->handleRect->parentRect()
                                ? slider->handleRect->parentRect()->gameObject()
                                : slider->gameObject();
        Vec2 from;
        if (!CentreOf(handle, from)) return false;
        Vec3 c[4];
        area->GetComponent<RectTransform>()->GetWorldCorners(c);
        ctx.DragScreen(from, Vec2(c[2].x, from.y), 24, 3);
        Flush();
        value = init ? init->slider->value : 0;
        return init && init->CheckOneTime;
    }

    /// Plays the level on screen with its family's bot until a result is taken.
    bool PlayWithBot(std::string& why) {
        LevelBot* bot = LevelBots::Find();
        if (!bot) {
            why = "no bot recognises the level";
            return false;
        }
        bot->Begin();
        ctx = BotContext();
        ctx.SetFrameSeconds(static_cast<float>(App::config().fixedDt));
        float start = Time::time;
        int frames = 0;
        UIController* ui = UIController::instance.get();
        float end = Time::unscaledTime + 120;
        while (ui && !ui->resultTakenForPlay()) {
            if (Time::unscaledTime > end) {
                why = "no result within 120 s";
                return false;
            }
            if (ScreenClear()) {
                ctx.time = Time::time - start;
                ctx.frame = frames;
                if (!bot->Step(ctx)) {
                    why = bot->Family() + " bot: " + ctx.reason;
                    return false;
                }
            }
            Frame();
            ++frames;
        }
        ctx.Cancel();
        Flush();
        return ui != nullptr;
    }

    /// The settings popup's home button, from a level on screen.
    bool GoHome() {
        if (!Press(Ui("PopupUIHolder/BtnSettings"))) return false;
        UIController* ui = UIController::instance.get();
        SceneObject* settings = ui ? ui->PopupSettings.get() : nullptr;
        if (!settings || !WaitUntil([settings] { return Shown(settings); }, 5)) return false;
        if (!Press(Under(settings, "Content/BtnHome"))) return false;
        return WaitUntil([] { return HomeShowing(); });
    }
    /// Taps the home screen's button of an unlocked level on the page showing.
    bool EnterFromHome(int level) {
        LevelButton* button = nullptr;
        for (LevelButton* b : SceneObject::FindObjectsOfType<LevelButton>())
            if (b->level == level && !b->isContentEnd && b->isUnlock && Shown(b->gameObject())) button = b;
        if (!button || !Press(button->gameObject())) return false;
        return WaitUntil([level] { return RunningLevel() == level; });
    }

    std::unique_ptr<Harness> h;
    BotContext ctx;
};

bool SpecialOfferOpen() {
    PopupSpecialLevel* offer = PopupSpecialLevel::instance.get();
    return offer && offer->gameObject()->activeInHierarchy();
}

std::string TrackName(SkeletonGraphic* g) {
    auto* state = g ? g->GetAnimationState() : nullptr;
    auto* entry = state ? state->GetCurrent(0) : nullptr;
    return entry ? entry->AnimationName() : std::string();
}

/// One data folder for both runs of the road: the second start must see what the first one stored.
std::filesystem::path RoadDir() { return std::filesystem::temp_directory_path() / "pb-road-test"; }

}  // namespace

TEST(Road, FirstRunFromLoadingToAHomeLevel) {
    std::filesystem::remove_all(RoadDir());
    std::filesystem::create_directories(RoadDir());
    Player p(RoadDir());
    ASSERT_TRUE(p.h->ok());

    // Loading: the bar fills to the end before the splash takes over.
    ASSERT_EQ(Player::Scene(), "Loading");
    float fillLow = 2, fillHigh = -1;
    ASSERT_TRUE(p.WaitUntil([&] {
        if (auto* l = LoadingScreenController::instance.get(); l && l->loadingSlider) {
            fillLow = std::min(fillLow, l->loadingSlider->fillAmount);
            fillHigh = std::max(fillHigh, l->loadingSlider->fillAmount);
        }
        return Player::Scene() == "Splash";
    })) << "still on " << Player::Scene();
    EXPECT_LT(fillLow, 1.0f);
    EXPECT_FLOAT_EQ(fillHigh, 1.0f);

    // Splash: the slide past the start threshold starts the first level.
    float value = 0;
    ASSERT_TRUE(p.SlideSplash(value)) << "the splash slider did not fire";
    EXPECT_FLOAT_EQ(value, SliderInit::kFireValue);  // pinned at the threshold once it fires
    ASSERT_TRUE(p.WaitUntil([] { return Player::RunningLevel() != 0; })) << "on " << Player::Scene();
    EXPECT_EQ(Player::RunningLevel(), 1);
    EXPECT_EQ(Player::Scene(), "Level_1");

    // Level 1 won by its bot: the result popup with confetti, and the effects the next entry asks for.
    std::string why;
    ASSERT_TRUE(p.PlayWithBot(why)) << why;
    UIController* ui = UIController::instance.get();
    ASSERT_TRUE(p.WaitUntil([ui] { return Player::Shown(ui->PopupWin.get()); })) << "no result popup";
    EXPECT_TRUE(ui->lastResultWin());
    EXPECT_TRUE(Player::Shown(ui->objConfetti.get()));
    LevelController* lc = LevelController::instance.get();
    ASSERT_TRUE(lc && ui->fxEndGame);
    CapybaraEndGame* capybara = ui->fxEndGame->capybaraEndGame.get();
    ASSERT_TRUE(capybara);
    if (lc->ShowEndGame(1)) {
        EXPECT_TRUE(Player::Shown(capybara->gameObject()));
        EXPECT_GE(ui->fxEndGame->lastPicked(), 0);
        EXPECT_EQ(TrackName(capybara->skeletonGraphic.get()), capybara->Dance2);
    } else {
        EXPECT_FALSE(Player::Shown(capybara->gameObject()));
        EXPECT_EQ(ui->fxEndGame->lastPicked(), -1);
    }
    EXPECT_EQ(UserData::SelectedLevel(), 2);

    // Next: level 2.
    ASSERT_TRUE(p.Press(Player::Ui("PopupWin/Buttons/ContentEnd/BtnNext"))) << "next button not pressable";
    ASSERT_TRUE(p.WaitUntil([] { return Player::RunningLevel() == 2; })) << "on " << Player::Scene();
    EXPECT_FALSE(ui->resultTakenForPlay());
    EXPECT_FALSE(Player::Shown(ui->objConfetti.get()));

    // Level 2 (drag and drop) has no losing move: a wrong drop only sends the item back. The way out that a
    // player who gives up takes is the settings popup's home button, so the loss's result popup (no confetti,
    // the capybara crying) is not on this road.
    ASSERT_TRUE(p.Press(Player::Ui("PopupUIHolder/BtnSettings"))) << "settings button not pressable";
    SceneObject* settings = ui->PopupSettings.get();
    ASSERT_TRUE(p.WaitUntil([settings] { return Player::Shown(settings); }, 5));
    ASSERT_TRUE(p.Press(Player::Under(settings, "Content/BtnHome"))) << "settings' home button not pressable";
    ASSERT_TRUE(p.WaitUntil([] { return Player::HomeShowing(); })) << "on " << Player::Scene();
    p.WaitSeconds(1.0f);  // the grid snaps to the selected level's page

    // Home: levels 1 and 2 entered (unlocked, no NEW), every later one locked; one page, on the first.
    MenuController* menu = MenuController::instance.get();
    ASSERT_TRUE(menu);
    EXPECT_EQ(UserData::MaxLevelReach(), 2);
    EXPECT_EQ(menu->totalTab, MenuController::PagesFor(2, lc->LevelCount()));
    ASSERT_TRUE(menu->dynamicContent);
    EXPECT_EQ(menu->dynamicContent->pageCount(), menu->totalTab);
    EXPECT_EQ(menu->dynamicContent->currentPage(), MenuController::PageOfLevel(UserData::SelectedLevel()));
    int seen = 0;
    LevelButton* first = nullptr;
    for (LevelButton* b : SceneObject::FindObjectsOfType<LevelButton>()) {
        if (b->isContentEnd || b->level < 1) continue;
        ++seen;
        bool unlocked = b->level <= 2;
        SCOPED_TRACE("level " + std::to_string(b->level));
        EXPECT_EQ(b->isUnlock, unlocked);
        EXPECT_EQ(Player::Shown(b->objLock.get()), !unlocked);
        EXPECT_FALSE(Player::Shown(b->objNotPlayYet.get()));  // NEW is for an unlocked level never entered
        if (b->level == 1) first = b;
    }
    EXPECT_GE(seen, 3);

    // An unlocked level on the grid starts when tapped.
    ASSERT_TRUE(first);
    ASSERT_TRUE(p.Press(first->gameObject())) << "level 1's button not pressable";
    ASSERT_TRUE(p.WaitUntil([] { return Player::RunningLevel() == 1; })) << "on " << Player::Scene();
    EXPECT_EQ(Player::Scene(), "Level_1");
}

TEST(Road, SecondRunSlidesToHome) {
    // A data folder as a first run leaves it (the first level entered, level 2 reached), written through the same
    // store the game opens, so this test stands alone and can run beside the others.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pb-road-second-run";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Prefs::Use(engine::OpenSqliteStore(dir / "prefs.db"));
    UserData::firstTimeOpen(true);
    UserData::MaxLevelReach(2);
    engine::Prefs::Use(engine::MakeMemoryStore());
    {
        Player p(dir);
        ASSERT_TRUE(p.h->ok());
        float value = 0;
        ASSERT_TRUE(p.SlideSplash(value)) << "the splash slider did not fire";
        ASSERT_TRUE(p.WaitUntil([] { return Player::HomeShowing() || Player::RunningLevel() != 0; }))
            << "on " << Player::Scene();
        EXPECT_EQ(Player::Scene(), "Home");
        EXPECT_EQ(UserData::MaxLevelReach(), 2);
    }
    std::filesystem::remove_all(dir);
}

TEST(Road, ASpecialLevelLeftToRunOutIsLostWithTheCryingCapybara) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pb-road-special-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        Player p(dir);
        ASSERT_TRUE(p.h->ok());
        ASSERT_TRUE(p.WaitUntilWithServices([] { return Player::Scene() == "Splash"; })) << "on " << Player::Scene();
        float value = 0;
        ASSERT_TRUE(p.SlideSplash(value)) << "the splash slider did not fire";
        ASSERT_TRUE(p.WaitUntil([] { return Player::RunningLevel() != 0; })) << "on " << Player::Scene();

        // Levels 1-3 won by their bots, each left through the result popup's next button.
        UIController* ui = UIController::instance.get();
        LevelController* lc = LevelController::instance.get();
        ASSERT_TRUE(ui && lc);
        ASSERT_FALSE(lc->IsSpecialLevel(0) || lc->IsSpecialLevel(1) || lc->IsSpecialLevel(2));
        ASSERT_TRUE(lc->IsSpecialLevel(3)) << "the catalogue's fourth level is no longer the special one";
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE("level " + std::to_string(n));
            ASSERT_EQ(Player::RunningLevel(), n);
            std::string why;
            ASSERT_TRUE(p.PlayWithBot(why)) << why;
            ASSERT_TRUE(p.WaitUntil([ui] { return Player::Shown(ui->PopupWin.get()); })) << "no result popup";
            ASSERT_TRUE(ui->lastResultWin());
            ASSERT_TRUE(p.Press(Player::Ui("PopupWin/Buttons/ContentEnd/BtnNext"))) << "next button not pressable";
            if (n < 3) {
                ASSERT_TRUE(p.WaitUntil([n] { return Player::RunningLevel() == n + 1; })) << "on " << Player::Scene();
            }
        }

        // Level 4 is special: its offer comes first. Without the offer's video, the player passes it (which moves
        // on to level 5), goes home and opens level 4 from its button, unlocked by the win of level 3.
        ASSERT_TRUE(p.WaitUntil([] { return Player::RunningLevel() == 4 || SpecialOfferOpen(); }))
            << "neither level 4 nor its offer; on " << Player::Scene();
        if (SpecialOfferOpen()) {
            ASSERT_TRUE(p.Press(Player::Under(PopupSpecialLevel::instance->gameObject(), "Content/BtnPlay")));
            if (!p.WaitUntil([] { return Player::RunningLevel() == 4; }, 30)) {
                ASSERT_TRUE(SpecialOfferOpen()) << "the offer closed without starting level 4";
                ASSERT_TRUE(p.Press(Player::Under(PopupSpecialLevel::instance->gameObject(), "Content/BtnNoThanks")));
                ASSERT_TRUE(p.WaitUntil([] { return Player::RunningLevel() != 0 || Player::HomeShowing(); }))
                    << "on " << Player::Scene();
                if (!Player::HomeShowing()) {
                    EXPECT_EQ(Player::RunningLevel(), 5);
                    ASSERT_TRUE(p.GoHome()) << "could not go home from level " << Player::RunningLevel();
                }
                p.WaitSeconds(1.0f);  // the grid snaps to the selected level's page
                ASSERT_TRUE(p.EnterFromHome(4)) << "level 4 did not start from the home screen";
            }
        }
        ASSERT_EQ(Player::RunningLevel(), 4);
        EXPECT_EQ(Player::Scene(), "Level_4");
        float entered = Time::unscaledTime;

        // The countdown runs with the level untouched: no pointer event reaches the game from here on.
        LevelTimer* timer = LevelTimer::instance.get();
        ASSERT_TRUE(timer && timer->textTimer && timer->goFail && timer->goWin);
        EXPECT_TRUE(Player::Shown(ui->PopupTimer.get()));
        ASSERT_TRUE(p.WaitUntil([timer] { return timer->IsCounting(); }, 5)) << "the countdown never started";
        EXPECT_FALSE(Player::Shown(timer->goFail.get()));
        ASSERT_TRUE(p.WaitUntil([timer] { return Player::Shown(timer->goFail.get()); }, 40)) << "time never ran out";
        float zero = Time::unscaledTime;
        // The 3 s intro may start under the fade; the 30 s countdown runs in full after it.
        EXPECT_GE(zero - entered, 29.95f);
        EXPECT_LE(zero - entered, 33.5f);
        EXPECT_EQ(timer->textTimer->text, "00:00");
        EXPECT_FALSE(Player::Shown(timer->goWin.get()));
        EXPECT_FALSE(Player::Shown(ui->PopupWin.get()));

        // The loss is reported 1 s after 00:00; the result popup follows once the result's interstitial (if one
        // shows) has closed: no confetti, the capybara crying, the timer left at 00:00 and failed.
        EXPECT_FALSE(ui->resultTakenForPlay());
        ASSERT_TRUE(p.WaitUntil([ui] { return ui->resultTakenForPlay(); }, 5)) << "no loss reported";
        EXPECT_NEAR(Time::unscaledTime - zero, 1.0f, 0.05f);
        ASSERT_TRUE(p.WaitUntilWithServices([ui] { return Player::Shown(ui->PopupWin.get()); })) << "no result popup";
        EXPECT_FALSE(ui->lastResultWin());
        EXPECT_FALSE(Player::Shown(ui->objConfetti.get()));
        ASSERT_TRUE(ui->fxEndGame);
        CapybaraEndGame* capybara = ui->fxEndGame->capybaraEndGame.get();
        ASSERT_TRUE(capybara);
        ASSERT_TRUE(lc->ShowEndGame(4)) << "the catalogue no longer asks for the result effects after level 4";
        EXPECT_TRUE(Player::Shown(capybara->gameObject()));
        EXPECT_EQ(TrackName(capybara->skeletonGraphic.get()), capybara->Cry);
        EXPECT_EQ(timer->textTimer->text, "00:00");
        EXPECT_TRUE(timer->goFail->activeSelf());
        EXPECT_FALSE(timer->goWin->activeSelf());
        p.WaitSeconds(1.0f);  // the result stays a loss: nothing later turns it into a win
        EXPECT_FALSE(ui->lastResultWin());
        EXPECT_FALSE(Player::Shown(ui->objConfetti.get()));
    }
    std::filesystem::remove_all(dir);
}
