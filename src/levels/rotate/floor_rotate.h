// FloorRotate: a picture turned by taps, each tap showing the next of its pre-drawn views until the right one shows.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/gfx/sprite_asset.h"
#include "engine/gfx/sprite_renderer.h"

class FloorRotate : public engine::Component {
public:
    /// The view shown; advanced by taps.
    int startIndex = 0;
    /// The view that wins.
    int rightIndex = 2;
    engine::Ref<engine::SpriteRenderer> spriteRendererFloor;
    /// The views in tap order.
    std::vector<engine::SpriteAsset> ListFloorSprite;
    engine::EventList actionCompleted;
    bool isCompleted = false;

    /// Checks the views reach rightIndex from below (a level that cannot is mended with a log line) and shows
    /// the start view.
    void Start() override;
    void OnPointerDown(const engine::PointerEventData& e) override;
    /// One tap: the next view; the right one completes the picture (once).
    void Turn();

private:
    void ShowView();
};
