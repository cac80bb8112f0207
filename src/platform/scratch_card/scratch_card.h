// Scratch-card surface: a covering layer that a brush erases or paints back at a screen point, shown through a
// sprite mask over the layer's renderers, with a coarse coverage grid that measures the scratched share.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/object.h"
#include "engine/gfx/texture.h"
#include "engine/util/math.h"

namespace engine {
class SpriteMask;
}

namespace platform {

/// Erase takes the covering layer away under the brush; Restore paints it back.
enum class ScratchMode { Erase = 0, Restore = 1 };
PB_ENUM_NAMES(ScratchMode, {ScratchMode::Erase, "Erase"}, {ScratchMode::Restore, "Restore"})

/// One surface. The covering art is any renderer on this object (or its children) with mask interaction
/// VisibleInsideMask: the card keeps a SpriteMask on its object whose opaque cells are the unscratched ones.
class ScratchCard : public engine::Component {
public:
    /// Surface size in local world units, centred on the object.
    engine::Vec2 size{4, 4};
    /// Coverage cells along the longer side; the other side gets as many as keep the cells square.
    int resolution = 128;
    ScratchMode mode = ScratchMode::Erase;
    /// Brush radius in local world units at brush scale (1, 1).
    float brushRadius = 0.5f;
    engine::Vec2 brushScale{1, 1};
    /// The brush only acts while input is enabled and the drag target is set.
    bool inputEnabled = false;
    /// Screen pixels (bottom-left origin) where the brush acts; (0, 0, 0) means nowhere.
    engine::Vec3 dragTarget;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    /// Writes the drag target and, while input is enabled, brushes along the way from the last one at once.
    void SetDragTarget(engine::Vec3 screen);
    /// Everything scratched (erase mode's finished state).
    void FillInstantly();
    /// Nothing scratched (the covering layer whole).
    void ClearInstantly();
    void SetHidden(bool hide);
    bool hidden() const { return hidden_; }
    /// The brush is down on the surface this frame: input enabled and the drag target over the surface.
    bool IsScratching() const;
    /// The brush's shape from a texture's alpha (opaque texels act); null goes back to the round brush.
    void SetBrushTexture(std::shared_ptr<engine::Texture> texture);

    /// Scratched cells over all cells, 0..1.
    float ScratchedShare() const;
    int cellsX() const { return cellsX_; }
    int cellsY() const { return cellsY_; }
    bool CellScratched(int x, int y) const;
    /// Marks the cells x0..x1, y0..y1 (inclusive, clamped, y up) scratched or not: what every brush stamp does.
    void PaintCells(int x0, int y0, int x1, int y1, bool scratched);
    /// One brush stamp at a world point, in the current mode.
    void StampAt(engine::Vec3 world);
    /// The cell under a world point, false outside the surface.
    bool CellAt(engine::Vec3 world, int& x, int& y) const;
    /// World position of a cell's centre.
    engine::Vec3 CellCenter(int x, int y) const;
    /// Increases whenever a cell changes.
    uint64_t version() const { return version_; }

private:
    void EnsureGrid();
    void SetCell(int x, int y, bool scratched);
    void BrushLine(engine::Vec3 fromWorld, engine::Vec3 toWorld);
    bool BrushCovers(float dx, float dy, float rx, float ry) const;

    std::vector<uint8_t> cells_;  // 1 = scratched
    int cellsX_ = 0, cellsY_ = 0;
    int scratchedCount_ = 0;
    uint64_t version_ = 0;
    uint64_t uploaded_ = ~0ull;
    bool hidden_ = false;
    bool hiddenUploaded_ = false;
    bool haveLast_ = false;
    engine::Vec3 lastWorld_;
    std::shared_ptr<engine::Texture> brushTexture_;
    std::vector<uint8_t> brushAlpha_;
    int brushW_ = 0, brushH_ = 0;
    engine::Ref<engine::SpriteMask> mask_;
    std::shared_ptr<engine::Texture> maskTexture_;
};

/// The progress meter of one surface: the scratched share as last updated.
class EraseProgress : public engine::Component {
public:
    engine::Ref<ScratchCard> card;
    /// 0..1, as of the last update.
    float currentProgress = 0;

    void Awake() override;
    void LateUpdate() override;
    void ResetProgress();
    void UpdateProgress();
    /// The share as the surface stands now: a stroke is counted in the frame it is made, so a finger lifted right
    /// after the stroke that passes a threshold is not too late for it.
    float GetProgress();

private:
    uint64_t seen_ = ~0ull;
};

}  // namespace platform
