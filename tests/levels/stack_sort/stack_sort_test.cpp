// Stack-sort behaviours with pointer events: lifting and putting back, moves between boxes, refused taps, the win
// test over groups of places, the solver, and the bot winning every shipped level.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../common/level_test_env.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "levels/stack_sort/sort_box.h"
#include "levels/stack_sort/sort_buddies_controller.h"
#include "levels/stack_sort/stack_sort_bot.h"
#include "levels/stack_sort/stack_sort_solver.h"
#include "shell/progress/user_data.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::Vec3;

namespace {

class StackSortTest : public leveltest::LevelTest {
protected:
    // Boxes made in code, side by side: `layout` gives each box's kinds bottom first, `capacity` its places. Each
    // box is one win group; the groups left over name a single place. With `emptyReadsZero` every place is given
    // id 0 before it starts, as a scene that leaves the field at its default would.
    void MakeGame(const std::vector<std::vector<int>>& layout, const std::vector<int>& capacity,
                  bool emptyReadsZero = false, const std::function<void()>& beforeStart = {}) {
        engine::Runtime::BeginBatch();
        auto* c = engine::SceneObject::Create("SortBuddiesController")->AddComponent<SortBuddiesController>();
        c->moveUpDownSpeed = 20;
        c->moveToTargetSpeed = 30;
        c->actionCompleted.AddListener([this] { ++wins; });
        std::vector<std::vector<engine::Ref<SortSlots>>*> groups = {&c->ListSortSlots1, &c->ListSortSlots2,
                                                                    &c->ListSortSlots3, &c->ListSortSlots4,
                                                                    &c->ListSortSlots5, &c->ListSortSlots6};
        for (size_t b = 0; b < layout.size(); ++b) {
            const float x = -3.0f + 2.0f * static_cast<float>(b);
            auto* boxObj = MakeBox("Box" + std::to_string(b), {x, 0, 0}, 1.6f);
            auto* box = boxObj->AddComponent<SortBox>();
            box->TopPos = MakePoint("TopPos", {x, 3, 0});
            for (int i = 0; i < capacity[b]; ++i) {
                auto* slotObj = MakePoint("Place" + std::to_string(i), {x, -1.0f + 0.6f * i, 0});
                slotObj->transform()->SetParent(boxObj->transform());
                slotObj->AddComponent<engine::SpriteRenderer>()->sortingOrder = 10 + i;
                auto* slot = slotObj->AddComponent<SortSlots>();
                if (emptyReadsZero) slot->id = 0;
                if (i < static_cast<int>(layout[b].size())) {
                    auto* itemObj = MakePoint("Item", {x, -1.0f + 0.6f * i, -0.1f});
                    itemObj->AddComponent<engine::SpriteRenderer>();
                    auto* item = itemObj->AddComponent<SortItems>();
                    item->id = layout[b][i];
                    slot->currentSortItem = item;
                }
                box->ListSortSlots.push_back(slot);
            }
            boxes.push_back(box);
            if (b < groups.size()) *groups[b] = box->ListSortSlots;
        }
        for (size_t g = layout.size(); g < groups.size(); ++g) *groups[g] = {boxes[0]->ListSortSlots[0]};
        if (beforeStart) beforeStart();
        engine::Runtime::EndBatch();
        harness->Step();
        controller = SortBuddiesController::instance;
        ASSERT_NE(controller, nullptr);
    }
    void Load(const std::string& scene) {
        ASSERT_TRUE(harness->LoadScene(scene));
        harness->Step();
        controller = SortBuddiesController::instance;
        ASSERT_NE(controller, nullptr);
        controller->actionCompleted.AddListener([this] { ++wins; });
    }
    // Taps a box and lets the move it starts come to rest.
    void TapBox(int b) {
        Tap(boxes[b]->transform()->position());
        Settle();
    }
    void Settle() {
        for (int f = 0; f < 600 && controller->isMoveing; ++f) harness->Step();
        ASSERT_FALSE(controller->isMoveing) << "a move never came to rest";
    }
    // The kinds each box holds, bottom first, from its places.
    std::vector<std::vector<int>> Stacks() const {
        std::vector<std::vector<int>> out;
        for (auto* b : boxes) {
            std::vector<int> s;
            for (auto& p : b->ListSortSlots)
                if (p->currentSortItem) s.push_back(p->currentSortItem->id);
            out.push_back(s);
        }
        return out;
    }
    SortSlots* Place(int b, int i) const { return boxes[b]->ListSortSlots[i]; }

    std::vector<SortBox*> boxes;
    SortBuddiesController* controller = nullptr;
    int wins = 0;
};

using Stack = std::vector<std::vector<int>>;

TEST_F(StackSortTest, LiftedTopGoesBackOnItsOwnPlaceWithoutAWinCheck) {
    // [A, A, B]: the B lifted and put back lands on the third place again, the same item.
    MakeGame({{0, 0, 1}, {1, 1}, {0}}, {3, 3, 3});
    SortItems* b = Place(0, 2)->currentSortItem;
    TapBox(0);
    EXPECT_EQ(controller->currentSortItem.get(), b);
    EXPECT_EQ(controller->currentSortBox.get(), boxes[0]);
    EXPECT_EQ(Place(0, 2)->id, -1) << "an emptied place reads -1 while its item is in the air";
    EXPECT_FALSE(Place(0, 2)->currentSortItem);
    EXPECT_NEAR(b->transform()->position().y, boxes[0]->TopPoint().y, 1e-3f);
    TapBox(0);
    EXPECT_EQ(Place(0, 2)->currentSortItem.get(), b);
    EXPECT_EQ(Place(0, 2)->id, 1);
    EXPECT_FALSE(controller->currentSortItem);
    EXPECT_FALSE(controller->currentSortBox);
    EXPECT_NEAR(b->transform()->position().y, Place(0, 2)->transform()->position().y, 1e-3f);
    EXPECT_EQ(b->SortOrder(), Place(0, 2)->sortOrder);
}

TEST_F(StackSortTest, OnlyAMoveIntoAnotherBoxWinsAndOnlyOnce) {
    // Already sorted at the start: lifting and putting back is no move, so it reports nothing.
    MakeGame({{0, 0, 0}, {1, 1, 1}, {}}, {3, 3, 3});
    TapBox(0);
    TapBox(0);
    EXPECT_FALSE(controller->isCompleted);
    EXPECT_EQ(wins, 0);
    // Over to the empty box: box 0 is now half full, so no win; and back again: won.
    TapBox(0);
    TapBox(2);
    EXPECT_EQ(Stacks(), (Stack{{0, 0}, {1, 1, 1}, {0}}));
    EXPECT_FALSE(controller->isCompleted);
    EXPECT_EQ(Place(2, 0)->id, 0);
    TapBox(2);
    TapBox(0);
    EXPECT_TRUE(controller->isCompleted);
    EXPECT_EQ(wins, 1);
    // Completion is final: taps change nothing and report nothing more.
    TapBox(1);
    TapBox(2);
    EXPECT_FALSE(controller->currentSortItem);
    EXPECT_EQ(Stacks(), (Stack{{0, 0, 0}, {1, 1, 1}, {}}));
    EXPECT_EQ(wins, 1);
}

TEST_F(StackSortTest, RefusedTapsChangeNothing) {
    MakeGame({{0, 1, 0}, {1, 0, 1}, {}}, {3, 3, 3});
    // An empty box with nothing lifted.
    TapBox(2);
    EXPECT_FALSE(controller->currentSortItem);
    EXPECT_EQ(Sounds("sfx_gameplay_click"), 0);
    // A tap while the lift is under way.
    Tap(boxes[0]->transform()->position());
    ASSERT_TRUE(controller->isMoveing);
    Tap(boxes[2]->transform()->position());
    Settle();
    EXPECT_EQ(controller->currentSortBox.get(), boxes[0]);
    EXPECT_EQ(Stacks(), (Stack{{0, 1}, {1, 0, 1}, {}}));
    // A full box with an item lifted: the item stays in the air and can still go elsewhere.
    TapBox(1);
    ASSERT_TRUE(controller->currentSortItem);
    EXPECT_EQ(Stacks(), (Stack{{0, 1}, {1, 0, 1}, {}}));
    TapBox(2);
    EXPECT_EQ(Stacks(), (Stack{{0, 1}, {1, 0, 1}, {0}}));
    EXPECT_EQ(Sounds("sfx_gameplay_click"), 2);
    // A closed play gate.
    session->IsCanPlay = false;
    TapBox(1);
    EXPECT_FALSE(controller->currentSortItem);
    session->IsCanPlay = true;
    TapBox(1);
    EXPECT_TRUE(controller->currentSortItem);
}

TEST_F(StackSortTest, PlacesThatStartEmptyDoNotPassForTheFirstKind) {
    // Kind 0 is split between box 0 (two of three places) and box 3. If an empty place kept an id of 0, box 0
    // would read [0, 0, 0] and the move of the last 1 would wrongly win.
    MakeGame({{0, 0}, {1, 1}, {1}, {0}}, {3, 3, 1, 1}, /*emptyReadsZero=*/true);
    EXPECT_EQ(Place(0, 2)->id, -1);
    TapBox(2);
    TapBox(1);
    EXPECT_FALSE(controller->isCompleted);
    TapBox(3);
    TapBox(0);
    EXPECT_TRUE(controller->isCompleted);
    EXPECT_EQ(wins, 1);
}

TEST_F(StackSortTest, APlaceOutsideItsBoxIsStillMovedThroughTheBoxThatListsIt) {
    // A damaged scene: the top place of box 0 hangs from the scene root, so it finds no box of its own.
    MakeGame({{0, 1}, {}}, {2, 2}, false, [this] { Place(0, 1)->transform()->SetParent(nullptr); });
    SortItems* item = Place(0, 1)->currentSortItem;
    TapBox(0);
    ASSERT_EQ(controller->currentSortItem.get(), item);
    EXPECT_NEAR(item->transform()->position().y, boxes[0]->TopPoint().y, 1e-3f);
    TapBox(1);
    EXPECT_EQ(Stacks(), (Stack{{0}, {1}}));
}

TEST(StackSortRule, IsRightSortReadsEveryPlaceOfTheGroup) {
    struct Case {
        std::vector<int> ids;
        bool right;
    };
    const std::vector<Case> cases = {
        {{}, true}, {{2}, true}, {{-1, -1, -1}, true}, {{1, 1, 1}, true}, {{1, 1, -1}, false}, {{-1, 1}, false},
        {{0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        std::vector<engine::Ref<SortSlots>> group;
        std::vector<std::unique_ptr<SortSlots>> owned;
        for (int id : c.ids) {
            owned.push_back(std::make_unique<SortSlots>());
            owned.back()->id = id;
            group.push_back(owned.back().get());
        }
        EXPECT_EQ(SortBuddiesController::IsRightSort(group), c.right) << ::testing::PrintToString(c.ids);
    }
}

TEST(StackSortSolver, FindsShortestSolutionsAndProvesDeadEnds) {
    auto boxGroups = [](int n, int cap) {
        StackSortGroups g;
        for (int b = 0; b < n; ++b) {
            g.push_back({});
            for (int i = 0; i < cap; ++i) g.back().push_back({b, i});
        }
        return g;
    };
    // Sorted already: nothing to do.
    StackSortSolution s = SolveStackSort({{{0, 0}, {1, 1}, {}}, {2, 2, 2}}, boxGroups(3, 2));
    EXPECT_EQ(s.verdict, StackSortVerdict::Solvable);
    EXPECT_TRUE(s.moves.empty());
    // One swap through the empty box takes three moves.
    s = SolveStackSort({{{0, 1}, {1, 0}, {}}, {2, 2, 2}}, boxGroups(3, 2));
    ASSERT_EQ(s.verdict, StackSortVerdict::Solvable);
    EXPECT_EQ(s.moves.size(), 3u);
    // Every box full and no free place: no move at all, so no way out.
    s = SolveStackSort({{{0, 1}, {1, 0}}, {2, 2}}, boxGroups(2, 2));
    EXPECT_EQ(s.verdict, StackSortVerdict::Unsolvable);
    // The search gives up rather than running without bound.
    s = SolveStackSort({{{0, 1, 2, 0}, {2, 0, 1, 1}, {1, 2, 0, 2}, {}}, {4, 4, 4, 4}}, boxGroups(4, 4), 5);
    EXPECT_EQ(s.verdict, StackSortVerdict::TooManyStates);
}

TEST_F(StackSortTest, EveryShippedLevelIsSolvableAndTheBotWinsItByTaps) {
    for (const char* name : {"Level_111", "Level_112"}) {
        SCOPED_TRACE(name);
        wins = 0;
        Load(name);
        std::vector<SortBox*> found;
        StackSortState start = StackSortBot::ReadState(&found);
        StackSortSolution proof = SolveStackSort(start, StackSortBot::ReadGroups(found));
        ASSERT_EQ(proof.verdict, StackSortVerdict::Solvable);
        EXPECT_FALSE(proof.moves.empty()) << "a level must not start sorted";
        for (auto* b : found) {
            // Everything a player touches stays clear of the banner ad.
            EXPECT_GT(b->transform()->position().y - 2.9f, -7.8f);
        }
        StackSortBot bot;
        ASSERT_TRUE(bot.Recognises());
        bot.Begin();
        BotContext ctx;
        Shot(std::string(name) + "_start");
        bool shotMove = false;
        const float start0 = engine::Time::time;
        for (int frame = 0; frame < 60 * 240 && !controller->isCompleted; ++frame) {
            ctx.time = engine::Time::time - start0;
            ctx.frame = frame;
            ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
            ctx.Pump();
            harness->Step();
            if (!shotMove && controller->currentSortItem && controller->isMoveing && frame > 60)
                Shot(std::string(name) + "_move"), shotMove = true;
        }
        ASSERT_TRUE(controller->isCompleted);
        EXPECT_EQ(wins, 1);
        harness->StepSeconds(0.5f);
        Shot(std::string(name) + "_won");
        std::printf("%s won by the bot in %.1f s (shortest solution %zu moves)\n", name,
                    engine::Time::time - start0, proof.moves.size());
    }
}

}  // namespace

namespace {

// A stack-sort level played as a special level inside the real interface: the win stops the countdown, so time can
// never run out on a level that is already won.
class StackSortSpecialTest : public StackSortTest {};

TEST_F(StackSortSpecialTest, WinningASpecialLevelStopsTheCountdown) {
    ASSERT_TRUE(harness->LoadScene("Splash"));
    ASSERT_TRUE(UIController::instance);
    int special = 0;
    for (int i = 0; i < session->LevelCount() && !special; ++i)
        if (session->IsSpecialLevel(i)) special = i + 1;
    ASSERT_GT(special, 0) << "the catalogue has no special level";
    UserData::SelectedLevel(special);
    UIController::instance->ShowPopupInGame();
    Load("Level_111");
    ASSERT_TRUE(LevelTimer::instance);
    ASSERT_TRUE(LevelTimer::instance->gameObject()->activeInHierarchy());

    StackSortBot bot;
    const float start = engine::Time::time;
    PlayBotUntil(bot, [this] { return controller->isCompleted; }, 60 * 120);
    ASSERT_TRUE(controller->isCompleted);
    EXPECT_EQ(wins, 1);
    EXPECT_GT(engine::Time::time - start, 1.0f) << "the win took no moves";
    ExpectCountdownStoppedByTheWin();
}

}  // namespace
