// The bot of the rotate-to-match family: circles a finger around each piece that points the wrong way until it
// points at the level's goal, and taps tap-turned pictures until their right view shows.
#pragma once
#include <map>
#include <string>

#include "levels/common/level_bot.h"

class RotateBot : public LevelBot {
public:
    std::string Family() const override { return "rotate"; }
    /// A RotateSortController or a FloorRotate is in the scene.
    bool Recognises() const override;
    void Begin() override;
    bool Step(BotContext& ctx) override;

    /// The finger angles (degrees) around a centre that turn a piece by `delta` degrees in legs of 20 degrees at
    /// most, starting from `from`.
    static std::vector<float> ArcAngles(float from, float delta);

private:
    std::map<const void*, int> attempts_;  // turns or taps spent per piece
};
