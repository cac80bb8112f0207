#include "kit/services/localization.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "engine/util/log.h"
#include "engine/util/prefs.h"
#include "engine/util/resources.h"

namespace ZetToolKit {

namespace {

template <class T>
void ReadIfPresent(const nlohmann::json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) it->get_to(out);
}

}  // namespace

void to_json(nlohmann::json& j, const Translation& t) {
    j = {{"language", static_cast<int>(t.language)}, {"word", t.word}};
}
void from_json(const nlohmann::json& j, Translation& t) {
    ReadIfPresent(j, "language", t.language);
    ReadIfPresent(j, "word", t.word);
}
void to_json(nlohmann::json& j, const TranslatedWord& w) {
    j = {{"folded", w.folded}, {"ID", w.ID}, {"enumID", static_cast<int>(w.enumID)}, {"translations", w.translations}};
}
void from_json(const nlohmann::json& j, TranslatedWord& w) {
    ReadIfPresent(j, "folded", w.folded);
    ReadIfPresent(j, "ID", w.ID);
    ReadIfPresent(j, "enumID", w.enumID);
    ReadIfPresent(j, "translations", w.translations);
}
void to_json(nlohmann::json& j, const AllAppTexts& a) { j = {{"allText", a.allText}}; }
void from_json(const nlohmann::json& j, AllAppTexts& a) { ReadIfPresent(j, "allText", a.allText); }
void from_json(const nlohmann::json& j, LocalizationData& d) {
    ReadIfPresent(j, "defaultLanguage", d.defaultLanguage);
    ReadIfPresent(j, "currentLanguage", d.currentLanguage);
}

std::optional<SupportedLanguages> DeviceLanguage() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value) return std::nullopt;
    // "vi_VN.UTF-8", "en_US", "fr": the language code is what comes before '_', '.' or '@'.
    std::string code(value);
    code = code.substr(0, code.find_first_of("_.@"));
    if (code == "en") return SupportedLanguages::English;
    if (code == "vi") return SupportedLanguages::Vietnamese;
    return std::nullopt;
}

LocalizationManager* LocalizationManager::Instance() {
    if (!instance) {
        engine::SceneObject* o = engine::SceneObject::Create("LocalizationManager");
        engine::SceneObject::DontDestroyOnLoad(o);
        instance = o->AddComponent<LocalizationManager>();
        instance->Initialize();
    }
    return instance.get();
}

void LocalizationManager::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void LocalizationManager::Initialize() {
    allWords = {};
    wordFileRead = false;
    if (std::filesystem::exists(engine::Resources::PathOf(std::string("settings/") + kWordFile + ".json"))) {
        if (auto words = engine::Resources::Load<AllAppTexts>(kWordFile)) {
            allWords = std::move(*words);
            wordFileRead = true;
        }
    }
    if (!wordFileRead)
        engine::Log::Error("Localization: the word file {} cannot be read; labels keep their built-in texts",
                           kWordFile);

    std::optional<LocalizationData> data;
    if (std::filesystem::exists(engine::Resources::PathOf("settings/LocalizationData.json")))
        data = engine::Resources::Load<LocalizationData>("LocalizationData");
    if (!data) engine::Log::Error("Localization is not configured: the settings asset LocalizationData is missing");

    supportedLanguages.clear();
    for (const auto& [value, name] : EnumUtils::Entries<SupportedLanguages>()) supportedLanguages.push_back(value);

    if (!engine::Prefs::HasKey(kSaveKey)) engine::Prefs::SetInt(kSaveKey, -1);
    int stored = engine::Prefs::GetInt(kSaveKey, -1);
    SupportedLanguages language;
    if (stored == -1) {
        std::optional<SupportedLanguages> device = DeviceLanguage();
        language = device ? *device : (data ? data->defaultLanguage : SupportedLanguages::English);
    } else {
        // A stored number that is not a supported language is used as it is; its texts come back empty.
        language = static_cast<SupportedLanguages>(stored);
    }
    SetCurrentLanguage(language);
}

std::string LocalizationManager::GetText(WordIDs wordID) const {
    for (const TranslatedWord& entry : allWords.allText) {
        if (entry.enumID != wordID) continue;
        for (const Translation& t : entry.translations)
            if (t.language == currentLanguage) return t.word;
        return {};
    }
    engine::Log::Warn("{} not found. Check your spelling or add it inside Settings Window", EnumUtils::ToString(wordID));
    return {};
}

void LocalizationManager::LocalizationAllText() {
    for (engine::SceneObject* o : engine::Runtime::AllObjects()) {
        if (!o->activeInHierarchy() || o->isPendingDestroy()) continue;
        for (const auto& c : o->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* label = dynamic_cast<ILocalizationComponent*>(c.get())) label->Refresh();
        }
    }
}

void LocalizationManager::SetCurrentLanguage(SupportedLanguages currentLang) {
    currentLanguage = currentLang;
    engine::Prefs::SetInt(kSaveKey, static_cast<int>(currentLang));
    LocalizationAllText();
}

void LocalizationManager::StepLanguage(int step) {
    if (supportedLanguages.empty()) return;
    int count = static_cast<int>(supportedLanguages.size());
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (supportedLanguages[i] == currentLanguage) index = i;
    // From an unsupported stored language, stepping starts over at the first (or last) entry.
    if (index < 0) index = step > 0 ? count - 1 : 0;
    currentLanguage = supportedLanguages[((index + step) % count + count) % count];
    LocalizationAllText();
}

void LocalizationManager::NextLanguage() { StepLanguage(1); }
void LocalizationManager::PreviousLanguage() { StepLanguage(-1); }

void LabelLocalizationComponent::OnEnable() {
    isUseTMPro = gameObject()->GetComponent<engine::Text>() == nullptr;
    Refresh();
}

void LabelLocalizationComponent::Refresh() {
    auto* label = gameObject()->GetComponent<engine::Text>();
    if (!label) return;
    // An identifier the file could not name was warned about when it was read; asking for it would only repeat
    // that at every language change.
    if (!LocalizationManager::Instance()->wordFileRead) return;  // said once when the file was read
    label->SetText(EnumUtils::IsDefined(wordID) ? API::GetText(wordID) : std::string());
}

}  // namespace ZetToolKit

bool engine::FieldTraits<ZetToolKit::WordIDs>::Read(const nlohmann::json& j, ZetToolKit::WordIDs& out,
                                                     ReadContext& ctx) {
    using ZetToolKit::WordIDs;
    namespace EnumUtils = ZetToolKit::EnumUtils;
    std::optional<WordIDs> value;
    std::string given;
    if (j.is_string()) {
        given = j.get<std::string>();
        value = EnumUtils::Parse<WordIDs>(given);
        if (!value) value = EnumUtils::Parse<WordIDs>("ID" + given);
    } else if (j.is_number_integer()) {
        given = std::to_string(j.get<int64_t>());
        auto number = static_cast<WordIDs>(j.get<int64_t>());
        if (EnumUtils::IsDefined(number)) value = number;
    } else {
        ctx.Fail("expected a word identifier (a name such as \"IDSettings\" or a number), got " +
                 detail::Describe(j));
        return false;
    }
    if (!value) {
        // Read runs once to check the file and once for real; one warning is enough.
        if (!ctx.checking())
            engine::Log::Warn("Localization: '{}' is not a word identifier; its label stays empty", given);
        value = ZetToolKit::kUnknownWordID;
    }
    out = *value;
    return true;
}

nlohmann::json engine::FieldTraits<ZetToolKit::WordIDs>::Write(ZetToolKit::WordIDs value, WriteContext&) {
    if (ZetToolKit::EnumUtils::IsDefined(value)) return ZetToolKit::EnumUtils::ToString(value);
    return static_cast<int>(value);
}
