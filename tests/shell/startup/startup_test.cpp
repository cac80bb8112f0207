// Start-up: from the Loading scene through the services and the remote values to the loading bar and the
// splash screen, also when the catalogue text is damaged; the deferred ad continuations; the one-shot slider.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/util/prefs.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/shell_env.h"
#include "shell/startup/loading_screen_controller.h"
#include "shell/startup/main_controller.h"
#include "shell/startup/slider_init.h"

namespace fs = std::filesystem;

namespace {

/// A copy of the game's assets (links to every folder) whose FirebaseSettingsData gives `levelConfig` as the
/// default of the remote catalogue text.
class AssetsWithCatalogueText {
public:
    explicit AssetsWithCatalogueText(const std::string& levelConfig) {
        std::random_device rd;
        root = fs::temp_directory_path() / ("pb-shell-assets-" + std::to_string(rd()));
        fs::path source = PB_ASSETS_DIR;
        fs::create_directories(root / "settings");
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().filename() != "settings")
                fs::create_directory_symlink(entry.path(), root / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(source / "settings"))
            if (entry.path().filename() != "FirebaseSettingsData.json")
                fs::create_symlink(entry.path(), root / "settings" / entry.path().filename());
        std::ifstream in(source / "settings" / "FirebaseSettingsData.json");
        nlohmann::json j = nlohmann::json::parse(in, nullptr, true, true);
        for (auto& pair : j["CustomRemoteConfigs"])
            if (pair["key"] == "level_config") pair["value"] = levelConfig;
        std::ofstream(root / "settings" / "FirebaseSettingsData.json") << j.dump(2);
    }
    ~AssetsWithCatalogueText() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

class StartupTest : public shelltest::ShellTest {
protected:
    void SetUp() override {}  // each test starts the game its own way
    void StartGame(const fs::path& assets = {}) {
        engine::Harness::Options o;
        o.assets = assets;
        o.firstScene = "Loading";
        Start(o);
    }
    std::string ActiveScene() { return engine::SceneManager::GetActiveScene().name(); }
};

TEST_F(StartupTest, DamagedCatalogueTextStillReachesTheLoadingScreen) {
    for (const char* damaged : {"{\"levelName\": broken", "", R"([{"levelName":"Level_999"}])"}) {
        AssetsWithCatalogueText assets(damaged);
        StartGame(assets.root);
        shelltest::LogCapture log;
        ASSERT_TRUE(RunUntilServices([] {
            return LoadingScreenController::instance && LoadingScreenController::instance->asyncOperation;
        })) << "the loading bar never started ("
            << damaged << ")";
        EXPECT_EQ(UserData::level_config(), damaged) << "the remote text is stored as received";
        LevelController* lc = LevelController::instance.get();
        ASSERT_TRUE(lc && lc->gameData);
        auto shipped = ZetToolKit::GameData::LoadAsset("GameData");
        ASSERT_EQ(lc->LevelCount(), shipped->Count()) << "the asset's own list is kept";
        EXPECT_EQ(lc->LevelID(0), shipped->LevelID(0));
        EXPECT_EQ(log.Count("GameData: "), 1) << "one line names the problem (" << damaged << ")";
        ASSERT_NE(MainController::Instance(), nullptr);
        EXPECT_NE(MainController::Instance()->adsController, nullptr);
        harness.reset();
    }
}

TEST_F(StartupTest, RemoteCatalogueReplacesThePlayOrder) {
    AssetsWithCatalogueText assets(R"([{"levelName":"Level_2"},{"levelName":"Level_1","isSpecialLevel":true}])");
    StartGame(assets.root);
    ASSERT_TRUE(
        RunUntilServices([] { return MainController::Instance() && MainController::Instance()->adsController; }));
    LevelController* lc = LevelController::instance.get();
    ASSERT_EQ(lc->LevelCount(), 2);
    EXPECT_EQ(lc->GetCurrentLevel(), "Level_2");
    EXPECT_TRUE(lc->IsSpecialLevel(1));
}

TEST_F(StartupTest, LoadingBarFillsOnceTheSplashIsReady) {
    StartGame();
    ASSERT_TRUE(RunUntilServices(
        [] { return LoadingScreenController::instance && LoadingScreenController::instance->asyncOperation; }));
    LoadingScreenController* loading = LoadingScreenController::instance.get();
    ASSERT_TRUE(loading->loadingSlider);
    ASSERT_TRUE(loading->objLoading && loading->objWaitData);
    float highest = 0;
    bool waitShownEarly = false;
    while (ActiveScene() == "Loading" && engine::Time::time < 60) {
        highest = std::max(highest, loading->loadingSlider->fillAmount);
        if (loading->objWaitData->activeSelf() && loading->asyncOperation->progress < 0.9f) waitShownEarly = true;
        if (loading->_allTaskLoadDone) {
            EXPECT_FALSE(loading->objLoading->activeSelf());
        }
        harness->Step();
    }
    EXPECT_EQ(ActiveScene(), "Splash") << "the app-open wait ends and the splash takes over";
    EXPECT_LE(highest, 1.0f);
    EXPECT_FALSE(waitShownEarly);
}

TEST_F(StartupTest, ReloadedLoadingSceneKeepsTheFirstController) {
    StartGame();
    ASSERT_TRUE(
        RunUntilServices([] { return MainController::Instance() && MainController::Instance()->adsController; }));
    MainController* first = MainController::Instance();
    ZetToolKit::ZorMobileAdImplement* ads = first->adsController.get();
    ASSERT_TRUE(harness->LoadScene("Loading"));
    harness->Step(2);
    EXPECT_EQ(MainController::Instance(), first);
    EXPECT_EQ(first->adsController.get(), ads);
    EXPECT_EQ(engine::SceneObject::FindObjectsOfType<MainController>().size(), 1u);
}

TEST_F(StartupTest, AdContinuationsRunTwoFrameEndsLater) {
    StartGame();
    MainController* main = MainController::Instance();
    ASSERT_NE(main, nullptr);
    int runs = 0;
    main->CallBackInterAds();  // an empty slot does nothing
    main->onClosedInter = [&runs] { ++runs; };
    main->CallBackInterAds();
    main->CallBackInterAds();  // two reports: two runs of the same slot
    harness->Step();
    EXPECT_EQ(runs, 0) << "not at the end of the frame of the report";
    harness->Step();
    EXPECT_EQ(runs, 2);
    harness->Step(3);
    EXPECT_EQ(runs, 2) << "each report runs once";
    EXPECT_TRUE(main->onClosedInter) << "the slot keeps its continuation";
}

TEST_F(StartupTest, SliderFiresOnceAndTheFirstSlideEntersTheSelectedLevel) {
    Start();
    auto catalogue = std::make_shared<ZetToolKit::GameData>();
    catalogue->ListIcon = {engine::SpriteAsset::Svg("art/icons/1.svg"), engine::SpriteAsset::Svg("art/icons/2.svg")};
    ASSERT_TRUE(catalogue->RemoteConfigData(R"([{"levelName":"Level_2"},{"levelName":"Level_1"}])"));
    LevelController* lc = shelltest::MakeSession(catalogue);
    shelltest::UseCodeLevels({"Level_2"});
    engine::Runtime::BeginBatch();
    auto* o = engine::SceneObject::Create("Slider");
    auto* slider = o->AddComponent<engine::Slider>();
    auto* init = o->AddComponent<SliderInit>();
    engine::Runtime::EndBatch();
    int sounds = 0;
    init->actionCompleted.AddListener([&sounds] { ++sounds; });
    harness->Step();

    slider->SetValue(0.5f);
    EXPECT_FALSE(init->CheckOneTime);
    slider->SetValue(0.95f);
    EXPECT_TRUE(init->CheckOneTime);
    EXPECT_FLOAT_EQ(slider->GetValue(), SliderInit::kFireValue);
    EXPECT_FALSE(slider->interactable);
    EXPECT_EQ(sounds, 1);
    slider->SetValue(0.2f);
    slider->SetValue(1.0f);
    EXPECT_EQ(sounds, 1) << "it fires once";
    EXPECT_TRUE(UserData::firstTimeOpen());
    harness->Step(2);
    EXPECT_EQ(ActiveScene(), lc->LevelID(0)) << "a new player slides straight into level 1";
}

}  // namespace
