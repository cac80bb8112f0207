// The autoplay over the whole shipped catalogue, from a fresh data directory through the real shell: every level
// must be entered the way a player enters it and be won by its family's bot. This is what proves in CI that each
// shipped level can be won.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/harness.h"
#include "kit/services/zet_common.h"
#include "levels/autoplay.h"
#include "platform/support/test_http_server.h"
#include "shell/progress/user_data.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The game's connectivity probes ask a server of the test's own, so a run does not hang on the machine's name
// resolution (which can take seconds to fail on a machine without a network).
class Autoplay : public ::testing::Test {
protected:
    void SetUp() override {
        server.Respond("/generate_204", {.status = 204, .body = ""});
        ZetToolKit::ZetCommonConfig::ProbeAddressesOverride = {server.Url("/generate_204")};
    }
    void TearDown() override { ZetToolKit::ZetCommonConfig::ProbeAddressesOverride.clear(); }

    pbtest::TestHttpServer server;
};

AutoplayOptions Options(std::ostream& out) {
    AutoplayOptions o;
    o.out = &out;
    o.config.assetsDir = PB_ASSETS_DIR;
    o.config.logLevel = engine::LogLevel::Info;
    return o;
}

TEST(LevelRange, ParsesBoundsAndRefusesNonsense) {
    struct Case {
        const char* text;
        bool ok;
        int first, last;
    } cases[] = {{"1-5", true, 1, 5}, {"3", true, 3, 3}, {"2-2", true, 2, 2}, {"5-1", false, 0, 0},
                 {"0-3", false, 0, 0}, {"a-b", false, 0, 0}, {"1-", false, 0, 0}, {"", false, 0, 0}};
    for (const Case& c : cases) {
        int a = 0, b = 0;
        std::string error;
        EXPECT_EQ(ParseLevelRange(c.text, a, b, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a, c.first);
            EXPECT_EQ(b, c.last);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(Autoplay, WinsEveryShippedLevel) {
    std::ostringstream out;
    int code = RunAutoplay(Options(out));
    std::printf("%s", out.str().c_str());
    std::vector<std::string> lines = Lines(out.str());
    // The run covers the catalogue the game resolves at start-up (the remote catalogue text, else the asset):
    // one line per level in play order, and a level it never reached would count as failed.
    ASSERT_GE(lines.size(), 2u) << out.str();
    const int count = static_cast<int>(lines.size()) - 1;
    const std::regex level(R"(level (\d+) (Level_\d+) win (\d+\.\d\d))");
    for (int i = 0; i < count; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, level)) << lines[i];
        EXPECT_EQ(std::stoi(m[1]), i + 1);
        EXPECT_GT(std::stof(m[3]), 0.0f);
    }
    EXPECT_EQ(lines.back(), "autoplay: " + std::to_string(count) + " won, 0 lost, 0 failed");
    EXPECT_EQ(code, 0);
}

TEST_F(Autoplay, RangePastTheFirstLevelStartsFromTheHomeScreen) {
    // A returning player's folder (slid before, levels up to 3 open): the run opens the home screen, and level 3
    // is started from its button.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("pb-autoplay-range-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        engine::Harness::Options h;
        h.memoryStore = false;
        h.dataDir = dir;
        engine::Harness progress(h);
        ASSERT_TRUE(progress.ok());
        UserData::firstTimeOpen(true);
        for (int level = 2; level <= 3; ++level) UserData::SetLevelUnlock(level, 1);
        UserData::MaxLevelReach(3);
        UserData::SelectedLevel(3);
    }
    std::ostringstream out;
    AutoplayOptions o = Options(out);
    o.config.dataDir = dir;
    o.firstLevel = 3;
    o.lastLevel = 3;
    int code = RunAutoplay(o);
    std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0].rfind("level 3 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "autoplay: 1 won, 0 lost, 0 failed");
    EXPECT_EQ(code, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
