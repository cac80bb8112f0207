// PlayerShip: the space shooter's ship: held and dragged inside the lower play area, firing while held; dies on
// touching an enemy or an enemy bullet, which replays the level.
#pragma once
#include "engine/gfx/particle_system.h"
#include "engine/gfx/renderer2d.h"
#include "levels/shooter/pooled_gun.h"

class PlayerShip : public PooledGun {
public:
    inline static engine::Ref<PlayerShip> instance;

    bool isDie = false;
    float paddingTop = 0;
    float paddingBottom = 0;
    engine::Ref<engine::ParticleSystem> hitEffect;
    /// The ship's drawing, hidden at death (the first renderer on the ship when unset).
    engine::Ref<engine::Renderer2D> meshRenderer;

    void Awake() override;
    void OnDestroy() override;

    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerDrag(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    void Die();
    void PlayHitEffect();
    void ShakeCamera();

    /// Alive and still playing: neither dead nor done with the boss.
    bool IsInPlay() const { return !isDie && !isCompleted; }
};
