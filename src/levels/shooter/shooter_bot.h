// The bot of the shooter family. Space shooter: holds the ship, slides it under the next enemy (or the boss) and
// steers clear of every enemy bullet and enemy it can see coming. Gallery shooter: holds the finger down and
// leads the swimming targets, aiming where a bullet and the target will meet.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/util/math.h"
#include "levels/common/level_bot.h"

class ShooterBot : public LevelBot {
public:
    std::string Family() const override { return "shooter"; }
    /// A PlayerShip or a RabbitShoot is in the scene.
    bool Recognises() const override;
    void Begin() override;
    bool Step(BotContext& ctx) override;

    /// The x the space-shooter ship is steered to this frame (for tests and logs).
    float plannedX() const { return plannedX_; }

private:
    bool StepShip(BotContext& ctx);
    bool StepGallery(BotContext& ctx);
    void Press(engine::Vec3 world);
    void MoveFinger(engine::Vec3 world);
    void Release();
    /// World units per second the object moved since the last frame it was seen (zero when first seen).
    engine::Vec3 Velocity(uint64_t id, engine::Vec3 now, float time);

    bool pressed_ = false;
    engine::Vec3 finger_;
    float plannedX_ = 0;
    uint64_t target_ = 0;
    struct Seen {
        engine::Vec3 position;
        engine::Vec3 velocity;
        float time = 0;
    };
    std::unordered_map<uint64_t, Seen> seen_;
};
