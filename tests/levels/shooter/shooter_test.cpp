// Shooter behaviours with real physics and pointer events: the ship kept inside the play area, the fire cadence and
// the bullet pool, enemies that take several hits, the boss and the dead ship, the waves, sound-off play, the
// gallery gun and its targets, and the bot winning every shipped shooter level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../common/level_test_env.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody2d.h"
#include "levels/common/tag_name.h"
#include "levels/shooter/enemy_spawner.h"
#include "levels/shooter/object_pool.h"
#include "levels/shooter/player_ship.h"
#include "levels/shooter/pooled_gun.h"
#include "levels/shooter/rabbit_shoot.h"
#include "levels/shooter/scene_effects.h"
#include "levels/shooter/shooter.h"
#include "levels/shooter/shooter_bot.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_loader.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

// A body that flies by its velocity alone and meets others only as a trigger.
void MakeFlying(SceneObject* o, engine::RigidbodyType2D type = engine::RigidbodyType2D::Dynamic) {
    // The collider is fetched without a null check, so the object must already have one, as those
    // from MakeBox do. With gravity at zero, a velocity set once stays the same for the whole
    // flight.
    auto* body = o->AddComponent<engine::Rigidbody2D>();
    body->bodyType = type;
    body->gravityScale = 0;
    o->GetComponent<engine::Collider2D>()->isTrigger = true;
}

// Holds the builders and counters shared by the shooter tests. The counters rise only through
// listeners the builders attach, so they count events raised, not bullets or enemies; with sound
// off, shotEvents stays at 0 although the ship fires.
class ShooterTest : public leveltest::LevelTest {
protected:
    void TearDown() override {
        // The sound setting lives in UserData, outside the fixture, so a test that switched it off
        // would otherwise pass that on to the next one.
        UserData::soundOn(true);
        LevelTest::TearDown();
    }

    // Inside a batch: the pool of player bullets.
    ObjectPool* MakePool(int size) {
        auto* tmpl = MakeBox("Bullet", {0, -20, 0}, 0.2f);
        tmpl->tag = TagText(TagName::PlayerBullet);
        MakeFlying(tmpl);
        // The template is switched off so that it is not a bullet in play itself. A bullet taken
        // from the pool by hand has to be switched on by its taker.
        tmpl->SetActive(false);
        auto* pool = SceneObject::Create("Pool")->AddComponent<ObjectPool>();
        pool->objectToPool = tmpl;
        pool->amountToPool = size;
        return pool;
    }
    // Inside a batch: the ship low on the screen, firing every `rate` seconds.
    PlayerShip* MakeShip(Vec3 at, float rate = 0.2f) {
        auto* o = MakeBox("Ship", at, 1.0f);
        o->tag = TagText(TagName::Player);
        MakeFlying(o);
        auto* ship = o->AddComponent<PlayerShip>();
        // The paddings are world y limits, not distances: with a ship radius of 0.5, the limits 0
        // and -5 keep its centre between -0.5 and -4.5. The left and right limits are left alone,
        // because the ship takes them from the camera.
        ship->paddingTop = 0;
        ship->paddingBottom = -5;
        ship->baseFiringRate = rate;
        ship->actionSoundOn.AddListener([this] { ++shotEvents; });
        ship->enemyDie1.AddListener([this] { ++die1Events; });
        ship->enemyDie2.AddListener([this] { ++die2Events; });
        return ship;
    }
    // Inside a batch: an enemy that does not fire unless given a bullet template.
    Shooter* MakeEnemy(Vec3 at, int hits, bool boss = false, bool fires = false) {
        auto* o = MakeBox(boss ? "Boss" : "Enemy", at, 1.0f);
        o->tag = TagText(TagName::Enemy);
        o->GetComponent<engine::Collider2D>()->isTrigger = true;
        auto* s = o->AddComponent<Shooter>();
        // The enemy dies on the hit that brings its count to this number: with 3, two bullets only
        // raise the count.
        s->amountBulletToDie = hits;
        s->isBoss = boss;
        s->allowShoot = fires;
        s->direction = -1;
        s->projectileSpeed = 6;
        // A firing enemy gets its own bullet template, parked above the screen and switched off.
        // The tag on it is what tells its shots apart from the player's.
        if (fires) {
            auto* b = MakeBox("EnemyBullet", {0, 20, 0}, 0.2f);
            b->tag = TagText(TagName::EnemyBullet);
            MakeFlying(b);
            b->SetActive(false);
            s->bullet = b;
        }
        s->actionCompleted.AddListener([this] { ++enemyDone; });
        return s;
    }
    // Returns a snapshot of raw pointers to bullets the pool still owns, in pool order and not in
    // order of firing. A pool must exist, since SharedInstance is used unchecked.
    std::vector<SceneObject*> ActiveBullets() const {
        std::vector<SceneObject*> out;
        for (auto& o : ObjectPool::SharedInstance->pooledObjects)
            if (o && o->activeInHierarchy()) out.push_back(o.get());
        return out;
    }
    // Presses at the ship's centre and does not let go, so the fire continues until a test calls
    // Up.
    void Hold(PlayerShip* ship) { Down(ship->transform()->position()); }

    int shotEvents = 0, die1Events = 0, die2Events = 0, enemyDone = 0;
};

TEST_F(ShooterTest, ShipDraggedPastAnEdgeStopsShipRadiusInsideIt) {
    engine::Runtime::BeginBatch();
    MakePool(4);
    PlayerShip* ship = MakeShip({0, -3, 0});
    engine::Runtime::EndBatch();
    // The left and right limits are read only after a first step. Half the view width is 5 * 9 /
    // 16 = 2.8125.
    harness->Step();
    // The camera of size 5 on a 9:16 screen shows x in [-2.8125, 2.8125].
    EXPECT_NEAR(ship->paddingLeft, -2.8125f, 1e-3f);
    EXPECT_NEAR(ship->paddingRight, 2.8125f, 1e-3f);
    // Each expected value is the limit moved inwards by the ship radius: on the right 2.8125 - 0.5
    // = 2.3125, at the bottom -5 + 0.5 = -4.5.
    struct Case {
        Vec3 to;
        float x, y;
    } cases[] = {
        {{9, -3, 0}, 2.8125f - 0.5f, -3},   // right edge
        {{-9, -3, 0}, -2.8125f + 0.5f, -3}, // left edge
        {{0, 4, 0}, 0, -0.5f},              // paddingTop
        {{0, -9, 0}, 0, -4.5f},             // paddingBottom
        {{9, -9, 0}, 2.3125f, -4.5f},       // a corner
    };
    for (const Case& c : cases) {
        const Vec3 start = ship->transform()->position();
        Down(start);
        // The drag comes in two moves. For the right edge the first already goes to x = 4.5, past
        // the limit, so the second shows that a clamped move leaves no error behind.
        Move(start + (c.to - start) * 0.5f);
        Move(c.to);
        EXPECT_NEAR(ship->transform()->position().x, c.x, 1e-3f) << c.to.x << "," << c.to.y;
        EXPECT_NEAR(ship->transform()->position().y, c.y, 1e-3f) << c.to.x << "," << c.to.y;
        Up(c.to);
        Down({0, -3, 0});  // a press off the ship takes nothing back
        Move({0, -2, 0});
        Up({0, -2, 0});
        EXPECT_NEAR(ship->transform()->position().x, c.x, 1e-3f);
        // Back to the middle for the next case.
        Down(ship->transform()->position());
        // Every case starts from (0, -3), which also keeps the press off the ship valid: even from
        // the lowest resting place, y = -4.5, that press is 1.5 units away.
        Move({0, -3, 0});
        Up({0, -3, 0});
    }
    EXPECT_FALSE(ship->IsShooting()) << "lifting the finger stops the fire";
}

TEST_F(ShooterTest, ARandomIntervalNeverFallsBelowItsMinimum) {
    // The rows cover a spread reaching below zero (0.2 - 0.5 = -0.3), a wider one, no spread at
    // all, and a base of 0.05 under its minimum of 0.1, where every draw must give 0.1.
    struct Case {
        float base, variance, minimum;
    } cases[] = {{0.2f, 0.5f, 0.1f}, {1.0f, 3.0f, 0.2f}, {0.2f, 0.0f, 0.1f}, {0.05f, 0.0f, 0.1f}};
    for (const Case& c : cases) {
        float lo = 1e9f, hi = -1e9f;
        // The equality check on `lo` needs at least one draw under the minimum. Spread evenly over
        // -0.3 to 0.7, about 40% of the first row's draws are, so 2000 draws make a miss
        // practically impossible.
        for (int i = 0; i < 2000; ++i) {
            const float r = RandomInterval(c.base, c.variance, c.minimum);
            lo = std::min(lo, r), hi = std::max(hi, r);
        }
        EXPECT_GE(lo, c.minimum) << c.base << " +- " << c.variance;
        // The upper bound takes the larger of the two because a lifted value may exceed base +
        // variance: in the last row that sum is 0.05 while the result is 0.1.
        EXPECT_LE(hi, std::max(c.base + c.variance, c.minimum) + 1e-5f);
        // Only a variance above the base takes the lowest draw below zero, and so surely below the
        // positive minimum. The rows without variance return one constant value.
        if (c.variance > c.base) {
            EXPECT_FLOAT_EQ(lo, c.minimum) << "the draws below the minimum are lifted to it";
        }
    }
}

TEST_F(ShooterTest, TheShipFiresWhileHeldAndAnEmptyPoolSkipsShots) {
    engine::Runtime::BeginBatch();
    MakePool(3);
    PlayerShip* ship = MakeShip({0, -3, 0}, 0.1f);
    // The lifetime is far longer than three firing intervals, so the pool is empty before its
    // first bullet comes back.
    ship->projectileLifetime = 1.0f;
    engine::Runtime::EndBatch();
    harness->Step();
    Hold(ship);
    harness->StepSeconds(0.55f);
    // Ten shots were due; three bullets exist, so the others were skipped while all three flew.
    EXPECT_EQ(shotEvents, 3);
    EXPECT_EQ(ActiveBullets().size(), 3u);
    for (SceneObject* b : ActiveBullets()) {
        EXPECT_GT(b->transform()->position().y, -3.0f) << "bullets fly up";
        // MakeShip sets no projectile speed, so 10 is what the ship gives its bullets by itself.
        EXPECT_NEAR(b->GetComponent<engine::Rigidbody2D>()->velocity().y, 10.0f, 1e-3f);
    }
    // After their lifetime they go back and the fire picks up again.
    harness->StepSeconds(0.6f);
    // By now about 1.15 s have passed since the press. The first bullet, with a lifetime of 1 s,
    // is back in the pool and can be fired again.
    EXPECT_GT(shotEvents, 3);
    Up(ship->transform()->position());
    // The count is taken after the release, so any later shot would show as a difference.
    const int shots = shotEvents;
    harness->StepSeconds(0.5f);
    EXPECT_EQ(shotEvents, shots);
}

TEST_F(ShooterTest, ABulletHandedOutAgainIsNotHiddenByItsEarlierTimer) {
    engine::Runtime::BeginBatch();
    // With a single bullet in the pool, the second shot has to reuse the object of the first,
    // whose hide timer is still running.
    MakePool(1);
    PlayerShip* ship = MakeShip({0, -3, 0}, 0.5f);
    ship->projectileLifetime = 1.0f;
    engine::Runtime::EndBatch();
    harness->Step();
    Hold(ship);
    // The press itself fires the first shot, with no step in between, so the first flight's timer
    // starts here and ends at 1.0 s.
    ASSERT_EQ(ActiveBullets().size(), 1u);
    SceneObject* bullet = ActiveBullets()[0];
    harness->StepSeconds(0.2f);
    bullet->SetActive(false);  // as an enemy it hit would
    // This brings the clock to about 0.6 s. The second shot was due at 0.5 s, so its own timer
    // runs until about 1.5 s.
    harness->StepSeconds(0.4f);  // the next shot takes it again
    ASSERT_TRUE(bullet->activeSelf());
    harness->StepSeconds(0.5f);  // past the first flight's timer, inside the second's
    EXPECT_TRUE(bullet->activeSelf());
    // At 1.1 s a third shot has come due, at 1.0 s, but the only bullet was in the air. A count of
    // 2 therefore also shows that the skipped shot raised no event.
    EXPECT_EQ(shotEvents, 2);
}

TEST_F(ShooterTest, AnEnemyOfThreeHitsSurvivesTwoAndThoseBulletsFlyOn) {
    engine::Runtime::BeginBatch();
    MakePool(10);
    PlayerShip* ship = MakeShip({0, -4, 0}, 0.6f);
    Shooter* enemy = MakeEnemy({0, 2, 0}, 3);
    engine::Runtime::EndBatch();
    harness->Step();
    // The Ref turns false once the enemy is destroyed. The raw `enemy` pointer may only be used up
    // to its second hit, while it surely still lives.
    engine::Ref<SceneObject> enemyObj = enemy->gameObject();
    Hold(ship);
    ASSERT_TRUE(harness->RunUntil([&] { return enemy->count == 2; }, 200));
    // At speed 10 this carries the second bullet 1.5 units on from its contact near y = 1.4, to
    // about 2.9, clear of the enemy's top edge at 2.5. The first one is far higher.
    harness->StepSeconds(0.15f);
    ASSERT_TRUE(enemyObj);
    EXPECT_EQ(enemyDone, 0);
    int above = 0;
    for (SceneObject* b : ActiveBullets()) above += b->transform()->position().y > 2.5f;
    EXPECT_EQ(above, 2) << "the two bullets that hit fly on past the enemy";
    ASSERT_TRUE(harness->RunUntil([&] { return !enemyObj; }, 200));
    EXPECT_EQ(enemyDone, 1);
    // An ordinary enemy raises enemyDie1 on the ship and a boss raises enemyDie2, so both counters
    // are checked to tell the two deaths apart.
    EXPECT_EQ(die1Events, 1);
    EXPECT_EQ(die2Events, 0);
}

TEST_F(ShooterTest, TheBossFollowsTheShipAndBeatingItCompletesOnce) {
    engine::Runtime::BeginBatch();
    MakePool(10);
    PlayerShip* ship = MakeShip({2, -4, 0}, 0.3f);
    Shooter* boss = MakeEnemy({-2, 2, 0}, 1, true, true);
    boss->repeatTimeShoot = 0.25f;
    engine::Runtime::EndBatch();
    harness->Step();
    harness->StepSeconds(1.5f);
    EXPECT_GT(boss->transform()->position().x, 1.0f) << "the boss drifts over the ship";
    // Two bullets in the same step at the boss: it dies once.
    ObjectPool* pool = ObjectPool::SharedInstance;
    for (int i = 0; i < 2; ++i) {
        SceneObject* b = pool->GetPooledObject();
        ASSERT_NE(b, nullptr);
        // Boss and bullet touch at a centre distance of 0.5 + 0.1 = 0.6, so the gaps here are 0.20
        // and 0.21. At speed 10 a step of 1/60 s covers 0.167, which puts both contacts in the
        // second step.
        b->transform()->SetPosition(boss->transform()->position() - Vec3{0, 0.8f + 0.01f * i, 0});
        b->SetActive(true);
        b->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 10});
    }
    // Taken before the hit, because `boss` must not be used once the object is destroyed.
    engine::Ref<SceneObject> bossObj = boss->gameObject();
    harness->StepSeconds(0.3f);
    EXPECT_FALSE(bossObj);
    EXPECT_EQ(enemyDone, 1);
    EXPECT_EQ(die2Events, 1);
    EXPECT_TRUE(ship->isCompleted);
    EXPECT_FALSE(ship->isDie);
    // An enemy bullet still in the air when the boss went down does not take the win back.
    engine::Runtime::BeginBatch();
    // The bullet is created right on top of the ship, so contact is certain and only the completed
    // state can keep the ship alive.
    auto* late = MakeBox("LateBullet", ship->transform()->position(), 0.3f);
    late->tag = TagText(TagName::EnemyBullet);
    MakeFlying(late);
    engine::Runtime::EndBatch();
    harness->StepSeconds(0.2f);
    EXPECT_FALSE(ship->isDie);
    EXPECT_TRUE(ship->meshRenderer->enabled());
    Hold(ship);
    EXPECT_FALSE(ship->isTouching) << "a completed ship takes no more touches";
}

TEST_F(ShooterTest, ABossHitAfterTheShipDiedDoesNotComplete) {
    engine::Runtime::BeginBatch();
    MakePool(10);
    // With 5 s between shots, the one fired by the press is the only bullet of the ship that
    // matters here.
    PlayerShip* ship = MakeShip({0, -4, 0}, 5.0f);
    Shooter* boss = MakeEnemy({0, 3, 0}, 1, true, true);
    boss->repeatTimeShoot = 0.5f;
    engine::Runtime::EndBatch();
    harness->Step();
    Hold(ship);  // one bullet leaves toward the boss
    ASSERT_EQ(ActiveBullets().size(), 1u);
    // At speed 2 the bullet needs about 6.4 / 2 = 3.2 s to reach the boss. The boss's shots, at
    // speed 6, cover the same way in little more than a second, so the ship dies first.
    ActiveBullets()[0]->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 2});  // a slow one
    ASSERT_TRUE(harness->RunUntil([&] { return ship->isDie; }, 60 * 4)) << "the boss's fire kills the ship";
    // A dead ship is hidden, not destroyed, which is why `ship` can still be read and moved below.
    EXPECT_FALSE(ship->meshRenderer->enabled());
    EXPECT_FALSE(ship->IsShooting());
    const float bossX = boss->transform()->position().x;
    // The ship is dragged by nobody now; the boss stops following and firing.
    ship->transform()->SetPosition({2, -4, 0});
    // Long enough for the slow bullet to arrive after the ship's death, and for a boss that still
    // followed to drift visibly towards x = 2.
    harness->StepSeconds(3.0f);
    EXPECT_NEAR(boss->transform()->position().x, bossX, 1e-4f);
    // A shot from y = 3 at speed 6 passes y = -5 after 8 / 6 = 1.3 s. After 3 s every shot from
    // before the death is below that line, while a boss still firing twice a second would have
    // some above it.
    for (SceneObject* b : SceneObject::FindGameObjectsWithTag(TagText(TagName::EnemyBullet)))
        EXPECT_LT(b->transform()->position().y, -5.0f) << "no bullet was fired after the ship died";
    // The hit is still counted although it would have been the last one needed; what the dead ship
    // prevents is the completion, so both events below stay at 0.
    EXPECT_GE(boss->count, 1) << "the slow bullet reached the boss";
    EXPECT_EQ(enemyDone, 0);
    EXPECT_EQ(die2Events, 0);
}

TEST_F(ShooterTest, TheCameraShakesWithinItsMagnitudeAndComesBackToRest) {
    auto* camObj = SceneObject::FindWithTag("MainCamera");
    auto* shake = camObj->AddComponent<CameraShake>();
    shake->shakeDuration = 0.5f;
    shake->shakeMagnitude = 0.3f;
    int done = 0;
    shake->actionCompleted.AddListener([&] { ++done; });
    harness->Step();
    // The resting place is read before Play, since during a shake the camera's position is already
    // displaced.
    const Vec3 rest = camObj->transform()->position();
    shake->Play();
    float far = 0;
    // Twenty steps are about 0.33 s, inside the 0.5 s duration, so every position checked belongs
    // to a running shake.
    for (int f = 0; f < 20; ++f) {
        harness->Step();
        far = std::max(far, Vec3::Distance(camObj->transform()->position(), rest));
        EXPECT_LE(Vec3::Distance(camObj->transform()->position(), rest), 0.3f + 1e-4f);
        EXPECT_FLOAT_EQ(camObj->transform()->position().z, rest.z);
    }
    EXPECT_GT(far, 0.0f);
    // If the restart took the current, displaced position as its resting place, the camera would
    // end off centre. If the first run still finished as well, `done` would be 2.
    shake->Play();  // again while shaking: it starts over and still ends at rest, once
    harness->StepSeconds(1.0f);
    EXPECT_EQ(camObj->transform()->position(), rest);
    EXPECT_EQ(done, 1);
}

// The gallery: a gun low on the screen, a pool of bullets, targets on paths.
class ShooterGalleryTest : public ShooterTest {
protected:
    // Builds one target for each path and steps once to start them. Each path needs at least one
    // point, because the target is placed at path.back(). The `speed` argument is stored as the
    // target's duration, so a larger value does not mean a faster target.
    void MakeGallery(std::vector<std::vector<Vec3>> paths, float speed = 2.0f) {
        engine::Runtime::BeginBatch();
        MakePool(12);
        auto* g = MakeBox("Gun", {0, -4, 0}, 0.8f);
        gun = g->AddComponent<RabbitShoot>();
        gun->baseFiringRate = 0.15f;
        gun->actionSoundOn.AddListener([this] { ++shotEvents; });
        gun->actionCompleted.AddListener([this] { ++wins; });
        for (auto& path : paths) {
            auto* f = MakeBox("Fish", path.back(), 0.8f);
            f->GetComponent<engine::Collider2D>()->isTrigger = true;
            // A kinematic body is not pulled down while it follows its path. The hit turns it
            // dynamic, and that is what makes it fall.
            f->AddComponent<engine::Rigidbody2D>()->bodyType = engine::RigidbodyType2D::Kinematic;
            auto* fish = f->AddComponent<RabbitFish>();
            for (const Vec3& p : path) fish->Path.push_back(MakePoint("P", p));
            fish->duration = speed;
            // Targets do not know the gun; each one reports its fall through this listener. The
            // gun counts the reports against ListRabbitFish, so a target needs both the listener
            // and the list entry.
            fish->actionCompleted.AddListener([this] { gun->CheckWin(); });
            gun->ListRabbitFish.push_back(fish);
        }
        engine::Runtime::EndBatch();
        harness->Step();
    }
    RabbitFish* Fish(int i) const { return gun->ListRabbitFish[i].get(); }
    RabbitShoot* gun = nullptr;
    int wins = 0;
};

TEST_F(ShooterGalleryTest, TheGunSlidesUnderTheFingerAnywhereAndStaysOnItsLine) {
    MakeGallery({{{-2, 3, 0}, {2, 3, 0}}});
    Down({1, 0, 0});  // well away from the gun
    EXPECT_TRUE(gun->isTouching);
    EXPECT_TRUE(gun->IsShooting());
    Move({2, 1, 0});
    // The finger went down at x = 1 with the gun at 0, an offset of -1, so a finger at 2 puts the
    // gun at 1. The finger's y is ignored.
    EXPECT_NEAR(gun->transform()->position().x, 1.0f, 1e-3f) << "the gun keeps its offset to the finger";
    EXPECT_NEAR(gun->transform()->position().y, -4.0f, 1e-4f);
    Move({9, 2, 0});
    // The margin is 0.5 although the gun's box is 0.8 wide, so it is not half the collider's
    // width.
    EXPECT_NEAR(gun->transform()->position().x, 2.8125f - 0.5f, 1e-3f);
    Move({-9, 2, 0});
    EXPECT_NEAR(gun->transform()->position().x, -2.8125f + 0.5f, 1e-3f);
    Up({-9, 2, 0});
    EXPECT_FALSE(gun->isTouching);
    EXPECT_FALSE(gun->IsShooting());
}

TEST_F(ShooterGalleryTest, TargetsLoopTheirPathsAndEachFallsOnceWhenHit) {
    // One target sweeps across above the gun; the other circles out of its reach on the far left.
    MakeGallery({{{2.2f, 2, 0}, {-2.2f, 2, 0}}, {{-2.5f, 4, 0}, {-2.5f, 5, 0}}}, 3.0f);
    harness->StepSeconds(2.0f);
    const float x = Fish(0)->transform()->position().x;
    // The ends of the path lie at 2.2 on both sides; the extra 0.01 only absorbs rounding.
    EXPECT_GT(x, -2.21f);
    EXPECT_LT(x, 2.21f);
    // Held at the middle the gun fires up through the sweep: the target is hit, falls, and is not counted twice.
    Down({0, -2, 0});
    ASSERT_TRUE(harness->RunUntil([&] { return Fish(0)->isCompleted; }, 60 * 5));
    EXPECT_EQ(gun->count, 1);
    EXPECT_EQ(Fish(0)->GetComponent<engine::Rigidbody2D>()->bodyType, engine::RigidbodyType2D::Dynamic);
    const float hitY = Fish(0)->transform()->position().y;
    // The finger stays down during this second, so bullets keep rising past the falling target and
    // a second count would have its chance.
    harness->StepSeconds(1.0f);
    EXPECT_LT(Fish(0)->transform()->position().y, hitY - 1.0f) << "a hit target falls";
    EXPECT_EQ(gun->count, 1) << "bullets meeting the falling target count nothing";
    // One report against two listed targets is not a win. The other target, at x = -2.5, is never
    // hit because the gun stays at x = 0.
    EXPECT_FALSE(gun->isCompleted);
    EXPECT_EQ(wins, 0);
    Up({0, -2, 0});
}

TEST_F(ShooterGalleryTest, TheLastTargetWinsOnceAndFurtherNoticesAreIgnored) {
    // A path only 0.01 long keeps the target practically still above the gun while still giving it
    // two waypoints.
    MakeGallery({{{0, 2, 0}, {0, 2.01f, 0}}});
    Down({0, -2, 0});
    ASSERT_TRUE(harness->RunUntil([&] { return gun->isCompleted; }, 60 * 3));
    EXPECT_EQ(wins, 1);
    // The finger is still down here, so it is the win and not a release that ends the touch and
    // the fire.
    EXPECT_FALSE(gun->isTouching);
    EXPECT_FALSE(gun->IsShooting());
    gun->CheckWin();  // a target wired twice, or one not on the list
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(gun->count, 1);
    Up({0, -2, 0});
}

TEST_F(ShooterGalleryTest, AReleaseMissedWhileTheGameWasClosedStillStopsTheFire) {
    MakeGallery({{{-2, 5, 0}, {-2, 5.01f, 0}}});
    Down({0, -2, 0});
    ASSERT_TRUE(gun->IsShooting());
    session->IsCanPlay = false;  // a popup opens over the level
    // The finger lifts while play is closed, and no second release follows. Once play is open
    // again the gun has to find out by itself that nothing is pressed, or it would fire on
    // forever.
    Up({0, -2, 0});
    harness->Step();
    session->IsCanPlay = true;
    harness->Step();
    EXPECT_FALSE(gun->isTouching);
    EXPECT_FALSE(gun->IsShooting());
}

// The waves of a spawner with two listed waves of two enemies each.
class ShooterWavesTest : public ShooterTest {
protected:
    // Both waves use one switched-off enemy as their prefab. Wave 0 flies from x = -3 through (0,
    // 1) to x = 3, and wave 1 the same way mirrored, so every enemy passes the middle point.
    EnemySpawner* MakeWaves(int amountWaves) {
        engine::Runtime::BeginBatch();
        MakePool(4);
        ship = MakeShip({0, -4, 0});
        Shooter* enemy = MakeEnemy({0, 20, 0}, 1);
        enemy->gameObject()->AddComponent<Pathfinder>();
        enemy->gameObject()->SetActive(false);
        auto* spawner = SceneObject::Create("Spawner")->AddComponent<EnemySpawner>();
        for (int w = 0; w < 2; ++w) {
            auto* path = SceneObject::Create("Path" + std::to_string(w));
            MakePoint("A", {-3.0f + 6 * w, 3, 0})->transform()->SetParent(path->transform());
            MakePoint("B", {0, 1, 0})->transform()->SetParent(path->transform());
            MakePoint("C", {3.0f - 6 * w, 3, 0})->transform()->SetParent(path->transform());
            auto* wave = SceneObject::Create("Wave" + std::to_string(w))->AddComponent<WaveConfigSO>();
            wave->enemyPrefabs = {enemy->gameObject(), enemy->gameObject()};
            wave->pathPrefab = path;
            wave->moveSpeed = 4;
            wave->timeBetweenEnemySpawns = 0.3f;
            spawner->waveConfigs.push_back(wave);
        }
        spawner->timeBetweenWaves = 0.5f;
        spawner->amountWaves = amountWaves;
        spawner->actionCompleted.AddListener([this] { ++wavesDone; });
        spawner->actionEnemy.AddListener([this] { ++waveSound; });
        engine::Runtime::EndBatch();
        return spawner;
    }
    int Enemies() const {
        int n = 0;
        // An object marked for destruction can still be found, so it is left out of the count. The
        // template is switched off and does not count either.
        for (Pathfinder* p : SceneObject::FindObjectsOfType<Pathfinder>()) n += !p->gameObject()->isPendingDestroy();
        return n;
    }
    // Steps, counting the enemies that left the screen shot down rather than at the end of their path.
    int StepCountingKills(float seconds) {
        // Enemies are remembered by id because their objects are destroyed between steps. One that
        // is gone counts as a kill if it still had waypoints ahead when last seen: index 1 of 3 is
        // a kill, index 3 of 3 has flown off. This needs no events, so it also works with sound
        // off.
        std::map<uint64_t, bool> flying;  // id -> past its last waypoint
        int kills = 0;
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            harness->Step();
            std::map<uint64_t, bool> now;
            for (Pathfinder* p : SceneObject::FindObjectsOfType<Pathfinder>())
                now[p->gameObject()->InstanceId()] = p->waypointIndex >= static_cast<int>(p->waypoints.size());
            for (auto& [id, atEnd] : flying) kills += !now.count(id) && !atEnd;
            flying = now;
        }
        return kills;
    }
    PlayerShip* ship = nullptr;
    int wavesDone = 0, waveSound = 0;
};

TEST_F(ShooterWavesTest, WholePassesAreFlownAlongTheWaypointsThenTheSpawnerCompletesOnce) {
    EnemySpawner* spawner = MakeWaves(3);  // 3 asked, 2 listed: two whole passes, four waves
    harness->Step();
    EXPECT_EQ(waveSound, 1);
    bool sawMiddle = false, turned = false;
    for (int f = 0; f < 60 * 20 && wavesDone == 0; ++f) {
        harness->Step();
        for (Pathfinder* p : SceneObject::FindObjectsOfType<Pathfinder>())
        {
            // The tolerance of 1e-4 is far below the distance flown in one step, 4 / 60 = 0.067,
            // so an enemy must stop exactly on the waypoint and not just pass near it.
            sawMiddle = sawMiddle || Vec3::Distance(p->transform()->position(), {0, 1, 0}) < 1e-4f;
            turned = turned || std::fabs(p->transform()->eulerAngles().z - 180.0f) < 1e-2f;
        }
    }
    EXPECT_EQ(wavesDone, 1);
    EXPECT_EQ(spawner->count, 4);
    EXPECT_TRUE(sawMiddle) << "enemies pass through their waypoints";
    // The path is two legs of about 3.6 units, flown at speed 4 in about 1.8 s, so even an enemy
    // launched at the very end is through by now. The ship never fires here, so none of them was
    // shot.
    harness->StepSeconds(2.5f);
    EXPECT_EQ(Enemies(), 0) << "an enemy past its last waypoint is gone";
    EXPECT_EQ(wavesDone, 1);
    EXPECT_TRUE(turned) << "enemies come in turned about z to face down";
}

TEST_F(ShooterWavesTest, WavesEndingAfterTheShipWasShotDoNotComplete) {
    MakeWaves(2);
    harness->Step();
    harness->StepSeconds(0.2f);
    ship->Die();
    // The two waves need only about 2.2 s of spawning and pauses, so a completion would have come
    // well within this time.
    harness->StepSeconds(6.0f);
    EXPECT_EQ(wavesDone, 0);
}

// The same play with sound on and off: the same shots and kills, but no sound events with it off.
TEST_F(ShooterWavesTest, WithSoundOffNoShotKillOrWaveEventsAreRaisedAndPlayIsTheSame) {
    struct Run {
        int shots, kills, waveSound, die1;
    };
    auto play = [&](bool soundOn) {
        // The counters belong to the fixture and survive Start, so they are cleared by hand for
        // each run. The sound is set before the ship and waves exist, so no event comes before the
        // setting.
        Start();
        UserData::soundOn(soundOn);
        shotEvents = die1Events = wavesDone = waveSound = enemyDone = 0;
        MakeWaves(2);
        harness->Step();
        Hold(ship);
        const int kills = StepCountingKills(5.0f);
        return Run{shotEvents, kills, waveSound, die1Events};
    };
    const Run on = play(true);
    const Run off = play(false);
    EXPECT_GT(on.shots, 0);
    EXPECT_GT(on.kills, 0);
    EXPECT_EQ(on.waveSound, 1);
    // Two independent counts must agree: the events raised on the ship and the enemies seen to
    // vanish before the end of their path.
    EXPECT_EQ(on.die1, on.kills);
    EXPECT_EQ(off.shots, 0);
    EXPECT_EQ(off.waveSound, 0);
    EXPECT_EQ(off.die1, 0);
    EXPECT_EQ(off.kills, on.kills) << "the game plays the same without sound";
}

}  // namespace

namespace {

// The shipped levels, played by the bot through pointer events only.
class ShooterLevelsTest : public leveltest::LevelTest {};

TEST_F(ShooterLevelsTest, TheBotWinsEveryShooterLevel) {
    for (const char* name : {"Level_81", "Level_82"}) {
        ASSERT_TRUE(harness->LoadScene(name)) << name;
        harness->Step();
        ShooterBot bot;
        ASSERT_TRUE(bot.Recognises()) << name;
        Shot(std::string(name) + "_start");
        bot.Begin();
        BotContext ctx;
        const float start = engine::Time::time;
        // A space level is over when its ship has completed, a gallery level when its gun has. The
        // ship's death does not count as an end here.
        auto done = [] {
            if (PlayerShip* ship = PlayerShip::instance) return ship->isCompleted;
            return RabbitShoot::instance && RabbitShoot::instance->isCompleted;
        };
        bool midShot = false, bossShot = false;
        for (int frame = 0; frame < 60 * 120 && !done(); ++frame) {
            ctx.time = engine::Time::time - start;
            ctx.frame = frame;
            // The order matters: the bot chooses its input from the current state, Pump passes it
            // on, and only then does the step play it out.
            ASSERT_TRUE(bot.Step(ctx)) << name << ": " << ctx.reason;
            ctx.Pump();
            harness->Step();
            // Without a ship the level must have a gallery gun, which is used here unchecked.
            const bool midway = PlayerShip::instance ? ctx.time > 5.0f : RabbitShoot::instance->count >= 2;
            if (!midShot && midway) {
                midShot = true;
                Shot(std::string(name) + "_mid");
            }
            // Looked up again every frame, because there may be no boss to find yet and a beaten
            // one is destroyed.
            SceneObject* boss = SceneObject::Find("Boss");
            if (!bossShot && boss && boss->GetComponent<Shooter>()->count >= 6) {
                bossShot = true;
                Shot(std::string(name) + "_boss");
            }
        }
        ASSERT_TRUE(done()) << name << ": no end within two minutes";
        if (PlayerShip* ship = PlayerShip::instance) {
            EXPECT_FALSE(ship->isDie) << name << ": the ship was shot down";
        }
        ASSERT_TRUE(LevelLoader::instance);
        EXPECT_TRUE(LevelLoader::instance->resultRequested()) << name << ": the win reaches the level loader";
        harness->StepSeconds(0.3f);
        Shot(std::string(name) + "_end");
        std::printf("%s won by the bot in %.1f s\n", name, engine::Time::time - start);
    }
}

TEST_F(ShooterLevelsTest, AShipLeftStandingIsShotDownAndTheSpaceLevelIsReplayedNotWon) {
    ASSERT_TRUE(harness->LoadScene("Level_81"));
    int wins = 0;
    SceneObject* bossObj = nullptr;
    // The listener has to be attached before the boss can fall. The loop has no break, so with
    // several objects of that name the last one is used.
    for (SceneObject* o : engine::detail::AllLoadedObjects())
        if (o->name == "Boss") bossObj = o;
    ASSERT_NE(bossObj, nullptr);
    bossObj->GetComponent<Shooter>()->actionCompleted.AddListener([&] { ++wins; });
    PlayerShip* ship = PlayerShip::instance;
    ASSERT_TRUE(harness->RunUntil([&] { return ship->isDie; }, 60 * 90)) << "nobody dodges: the fire must land";
    // A result is requested after a loss as well, so this alone does not tell who won; the
    // untouched `wins` counter below does.
    EXPECT_TRUE(LevelLoader::instance->resultRequested());
    EXPECT_FALSE(ship->meshRenderer->enabled());
    harness->StepSeconds(0.5f);
    Down(ship->transform()->position());
    EXPECT_FALSE(ship->isTouching) << "a dead ship takes no touch";
    EXPECT_EQ(wins, 0);
}

// Both shooter levels played as special levels inside the real interface: the win stops the countdown, so time
// cannot run out behind a won level.
class ShooterSpecialTest : public leveltest::LevelTest {};

TEST_F(ShooterSpecialTest, WinningASpecialShooterLevelStopsTheCountdown) {
    for (const char* name : {"Level_81", "Level_82"}) {
        Start();
        ASSERT_TRUE(harness->LoadScene("Splash"));
        ASSERT_TRUE(UIController::instance);
        auto& entries = session->gameData->LevelDatas;
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.levelName == name; });
        if (it == entries.end()) {  // as a remote catalogue may list it
            entries.push_back({});
            entries.back().levelName = name;
            // push_back may move the vector's storage, which makes the old iterator invalid, so it
            // is taken anew from the end.
            it = entries.end() - 1;
        }
        it->isSpecialLevel = true;
        // Level numbers start at 1: the entry at index 0 is level 1.
        const int number = static_cast<int>(it - entries.begin()) + 1;
        UserData::SelectedLevel(number);
        UIController::instance->ShowPopupInGame();
        ASSERT_TRUE(harness->LoadScene(name));
        harness->StepSeconds(1.0f);
        ASSERT_TRUE(LevelTimer::instance) << name;
        ASSERT_TRUE(session->IsSpecialLevel()) << name;
        ShooterBot bot;
        bot.Begin();
        BotContext ctx;
        auto won = [] {
            // Unlike the plain level test, this also demands that the ship is alive.
            if (PlayerShip* ship = PlayerShip::instance) return ship->isCompleted && !ship->isDie;
            return RabbitShoot::instance && RabbitShoot::instance->isCompleted;
        };
        // The limit of 40 s is in steps of 1/60 s. The countdown runs meanwhile, so the bot has to
        // win before it ends.
        for (int frame = 0; frame < 60 * 40 && !won(); ++frame) {
            ctx.time = engine::Time::time;
            ASSERT_TRUE(bot.Step(ctx)) << ctx.reason;
            ctx.Pump();
            harness->Step();
        }
        ASSERT_TRUE(won()) << name << (session->IsCanPlay ? "" : ": the play gate stayed closed");
        EXPECT_FALSE(LevelTimer::instance->IsCounting()) << name;
        // Read right after the win. A countdown still running would lose about five seconds in the
        // wait below, and the comparison would fail.
        const int left = LevelTimer::instance->timeCount;
        EXPECT_GT(left, 0) << name;
        harness->StepSeconds(5.0f);
        EXPECT_EQ(LevelTimer::instance->timeCount, left) << name;
        EXPECT_TRUE(UIController::instance->lastResultWin()) << name;
    }
}

}  // namespace
