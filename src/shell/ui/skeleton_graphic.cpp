#include "shell/ui/skeleton_graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/gfx/svg.h"

using namespace engine;

bool SkeletonGraphic::EnsureLoaded() {
    // An unusable file leaves the component drawing nothing.
    return instance_.EnsureLoaded(skeletonDataAsset, initialSkinName);
}

AnimationState* SkeletonGraphic::GetAnimationState() { return EnsureLoaded() ? instance_.state() : nullptr; }

Skeleton* SkeletonGraphic::GetSkeleton() { return EnsureLoaded() ? instance_.skeleton() : nullptr; }

bool SkeletonGraphic::SetSkin(const std::string& skinName) {
    if (!EnsureLoaded() || !instance_.ChangeSkin(skinName)) return false;
    initialSkinName = skinName;
    return true;
}

void SkeletonGraphic::Awake() {
    if (!EnsureLoaded()) return;
    if (!startingAnimation.empty()) instance_.state()->SetAnimation(0, startingAnimation, startingLoop);
    instance_.Apply();
}

void SkeletonGraphic::Update() {
    if (!instance_.valid()) return;
    instance_.state()->timeScale = timeScale;
    instance_.Update(unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

void SkeletonGraphic::Draw(UiDrawContext& ctx) {
    if (!instance_.valid()) return;
    float alpha = DrawColor().a * ctx.groupAlpha;
    if (alpha <= 0) return;
    float px = PixelScale() * unitScale;
    Color tint = DrawColor();
    for (const SkeletonQuad& q : SkeletonQuads(*instance_.skeleton())) {
        int w = std::max(1, static_cast<int>(std::lround(q.sizeInUnits.x * px)));
        int h = std::max(1, static_cast<int>(std::lround(q.sizeInUnits.y * px)));
        auto tex = ctx.render.svg.Raster(q.imagePath, w, h);
        if (!tex) continue;
        Color c = q.color * tint;
        c.a = q.color.a;
        UiMesh mesh;
        auto at = [&](int i) { return q.corners[i] * unitScale; };
        mesh.AddQuad({at(0), {0, 1}, c}, {at(1), {0, 0}, c}, {at(2), {1, 0}, c}, {at(3), {1, 1}, c});
        Submit(ctx, mesh, tex.get(), alpha);
    }
}
