// The bot of the tap-target family: taps each rabbit while it is up, and each crawling insect where it is.
#pragma once
#include <string>

#include "levels/common/level_bot.h"

class TapTargetsBot : public LevelBot {
public:
    std::string Family() const override { return "tap targets"; }
    /// A SmashRabbitController or a LevelBugsController is in the scene.
    bool Recognises() const override;
    void Begin() override { taps_ = 0; }
    bool Step(BotContext& ctx) override;

    /// Where a tap on a rabbit standing at `rabbitPos` lands: the middle of its raised body.
    static engine::Vec3 RabbitAim(engine::Vec3 rabbitPos);

private:
    int taps_ = 0;
};
