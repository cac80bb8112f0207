// Localization: the shipped word file, the first-run language choice, text lookup fallbacks, language stepping and
// the labels following the language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/runtime.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "engine/util/prefs.h"
#include "engine/util/resources.h"
#include "kit/services/kit_test_env.h"
#include "kit/services/localization.h"
#include "kit/services/services_types.h"

namespace {

using namespace ZetToolKit;

/// Sets one environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_) setenv(name_, previous_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        engine::Prefs::Use(engine::MakeMemoryStore());
    }
    void TearDown() override { engine::Runtime::Reset(); }

    /// A word file with IDHome in both languages and IDPlay in English only.
    void WriteSmallWordFile(SupportedLanguages defaultLanguage = SupportedLanguages::English) {
        assets_.WriteSettings("LocalizationFile", R"({"allText": [
            {"folded": false, "ID": "IDHome", "enumID": 4,
             "translations": [{"language": 10, "word": "Home"}, {"language": 39, "word": "Trang chủ"}]},
            {"folded": true, "ID": "IDPlay", "enumID": 12, "translations": [{"language": 10, "word": "Play"}]}]})");
        assets_.WriteSettings("LocalizationData",
                              "{\"defaultLanguage\": " + std::to_string(static_cast<int>(defaultLanguage)) + "}");
    }

    ScopedEnv lcAll_{"LC_ALL", nullptr};
    ScopedEnv lcMessages_{"LC_MESSAGES", nullptr};
    kittest::TempAssets assets_;
};

TEST_F(LocalizationTest, ShippedWordFileHasEveryWordInBothLanguages) {
    engine::Resources::SetRoot(PB_ASSETS_DIR);
    ScopedEnv lang("LANG", "en_US.UTF-8");
    kittest::LogCapture log;
    for (SupportedLanguages language : {SupportedLanguages::English, SupportedLanguages::Vietnamese}) {
        API::SetCurrentLanguage(language);
        for (const auto& [id, name] : EnumUtils::Entries<WordIDs>())
            EXPECT_FALSE(API::GetText(id).empty()) << name << " in " << EnumUtils::ToString(language);
    }
    EXPECT_EQ(log.CountContaining("not found", engine::LogLevel::Warning), 0);
    EXPECT_EQ(LocalizationManager::Instance()->allWords.allText.size(), EnumUtils::Count<WordIDs>());
    API::SetCurrentLanguage(SupportedLanguages::Vietnamese);
    EXPECT_EQ(API::GetText(WordIDs::IDSettings), "Cài đặt");
}

TEST_F(LocalizationTest, FirstRunTakesTheDeviceLanguageOrTheDefault) {
    struct Case {
        const char* lang;
        SupportedLanguages defaultLanguage;
        SupportedLanguages expected;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", SupportedLanguages::English, SupportedLanguages::English},
        {"fr_FR.UTF-8", SupportedLanguages::Vietnamese, SupportedLanguages::Vietnamese},
        {"vi_VN.UTF-8", SupportedLanguages::English, SupportedLanguages::Vietnamese},
        {"en_GB", SupportedLanguages::Vietnamese, SupportedLanguages::English},
        {nullptr, SupportedLanguages::Vietnamese, SupportedLanguages::Vietnamese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(unset)");
        engine::Runtime::Reset();
        engine::Prefs::Use(engine::MakeMemoryStore());
        WriteSmallWordFile(c.defaultLanguage);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(API::GetCurrentLanguage(), c.expected);
        EXPECT_EQ(engine::Prefs::GetInt(LocalizationManager::kSaveKey, -2), static_cast<int>(c.expected));
    }
}

TEST_F(LocalizationTest, StoredChoiceWinsOverTheDeviceLanguage) {
    WriteSmallWordFile();
    ScopedEnv lang("LANG", "vi_VN.UTF-8");
    engine::Prefs::SetInt(LocalizationManager::kSaveKey, 10);
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::English);

    // An unknown stored number is kept as it is: every text is then empty, without a crash.
    engine::Runtime::Reset();
    engine::Prefs::SetInt(LocalizationManager::kSaveKey, 77);
    EXPECT_EQ(static_cast<int>(API::GetCurrentLanguage()), 77);
    EXPECT_EQ(API::GetText(WordIDs::IDHome), "");
    API::NextLanguage();
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::English);
}

TEST_F(LocalizationTest, MissingTranslationIsEmptyAndUnknownIdentifierWarns) {
    WriteSmallWordFile();
    ScopedEnv lang("LANG", "vi_VN");
    kittest::LogCapture log;
    EXPECT_EQ(API::GetText(WordIDs::IDHome), "Trang chủ");
    EXPECT_EQ(API::GetText(WordIDs::IDPlay), "");
    EXPECT_EQ(log.CountContaining("not found", engine::LogLevel::Warning), 0);
    EXPECT_EQ(API::GetText(WordIDs::IDRetry), "");
    EXPECT_EQ(log.Count("IDRetry not found. Check your spelling or add it inside Settings Window"), 1);
}

TEST_F(LocalizationTest, MissingOrDamagedFilesGiveEmptyTextsAndOneError) {
    ScopedEnv lang("LANG", "fr_FR");
    assets_.WriteSettings("LocalizationFile", "{\"allText\": [ {\"enumID\": ");
    kittest::LogCapture log;
    EXPECT_EQ(API::GetText(WordIDs::IDHome), "");
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::English);
    EXPECT_EQ(log.CountContaining("Localization is not configured", engine::LogLevel::Error), 1);
    EXPECT_EQ(log.Count("IDHome not found. Check your spelling or add it inside Settings Window"), 1);
    EXPECT_EQ(log.CountContaining("the word file LocalizationFile cannot be read", engine::LogLevel::Error), 1);

    // The screens do not go blank: a label keeps the text it was made with, through language changes too.
    engine::SceneObject* o = engine::SceneObject::Create("Label");
    engine::Text* text = o->AddComponent<engine::Text>();
    text->SetText("Home");
    o->AddComponent<LabelLocalizationComponent>()->wordID = WordIDs::IDHome;
    API::NextLanguage();
    EXPECT_EQ(text->text, "Home");
}

TEST_F(LocalizationTest, NextAndPreviousWrapWithoutStoring) {
    WriteSmallWordFile();
    ScopedEnv lang("LANG", "vi_VN");
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::Vietnamese);
    API::NextLanguage();
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::English);
    API::PreviousLanguage();
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::Vietnamese);
    API::PreviousLanguage();
    EXPECT_EQ(API::GetCurrentLanguage(), SupportedLanguages::English);
    EXPECT_EQ(engine::Prefs::GetInt(LocalizationManager::kSaveKey, -2), 39);
}

TEST_F(LocalizationTest, LabelsFollowTheLanguageWhileActive) {
    WriteSmallWordFile();
    ScopedEnv lang("LANG", "vi_VN");
    auto makeLabel = [](WordIDs id) {
        engine::SceneObject* o = engine::SceneObject::Create("Label");
        engine::Text* text = o->AddComponent<engine::Text>();
        text->SetText("placeholder");
        o->SetActive(false);
        o->AddComponent<LabelLocalizationComponent>()->wordID = id;
        return text;
    };
    engine::Text* home = makeLabel(WordIDs::IDHome);
    engine::Text* play = makeLabel(WordIDs::IDPlay);
    EXPECT_EQ(home->text, "placeholder");  // not enabled yet

    home->gameObject()->SetActive(true);
    play->gameObject()->SetActive(true);
    EXPECT_EQ(home->text, "Trang chủ");
    EXPECT_EQ(play->text, "");  // no Vietnamese translation

    API::SetCurrentLanguage(SupportedLanguages::English);
    EXPECT_EQ(home->text, "Home");
    EXPECT_EQ(play->text, "Play");
    EXPECT_EQ(engine::Prefs::GetInt(LocalizationManager::kSaveKey, -2), 10);

    // A hidden label is left alone and catches up when shown again.
    play->gameObject()->SetActive(false);
    API::NextLanguage();
    EXPECT_EQ(home->text, "Trang chủ");
    EXPECT_EQ(play->text, "Play");
    play->gameObject()->SetActive(true);
    EXPECT_EQ(play->text, "");

    // A label object without a text: nothing to fill, nothing breaks.
    engine::SceneObject* bare = engine::SceneObject::Create("Bare");
    auto* label = bare->AddComponent<LabelLocalizationComponent>();
    EXPECT_TRUE(label->isUseTMPro);
    API::NextLanguage();
}

TEST_F(LocalizationTest, SceneFilesNameWordsByIdentifierShortNameOrNumber) {
    WriteSmallWordFile();
    ScopedEnv lang("LANG", "en_US");
    engine::RegisterUiTypes();
    RegisterServicesTypes();
    struct Case {
        nlohmann::json wordID;
        const char* english;
        const char* vietnamese;
        int warnings;  // when the file is read
    };
    const Case cases[] = {
        {"IDHome", "Home", "Trang chủ", 0},
        {"Home", "Home", "Trang chủ", 0},
        {4, "Home", "Trang chủ", 0},
        {"IDPlay", "Play", "", 0},
        // Unknown names and numbers that are no identifier: one warning each, an empty label, the screen loads.
        {"Bogus", "", "", 1},
        {6, "", "", 1},
    };
    nlohmann::json doc = {{"objects", nlohmann::json::array()}};
    for (size_t i = 0; i < std::size(cases); ++i)
        doc["objects"].push_back(
            {{"id", i + 1},
             {"name", "Label" + std::to_string(i)},
             {"components",
              {{{"type", "RectTransform"}},
               {{"type", "Text"}, {"fields", {{"text", "placeholder"}}}},
               {{"type", "LabelLocalizationComponent"}, {"fields", {{"wordID", cases[i].wordID}}}}}}});

    kittest::LogCapture log;
    std::string error;
    auto data = engine::PrepareSceneData(doc, "labels.json", error);
    ASSERT_TRUE(data) << error;
    std::vector<engine::SceneObject*> labels = engine::InstantiateSceneData(*data);
    ASSERT_EQ(labels.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].wordID.dump());
        EXPECT_EQ(labels[i]->GetComponent<engine::Text>()->text, cases[i].english);
        std::string given = cases[i].wordID.is_string() ? cases[i].wordID.get<std::string>() : cases[i].wordID.dump();
        EXPECT_EQ(log.CountContaining("'" + given + "' is not a word identifier", engine::LogLevel::Warning),
                  cases[i].warnings);
    }
    API::SetCurrentLanguage(SupportedLanguages::Vietnamese);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(labels[i]->GetComponent<engine::Text>()->text, cases[i].vietnamese) << cases[i].wordID.dump();
    // The unknown labels were warned about once, when read; switching languages adds nothing.
    EXPECT_EQ(log.CountContaining("not a word identifier", engine::LogLevel::Warning), 2);
    EXPECT_EQ(log.CountContaining("not found", engine::LogLevel::Warning), 0);

    // A value that is not text or a number is a file error naming the field.
    doc["objects"][0]["components"][2]["fields"]["wordID"] = true;
    EXPECT_FALSE(engine::PrepareSceneData(doc, "labels.json", error));
    EXPECT_NE(error.find("wordID"), std::string::npos) << error;
}

}  // namespace
