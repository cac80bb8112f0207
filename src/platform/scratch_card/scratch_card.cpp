#include "platform/scratch_card/scratch_card.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gfx/render_system.h"
#include "engine/gfx/sprite_asset.h"
#include "engine/gfx/sprite_mask.h"
#include "engine/util/log.h"

using namespace engine;

namespace platform {

void ScratchCard::Awake() {
    EnsureGrid();
    mask_ = GetComponent<SpriteMask>();
    if (!mask_) mask_ = gameObject()->AddComponent<SpriteMask>();
    if (mask_) mask_->alphaCutoff = 0.5f;
}

void ScratchCard::EnsureGrid() {
    if (!cells_.empty()) return;
    if (!(size.x > 0) || !(size.y > 0)) {
        Log::Warn("[scratch] surface '{}' has size {}x{}; using 1x1", name(), size.x, size.y);
        size = {1, 1};
    }
    if (resolution < 1 || resolution > 1024) {
        Log::Warn("[scratch] surface '{}' has resolution {}; using 128", name(), resolution);
        resolution = 128;
    }
    const float longer = std::max(size.x, size.y);
    cellsX_ = std::max(1, static_cast<int>(std::lround(resolution * size.x / longer)));
    cellsY_ = std::max(1, static_cast<int>(std::lround(resolution * size.y / longer)));
    cells_.assign(static_cast<size_t>(cellsX_) * cellsY_, 0);
    scratchedCount_ = 0;
    ++version_;
}

bool ScratchCard::CellScratched(int x, int y) const {
    if (x < 0 || y < 0 || x >= cellsX_ || y >= cellsY_) return false;
    return cells_[static_cast<size_t>(y) * cellsX_ + x] != 0;
}

void ScratchCard::SetCell(int x, int y, bool scratched) {
    uint8_t& c = cells_[static_cast<size_t>(y) * cellsX_ + x];
    if ((c != 0) == scratched) return;
    c = scratched ? 1 : 0;
    scratchedCount_ += scratched ? 1 : -1;
    ++version_;
}

void ScratchCard::PaintCells(int x0, int y0, int x1, int y1, bool scratched) {
    EnsureGrid();
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, cellsX_ - 1), y1 = std::min(y1, cellsY_ - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) SetCell(x, y, scratched);
}

void ScratchCard::FillInstantly() {
    EnsureGrid();
    PaintCells(0, 0, cellsX_ - 1, cellsY_ - 1, true);
}

void ScratchCard::ClearInstantly() {
    EnsureGrid();
    PaintCells(0, 0, cellsX_ - 1, cellsY_ - 1, false);
}

void ScratchCard::SetHidden(bool hide) { hidden_ = hide; }

float ScratchCard::ScratchedShare() const {
    if (cells_.empty()) return 0;
    return static_cast<float>(scratchedCount_) / static_cast<float>(cells_.size());
}

bool ScratchCard::CellAt(Vec3 world, int& x, int& y) const {
    if (cells_.empty()) return false;
    const Vec3 local = transform()->InverseTransformPoint(world);
    const float u = (local.x + size.x * 0.5f) / size.x, v = (local.y + size.y * 0.5f) / size.y;
    if (u < 0 || v < 0 || u >= 1 || v >= 1) return false;
    x = std::min(cellsX_ - 1, static_cast<int>(u * cellsX_));
    y = std::min(cellsY_ - 1, static_cast<int>(v * cellsY_));
    return true;
}

Vec3 ScratchCard::CellCenter(int x, int y) const {
    const Vec3 local{(x + 0.5f) / cellsX_ * size.x - size.x * 0.5f, (y + 0.5f) / cellsY_ * size.y - size.y * 0.5f, 0};
    return transform()->TransformPoint(local);
}

bool ScratchCard::IsScratching() const {
    if (!inputEnabled || hidden_ || (dragTarget.x == 0 && dragTarget.y == 0 && dragTarget.z == 0)) return false;
    int x, y;
    return CellAt(Input::ScreenToWorld({dragTarget.x, dragTarget.y}), x, y);
}

void ScratchCard::SetBrushTexture(std::shared_ptr<Texture> texture) {
    brushTexture_ = std::move(texture);
    brushAlpha_.clear();
    brushW_ = brushH_ = 0;
    if (!brushTexture_ || brushTexture_->Width() <= 0 || brushTexture_->Height() <= 0) {
        brushTexture_.reset();
        return;
    }
    // A CPU copy at a bounded size: the stamp is sampled per cell, never per texel.
    brushW_ = std::min(brushTexture_->Width(), 64);
    brushH_ = std::min(brushTexture_->Height(), 64);
    brushAlpha_.resize(static_cast<size_t>(brushW_) * brushH_);
    for (int y = 0; y < brushH_; ++y)
        for (int x = 0; x < brushW_; ++x)
            brushAlpha_[static_cast<size_t>(y) * brushW_ + x] = brushTexture_->AlphaAt(
                x * brushTexture_->Width() / brushW_, y * brushTexture_->Height() / brushH_);
}

bool ScratchCard::BrushCovers(float dx, float dy, float rx, float ry) const {
    if (brushW_ == 0) return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0f;
    // The texture spans the brush's box; its top row is the box's top.
    const float u = (dx / rx + 1) * 0.5f, v = 1 - (dy / ry + 1) * 0.5f;
    if (u < 0 || v < 0 || u >= 1 || v >= 1) return false;
    const int tx = static_cast<int>(u * brushW_), ty = static_cast<int>(v * brushH_);
    return brushAlpha_[static_cast<size_t>(ty) * brushW_ + tx] >= 128;
}

void ScratchCard::StampAt(Vec3 world) {
    EnsureGrid();
    const Vec3 local = transform()->InverseTransformPoint(world);
    const float rx = std::fabs(brushRadius * brushScale.x), ry = std::fabs(brushRadius * brushScale.y);
    if (rx <= 0 || ry <= 0) return;
    const float cw = size.x / cellsX_, ch = size.y / cellsY_;
    const float left = -size.x * 0.5f, bottom = -size.y * 0.5f;
    const int x0 = static_cast<int>(std::floor((local.x - rx - left) / cw));
    const int x1 = static_cast<int>(std::floor((local.x + rx - left) / cw));
    const int y0 = static_cast<int>(std::floor((local.y - ry - bottom) / ch));
    const int y1 = static_cast<int>(std::floor((local.y + ry - bottom) / ch));
    const bool scratched = mode == ScratchMode::Erase;
    for (int y = std::max(y0, 0); y <= std::min(y1, cellsY_ - 1); ++y) {
        const float cy = bottom + (y + 0.5f) * ch;
        for (int x = std::max(x0, 0); x <= std::min(x1, cellsX_ - 1); ++x) {
            const float cx = left + (x + 0.5f) * cw;
            if (BrushCovers(cx - local.x, cy - local.y, rx, ry)) SetCell(x, y, scratched);
        }
    }
}

void ScratchCard::BrushLine(Vec3 from, Vec3 to) {
    // Stamps close enough that a fast stroke leaves no gaps between frames.
    const float r = std::max(0.01f, std::min(std::fabs(brushRadius * brushScale.x), std::fabs(brushRadius * brushScale.y)));
    const float length = Vec3::Distance(from, to);
    const int steps = std::clamp(static_cast<int>(std::ceil(length / (r * 0.5f))), 1, 512);
    for (int i = 1; i <= steps; ++i) StampAt(Vec3::Lerp(from, to, static_cast<float>(i) / steps));
}

void ScratchCard::SetDragTarget(Vec3 screen) {
    dragTarget = screen;
    const bool none = screen.x == 0 && screen.y == 0 && screen.z == 0;
    if (!inputEnabled || none) {
        haveLast_ = false;
        return;
    }
    Vec3 world = Input::ScreenToWorld({screen.x, screen.y});
    world.z = transform()->position().z;
    if (haveLast_)
        BrushLine(lastWorld_, world);
    else
        StampAt(world);
    lastWorld_ = world;
    haveLast_ = true;
}

void ScratchCard::Update() {
    // A brush held still keeps working where it rests (a target written straight into the field counts too).
    const bool none = dragTarget.x == 0 && dragTarget.y == 0 && dragTarget.z == 0;
    if (!inputEnabled || none) {
        haveLast_ = false;
        return;
    }
    SetDragTarget(dragTarget);
}

void ScratchCard::LateUpdate() {
    if (!mask_) return;
    if (uploaded_ == version_ && hiddenUploaded_ == hidden_ && maskTexture_ && maskTexture_->Handle()) return;
    RenderSystem* rs = RenderSystem::Instance();
    if (!rs) return;
    std::vector<uint8_t> rgba(static_cast<size_t>(cellsX_) * cellsY_ * 4, 255);
    for (int y = 0; y < cellsY_; ++y) {
        const int row = cellsY_ - 1 - y;  // texture rows run top-down, cells bottom-up
        for (int x = 0; x < cellsX_; ++x)
            rgba[(static_cast<size_t>(row) * cellsX_ + x) * 4 + 3] = hidden_ || CellScratched(x, y) ? 0 : 255;
    }
    maskTexture_ = Texture::FromPixels(rs->renderer(), rgba.data(), cellsX_, cellsY_);
    if (!maskTexture_) return;
    Sprite s;
    s.texture = maskTexture_;
    s.pivot = {0.5f, 0.5f};
    s.pixelsPerUnit = cellsX_ / size.x;
    mask_->sprite = SpriteAsset::FromSprite(s);
    uploaded_ = version_;
    hiddenUploaded_ = hidden_;
}

void EraseProgress::Awake() {
    if (!card) card = GetComponent<ScratchCard>();
}

void EraseProgress::LateUpdate() { UpdateProgress(); }

void EraseProgress::ResetProgress() { currentProgress = 0; }

void EraseProgress::UpdateProgress() {
    if (!card) return;
    currentProgress = card->ScratchedShare();
    seen_ = card->version();
}

float EraseProgress::GetProgress() {
    if (card && card->version() != seen_) UpdateProgress();
    return currentProgress;
}

}  // namespace platform
