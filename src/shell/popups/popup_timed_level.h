// PopupSpecialLevel: the special-level offer (play after a rewarded video, or pass the level over).
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class PopupSpecialLevel : public engine::Component {
public:
    engine::Ref<engine::Text> txtLevel;
    engine::Ref<engine::Image> imgPreview;
    /// The popup was opened as the way to the next level.
    bool showSpecialPopup = false;

    static inline engine::Ref<PopupSpecialLevel> instance;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    /// Rewarded video at the special-offer place; on reward the special level loads.
    void OnPlayTapped();
    /// Passes the special level over (SelectedLevel += 1) and hides the popup.
    void OnCloseTapped();
    void OnRefuse();

    /// The level number as the popup shows it: "0" + n below 100 (7 -> "07", 42 -> "042", 120 -> "120").
    static std::string LevelText(int n);

private:
    void Hide();
};
