#include "levels/shooter/shooter_bot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody2d.h"
#include "levels/common/tag_name.h"
#include "levels/shooter/player_ship.h"
#include "levels/shooter/rabbit_shoot.h"
#include "levels/shooter/shooter.h"
#include "shell/session/level_controller.h"

using namespace engine;

namespace {
// How fast the bot's finger travels: about what a thumb does, well below the ship's own limit (none).
constexpr float kFingerSpeed = 11.0f;  // world units per second
constexpr float kFrame = 1.0f / 60.0f;
// How far ahead the ship looks for bullets and enemies, and how close it lets them come (centre to centre).
constexpr float kHorizon = 1.6f;
constexpr float kBulletClearance = 1.05f;
constexpr float kEnemyClearance = 1.7f;

bool GateOpen() { return !LevelController::instance || LevelController::instance->IsCanPlay; }

struct Threat {
    Vec3 position;
    Vec3 velocity;
    float clearance;
};

// Whether a ship travelling from x0 toward x at the finger's speed meets a threat within the horizon.
float RiskOfPath(float x0, float x, float y, const std::vector<Threat>& threats) {
    float risk = 0;
    for (const Threat& th : threats) {
        float shipX = x0;
        for (float t = 0; t <= kHorizon; t += kFrame * 2) {
            const float step = kFingerSpeed * kFrame * 2;
            shipX = x > shipX ? std::min(x, shipX + step) : std::max(x, shipX - step);
            const float bx = th.position.x + th.velocity.x * t;
            const float by = th.position.y + th.velocity.y * t;
            if (std::fabs(bx - shipX) < th.clearance && std::fabs(by - y) < th.clearance) {
                // Nearer meetings weigh more: those are the ones that cannot be dodged later.
                risk += 100.0f * (kHorizon - t + 0.2f);
                break;
            }
        }
    }
    return risk;
}
}  // namespace

bool ShooterBot::Recognises() const {
    return static_cast<bool>(PlayerShip::instance) || static_cast<bool>(RabbitShoot::instance);
}

void ShooterBot::Begin() {
    if (pressed_) Release();
    pressed_ = false;
    target_ = 0;
    seen_.clear();
}

void ShooterBot::Press(Vec3 world) {
    finger_ = world;
    Input::Push({PointerPhase::Down, 0, Input::WorldToScreen(world)});
    pressed_ = true;
}

void ShooterBot::MoveFinger(Vec3 world) {
    finger_ = world;
    Input::Push({PointerPhase::Move, 0, Input::WorldToScreen(world)});
}

void ShooterBot::Release() {
    Input::Push({PointerPhase::Up, 0, Input::WorldToScreen(finger_)});
    pressed_ = false;
}

Vec3 ShooterBot::Velocity(uint64_t id, Vec3 now, float time) {
    auto it = seen_.find(id);
    if (it == seen_.end()) {
        seen_[id] = {now, {}, time};
        return {};
    }
    Seen& s = it->second;
    const float dt = time - s.time;
    if (dt > 0) {
        const Vec3 v = (now - s.position) * (1.0f / dt);
        // A jump (a path restarting, a teleport) is not a speed: start over from here.
        s.velocity = v.Length() > 30.0f ? Vec3{} : s.velocity * 0.5f + v * 0.5f;
        s.position = now;
        s.time = time;
    }
    return s.velocity;
}

bool ShooterBot::Step(BotContext& ctx) {
    if (PlayerShip* ship = PlayerShip::instance) {
        if (ship->isCompleted) {
            if (pressed_) Release();
            return true;
        }
        return StepShip(ctx);
    }
    if (RabbitShoot* gun = RabbitShoot::instance) {
        if (gun->isCompleted) {
            if (pressed_) Release();
            return true;
        }
        return StepGallery(ctx);
    }
    if (pressed_) Release();
    return true;
}

bool ShooterBot::StepShip(BotContext& ctx) {
    PlayerShip* ship = PlayerShip::instance;
    if (!GateOpen()) {
        if (pressed_) Release();
        return true;
    }
    const Vec3 shipPos = ship->transform()->position();
    if (!pressed_ || !ship->isTouching) {
        if (pressed_) Release();
        Press(shipPos);
        return true;
    }

    // What the player sees coming: enemy bullets (their bodies tell the speed) and enemies (their last moves).
    std::vector<Threat> threats;
    for (SceneObject* b : SceneObject::FindGameObjectsWithTag(TagText(TagName::EnemyBullet))) {
        Vec3 v;
        if (auto* body = b->GetComponent<Rigidbody2D>()) v = Vec3(body->velocity());
        const Vec3 p = b->transform()->position();
        if (p.y < shipPos.y - 1.5f || v.y > 0) continue;  // passed or flying away
        threats.push_back({p, v, kBulletClearance});
    }
    Shooter* aim = nullptr;
    float aimScore = std::numeric_limits<float>::max();
    for (Shooter* s : SceneObject::FindObjectsOfType<Shooter>()) {
        if (s->IsDead() || s->gameObject()->isPendingDestroy()) continue;
        const Vec3 p = s->transform()->position();
        const Vec3 v = Velocity(s->gameObject()->InstanceId(), p, ctx.time);
        if (s->gameObject()->CompareTag(TagText(TagName::Enemy))) threats.push_back({p, v, kEnemyClearance});
        if (p.y > 9.0f || p.y < shipPos.y + 1.5f) continue;  // not on screen yet, or too low to shoot
        // The nearest enemy above first; the one already aimed at is kept while it lives.
        const float score = std::fabs(p.x - shipPos.x) + (s->gameObject()->InstanceId() == target_ ? -3.0f : 0.0f);
        if (score < aimScore) aimScore = score, aim = s;
    }
    float wantX = 0;
    if (aim) {
        target_ = aim->gameObject()->InstanceId();
        const Vec3 p = aim->transform()->position();
        const Vec3 v = Velocity(target_, p, ctx.time);
        const float t = std::max(0.0f, (p.y - shipPos.y) / std::max(ship->projectileSpeed, 1.0f));
        wantX = p.x + v.x * t;
    }
    const float lo = ship->paddingLeft + ship->shipRadius, hi = ship->paddingRight - ship->shipRadius;
    wantX = std::clamp(wantX, lo, hi);

    // Every spot of the play area is weighed: danger on the way there first, then the distance to the aim.
    float bestX = shipPos.x, best = std::numeric_limits<float>::max();
    for (float x = lo; x <= hi + 1e-4f; x += 0.1f) {
        const float cost = RiskOfPath(shipPos.x, x, shipPos.y, threats) + std::fabs(x - wantX);
        if (cost < best) best = cost, bestX = x;
    }
    plannedX_ = bestX;
    const float step = kFingerSpeed * kFrame;
    const float nextX = std::clamp(bestX, shipPos.x - step, shipPos.x + step);
    MoveFinger(finger_ + Vec3{nextX - shipPos.x, 0, 0});
    return true;
}

bool ShooterBot::StepGallery(BotContext& ctx) {
    RabbitShoot* gun = RabbitShoot::instance;
    if (!GateOpen()) {
        if (pressed_) Release();
        return true;
    }
    const Vec3 gunPos = gun->transform()->position();
    if (!pressed_ || !gun->isTouching) {
        if (pressed_) Release();
        // Anywhere on the play field takes the gun; low on it, away from the buttons at the top.
        Press({gunPos.x, gunPos.y + 2.5f, 0});
        return true;
    }
    const float muzzleY = gun->bulletPos ? gun->bulletPos->transform()->position().y : gunPos.y;
    const float speed = std::max(gun->projectileSpeed, 1.0f);
    const float lo = gun->paddingLeft + gun->shipRadius, hi = gun->paddingRight - gun->shipRadius;

    float wantX = gunPos.x, bestScore = std::numeric_limits<float>::max();
    uint64_t bestId = 0;
    for (RabbitFish* f : SceneObject::FindObjectsOfType<RabbitFish>()) {
        if (f->isCompleted) continue;
        const Vec3 p = f->transform()->position();
        const uint64_t id = f->gameObject()->InstanceId();
        const Vec3 v = Velocity(id, p, ctx.time);
        if (p.y <= muzzleY) continue;
        // Where bullet and target meet: the bullet climbs at its speed, the target keeps its course.
        const float t = (p.y - muzzleY) / std::max(speed - v.y, 1.0f);
        const float x = p.x + v.x * t;
        if (x < lo || x > hi) continue;  // it will be off to the side by then: wait for it to come round
        const float score = std::fabs(x - gunPos.x) + (id == target_ ? -2.0f : 0.0f);
        if (score < bestScore) bestScore = score, wantX = x, bestId = id;
    }
    target_ = bestId;
    plannedX_ = wantX;
    const float step = kFingerSpeed * kFrame;
    const float nextX = std::clamp(wantX, gunPos.x - step, gunPos.x + step);
    MoveFinger(finger_ + Vec3{nextX - gunPos.x, 0, 0});
    return true;
}
