// The gallery shooter: RabbitShoot (a gun at the bottom that slides under the finger anywhere on the screen and
// fires while it is down) and RabbitFish (a target swimming a looping path that falls when hit).
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/gfx/particle_system.h"
#include "levels/shooter/pooled_gun.h"

class RabbitFish;

class RabbitShoot : public PooledGun {
public:
    inline static engine::Ref<RabbitShoot> instance;

    std::vector<engine::Ref<RabbitFish>> ListRabbitFish;
    int count = 0;

    void Awake() override;
    /// The win of a special level also stops its countdown.
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// One more target hit; when every listed target is down the gun stops and actionCompleted is raised (once).
    void CheckWin();
    void ActionSpecialLevelCompleted();
};

class RabbitFish : public engine::Component {
public:
    /// The points of the looping path, in order; missing entries are skipped.
    std::vector<engine::Ref<engine::SceneObject>> Path;
    /// Speed along the path, world units per second.
    float duration = 10;
    std::string AnimIdle = "idle";
    std::string AnimDie = "die";
    bool isCompleted = false;
    engine::Ref<engine::ParticleSystem> fxHit;
    engine::EventList actionCompleted;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void DoPath();

private:
    void PlayAnimation(const std::string& name);
};
