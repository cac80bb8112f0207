#include "shell/ui/ui_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/gfx/particle_system.h"
#include "kit/services/localization.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

// ---- UiParticles ----

void UiParticles::Awake() {
    if (!system) system = GetComponent<ParticleSystem>();
    if (system) system->SetEnabled(false);
    resolvers_.resize(sprites.size());
}

void UiParticles::OnEnable() {
    if (!system) return;
    system->Stop(true);
    system->Play();
}

void UiParticles::Update() {
    if (!system) return;
    system->Simulate(system->useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

namespace {
/// A stable pick per particle: its randomly drawn start values do not change over its life.
size_t PieceOf(const ParticleSystem::Particle& p, size_t count) {
    uint32_t a, b;
    std::memcpy(&a, &p.lifetime, sizeof a);
    std::memcpy(&b, &p.angularVelocity, sizeof b);
    uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    return count ? (h >> 7) % count : 0;
}
}  // namespace

void UiParticles::Draw(UiDrawContext& ctx) {
    if (!system || system->particles().empty()) return;
    float alpha = DrawColor().a * ctx.groupAlpha;
    if (alpha <= 0) return;
    if (resolvers_.size() != sprites.size()) resolvers_.resize(sprites.size());
    float px = PixelScale();
    SpriteResolver single;
    for (const ParticleSystem::Particle& p : system->particles()) {
        float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        float size = p.size;
        if (!system->sizeOverLifetime.keys.empty()) size *= system->sizeOverLifetime.Evaluate(life);
        if (size <= 0) continue;
        Color c = p.color * system->colorOverLifetime.Evaluate(life) * DrawColor();
        c.a = p.color.a * system->colorOverLifetime.Evaluate(life).a;
        const Texture* texture = nullptr;
        Vec2 half{size * 0.5f, size * 0.5f};
        if (!sprites.empty()) {
            size_t i = PieceOf(p, sprites.size());
            const SpriteAsset& asset = sprites[i];
            Vec2 natural = asset.Size() * asset.pixelsPerUnit;
            float longest = std::max(natural.x, natural.y);
            if (longest > 0) half = {size * 0.5f * natural.x / longest, size * 0.5f * natural.y / longest};
            const Sprite& s = resolvers_[i].Get(asset, ctx.render, rasterSize / std::max(asset.Size().x, 1e-3f));
            texture = s.texture.get();
            if (!texture) continue;
        } else if (system->sprite) {
            const Sprite& s = single.Get(system->sprite, ctx.render, size * px / std::max(system->sprite.Size().x, 1e-3f));
            texture = s.texture.get();
        }
        float r = p.rotation * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
        auto at = [&](float x, float y) { return Vec2{p.position.x + x * cs - y * sn, p.position.y + x * sn + y * cs}; };
        UiMesh mesh;
        if (texture || system->renderShape == ParticleRenderShape::Sprite) {
            mesh.AddQuad({at(-half.x, -half.y), {0, 1}, c}, {at(-half.x, half.y), {0, 0}, c},
                         {at(half.x, half.y), {1, 0}, c}, {at(half.x, -half.y), {1, 1}, c});
        } else {
            // A disc as a fan of twelve triangles.
            constexpr int kSides = 12;
            mesh.vertices.push_back({p.position, {0, 0}, c});
            for (int k = 0; k <= kSides; ++k) {
                float a = k * 2 * kPi / kSides;
                mesh.vertices.push_back({at(std::cos(a) * half.x, std::sin(a) * half.y), {0, 0}, c});
                if (k > 0) mesh.indices.insert(mesh.indices.end(), {0, k, k + 1});
            }
        }
        Submit(ctx, mesh, texture, alpha);
    }
}

// ---- SpinForever ----

void SpinForever::Update() {
    float dt = unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    Vec3 e = transform()->localEulerAngles();
    float z = std::fmod(e.z + degreesPerSecond * dt, 360.0f);
    transform()->SetLocalEulerAngles({e.x, e.y, z});
}

// ---- ResultBanner ----

void ResultBanner::OnEnable() {
    bool win = !UIController::instance || UIController::instance->lastResultWin();
    if (ribbon) ribbon->SetSprite(win ? winRibbon : loseRibbon);
    // The game's own words in the player's language; the fields stay as the fallback for a word file without them.
    using ZetToolKit::WordIDs;
    std::string text;
    if (ZetToolKit::LocalizationManager::Instance()->wordFileRead)
        text = ZetToolKit::API::GetText(win ? WordIDs::IDLevelComplete : WordIDs::IDTryAgain);
    if (title) title->SetText(text.empty() ? (win ? winText : loseText) : text);
}
