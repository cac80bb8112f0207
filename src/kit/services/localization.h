// Localization: the interface languages, the word entries of the file "LocalizationFile", the manager that picks
// the current language (device language on the first run, then "LanguageSaveFile"), the static facade API the
// screens call and the label behaviour that shows one word in the current language.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/object.h"
#include "kit/services/enum_utils.h"

namespace ZetToolKit {

/// Numbers follow the engine's system-language numbering.
ZET_ENUM(SupportedLanguages, int, English = 10, Vietnamese = 39)

/// The numbers are the ones stored in the word file; the game's own words follow from 28 on.
ZET_ENUM(WordIDs, int, IDSettings = 0, IDLoaing = 1, IDWaitingData = 2, IDSlideToPlay = 3, IDHome = 4, IDSkip = 5,
         IDLangague = 7, IDRating = 8, IDRateUs = 9, IDUnlock = 10, IDUnlockLevel = 11, IDPlay = 12,
         IDSpecialLevel = 13, IDVideoNotReady = 14, IDSwipeToPlay = 19, IDGet10ToPass = 20, IDChecking = 21,
         IDNetworkconnection = 22, IDContentInternet = 23, IDNoConnection = 24, IDRetry = 25, IDOK = 26,
         IDEndContent = 27, IDSound = 28, IDMusic = 29, IDVibrate = 30, IDNew = 31, IDComingSoon = 32, IDNoThanks = 33,
         IDSpecial = 34, IDBeatTheClock = 35, IDLevelComplete = 36, IDTryAgain = 37, IDRateQuestion = 38)

/// What a label holds when its file named no word the game knows: it shows nothing rather than another word.
inline constexpr WordIDs kUnknownWordID = static_cast<WordIDs>(-1);

struct Translation {
    SupportedLanguages language = SupportedLanguages::English;
    std::string word;
};

struct TranslatedWord {
    /// Editor display state only.
    bool folded = false;
    std::string ID;
    WordIDs enumID = WordIDs::IDSettings;
    std::vector<Translation> translations;
};

struct AllAppTexts {
    std::vector<TranslatedWord> allText;
};

/// Settings asset "LocalizationData".
struct LocalizationData {
    /// Used when the device language is not a supported one.
    SupportedLanguages defaultLanguage = SupportedLanguages::English;
    /// Kept for the editor; not read at run time.
    SupportedLanguages currentLanguage = SupportedLanguages::English;
};

// The word file writes enumeration values as numbers, so these write numbers too (a name is read as well).
void to_json(nlohmann::json& j, const Translation& t);
void from_json(const nlohmann::json& j, Translation& t);
void to_json(nlohmann::json& j, const TranslatedWord& w);
void from_json(const nlohmann::json& j, TranslatedWord& w);
void to_json(nlohmann::json& j, const AllAppTexts& a);
void from_json(const nlohmann::json& j, AllAppTexts& a);
void from_json(const nlohmann::json& j, LocalizationData& d);

/// The label contract: a localized label refreshes its text on demand.
class ILocalizationComponent {
public:
    virtual ~ILocalizationComponent() = default;
    virtual void Refresh() = 0;
};

/// The device's interface language: on desktop the language part of LANG (LC_ALL / LC_MESSAGES first, as the C
/// library orders them); none when unset or not a supported language.
std::optional<SupportedLanguages> DeviceLanguage();

class LocalizationManager : public engine::Component {
public:
    static constexpr const char* kSaveKey = "LanguageSaveFile";
    /// The word file, a settings asset (settings/LocalizationFile.json).
    static constexpr const char* kWordFile = "LocalizationFile";

    inline static engine::Ref<LocalizationManager> instance;
    /// On first use creates the persistent object "LocalizationManager" and reads the words, the settings and the
    /// language.
    static LocalizationManager* Instance();

    std::vector<SupportedLanguages> supportedLanguages;
    SupportedLanguages currentLanguage = SupportedLanguages::English;
    AllAppTexts allWords;
    /// False when the word file is missing or cannot be read: labels then keep the texts they were made with
    /// (the screens' own English) instead of going blank.
    bool wordFileRead = false;

    /// The word in the current language; empty when the entry has no translation for it, empty and warned when
    /// there is no entry with that identifier.
    std::string GetText(WordIDs wordID) const;
    /// Refreshes every active label that implements the label contract.
    void LocalizationAllText();
    SupportedLanguages GetCurrentLanguage() const { return currentLanguage; }
    /// Sets it, stores its number under "LanguageSaveFile" and refreshes the labels.
    void SetCurrentLanguage(SupportedLanguages currentLang);
    /// Step through supportedLanguages with wrap-around; the choice is not stored.
    void NextLanguage();
    void PreviousLanguage();

    void OnDestroy() override;

private:
    void Initialize();
    void StepLanguage(int step);
};

/// The facade every screen calls; each operation forwards to LocalizationManager::Instance().
class API {
public:
    API() = delete;
    static std::string GetText(WordIDs wordID) { return LocalizationManager::Instance()->GetText(wordID); }
    static SupportedLanguages GetCurrentLanguage() { return LocalizationManager::Instance()->GetCurrentLanguage(); }
    static void SetCurrentLanguage(SupportedLanguages language) {
        LocalizationManager::Instance()->SetCurrentLanguage(language);
    }
    static void NextLanguage() { LocalizationManager::Instance()->NextLanguage(); }
    static void PreviousLanguage() { LocalizationManager::Instance()->PreviousLanguage(); }
    static void LocalizationAllText() { LocalizationManager::Instance()->LocalizationAllText(); }
};

/// Shows the word wordID on the engine::Text of its object, when enabled and whenever the language changes.
/// A wordID that is not a WordIDs value (kUnknownWordID) leaves the label empty.
class LabelLocalizationComponent : public engine::Component, public ILocalizationComponent {
public:
    WordIDs wordID = WordIDs::IDSettings;
    /// True when the object carries no plain text label (decided when enabled); such a label is left as it is,
    /// since the engine has a single text kind.
    bool isUseTMPro = false;

    void OnEnable() override;
    void Refresh() override;
};

}  // namespace ZetToolKit

/// Scene files name a label's word by its identifier ("IDSettings"), by the identifier without its "ID" prefix
/// ("Settings") or by its number. A name the game does not know is one warning and an empty label, not a failed
/// screen: a typo in one caption must not take the whole screen down.
template <>
struct engine::FieldTraits<ZetToolKit::WordIDs> {
    static bool Read(const nlohmann::json& j, ZetToolKit::WordIDs& out, ReadContext& ctx);
    static nlohmann::json Write(ZetToolKit::WordIDs value, WriteContext& ctx);
};
