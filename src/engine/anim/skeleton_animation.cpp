#include "engine/anim/skeleton_animation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/anim/skeleton_json.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/svg.h"
#include "engine/util/log.h"
#include "engine/util/resources.h"

namespace engine {

std::shared_ptr<const SkeletonData> LoadSkeletonDataCached(const std::string& path) {
    static std::map<std::string, std::shared_ptr<const SkeletonData>> cache;
    static std::set<std::string> failed;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (failed.count(path)) return nullptr;
    if (path.empty()) {
        Log::Warn("[anim] a skeleton component names no skeleton file; it draws nothing");
        return nullptr;
    }
    SkeletonLoadResult r = LoadSkeletonFile(Resources::PathOf(path));
    if (!r) {
        failed.insert(path);
        return nullptr;  // LoadSkeletonFile logged the reason
    }
    cache.emplace(path, r.data);
    return r.data;
}

bool SkeletonInstance::Load(const std::string& dataPath, const std::string& skinName) {
    auto data = LoadSkeletonDataCached(dataPath);
    if (!data) {
        skeleton_.reset();
        state_.reset();
        return false;
    }
    skeleton_ = std::make_unique<Skeleton>(data);
    state_ = std::make_unique<AnimationState>(data);
    if (!skinName.empty()) skeleton_->SetSkin(skinName);
    skeleton_->SetToSetupPose();
    skeleton_->UpdateWorldTransform();
    return true;
}

void SkeletonInstance::Update(float dt) {
    if (!state_) return;
    state_->Update(dt);
    Apply();
}

void SkeletonInstance::Apply() {
    if (state_ && skeleton_) state_->Apply(*skeleton_);
}

std::vector<SkeletonQuad> SkeletonQuads(const Skeleton& skeleton) {
    std::vector<SkeletonQuad> out;
    for (const DrawItem& item : skeleton.DrawList()) {
        if (!item.attachment || item.color.a <= 0) continue;
        SkeletonQuad q;
        q.imagePath = item.attachment->imagePath.string();
        const Affine2& m = item.imageToSkeleton;
        q.corners[0] = m.Apply({0, 0});
        q.corners[1] = m.Apply({0, 1});
        q.corners[2] = m.Apply({1, 1});
        q.corners[3] = m.Apply({1, 0});
        q.sizeInUnits = {std::hypot(m.a, m.b), std::hypot(m.c, m.d)};
        q.color = item.color;
        out.push_back(std::move(q));
    }
    return out;
}

bool SkeletonInstance::EnsureLoaded(const std::string& dataPath, const std::string& skinName) {
    if (valid()) return true;
    if (triedLoad_) return false;
    triedLoad_ = true;
    return Load(dataPath, skinName);
}

bool SkeletonInstance::ChangeSkin(const std::string& skinName) {
    if (!skeleton_ || !skeleton_->SetSkin(skinName)) return false;
    skeleton_->SetSlotsToSetupPose();
    Apply();
    return true;
}

bool SkeletonAnimation::EnsureLoaded() {
    // An unusable file leaves the component drawing nothing.
    return instance_.EnsureLoaded(skeletonDataAsset, initialSkinName);
}

AnimationState* SkeletonAnimation::GetAnimationState() { return EnsureLoaded() ? instance_.state() : nullptr; }

Skeleton* SkeletonAnimation::GetSkeleton() { return EnsureLoaded() ? instance_.skeleton() : nullptr; }

bool SkeletonAnimation::SetSkin(const std::string& skinName) {
    if (!EnsureLoaded() || !instance_.ChangeSkin(skinName)) return false;
    initialSkinName = skinName;
    return true;
}

void SkeletonAnimation::Awake() {
    if (!EnsureLoaded()) return;
    if (!AnimationName.empty()) instance_.state()->SetAnimation(0, AnimationName, loop);
    instance_.Apply();
}

void SkeletonAnimation::Update() {
    if (!instance_.valid()) return;
    instance_.state()->timeScale = timeScale;
    instance_.Update(unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

Bounds SkeletonAnimation::bounds() const {
    if (!instance_.valid()) return Renderer2D::bounds();
    const Mat4& m = transform()->localToWorldMatrix();
    bool any = false;
    Vec2 lo, hi;
    for (const SkeletonQuad& q : SkeletonQuads(*instance_.skeleton()))
        for (Vec2 c : q.corners) {
            Vec3 w = m.MultiplyPoint({c.x, c.y, 0});
            if (!any) {
                lo = hi = {w.x, w.y};
                any = true;
            }
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
        }
    if (!any) return Renderer2D::bounds();
    float z = transform()->position().z;
    Bounds b;
    b.SetMinMax({lo.x, lo.y, z}, {hi.x, hi.y, z});
    return b;
}

void SkeletonAnimation::Draw(RenderContext& ctx) {
    if (!instance_.valid()) return;
    const Mat4& world = transform()->localToWorldMatrix();
    Vec3 ls = transform()->lossyScale();
    float scale = std::max(std::fabs(ls.x), std::fabs(ls.y)) * ctx.view.PixelsPerUnit();
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    for (const SkeletonQuad& q : SkeletonQuads(*instance_.skeleton())) {
        int w = std::max(1, static_cast<int>(std::lround(q.sizeInUnits.x * scale)));
        int h = std::max(1, static_cast<int>(std::lround(q.sizeInUnits.y * scale)));
        auto tex = ctx.svg.Raster(q.imagePath, w, h);
        if (!tex) continue;
        Color c = q.color * color;
        MeshVertex v[4] = {{q.corners[0], c, {0, 1}}, {q.corners[1], c, {0, 0}}, {q.corners[2], c, {1, 0}},
                           {q.corners[3], c, {1, 1}}};
        ctx.renderer.DrawMesh(v, kIndices, tex.get(), world);
    }
}

void RegisterAnimTypes() {
    Registry::Type<SkeletonAnimation>("SkeletonAnimation")
        .Base<Renderer2D>()
        .Field("skeletonDataAsset", &SkeletonAnimation::skeletonDataAsset)
        .Field("initialSkinName", &SkeletonAnimation::initialSkinName)
        .Field("AnimationName", &SkeletonAnimation::AnimationName)
        .Field("loop", &SkeletonAnimation::loop)
        .Field("timeScale", &SkeletonAnimation::timeScale)
        .Field("unscaledTime", &SkeletonAnimation::unscaledTime)
        .Field("color", &SkeletonAnimation::color);
}

}  // namespace engine
