// The bot of the tile-match family: picks a kind with three pieces left on the table (preferring kinds already
// in the bar) and taps those pieces, waiting for the bar to accept taps again between them.
#pragma once
#include <string>

#include "levels/common/level_bot.h"

class MatchThreeBot : public LevelBot {
public:
    std::string Family() const override { return "match three"; }
    bool Recognises() const override;
    bool Step(BotContext& ctx) override;
};

/// The kind the bot would tap next, read from the scene as a player sees it (-1: nothing sensible to tap).
int MatchThreeBotChooseKind();
