/*
 * Runs a shooter level's enemy waves and moves each enemy along its path. A spawner routine goes
 * through the wave configurations, creates enemies at the first waypoint and hands each one its
 * wave before switching it on. Each Pathfinder then copies the waypoint positions, follows them in
 * order and destroys its object at the end. Completion depends on the timing of the waves, not on
 * whether the enemies are gone, and is withheld if the player's ship has died.
 */
#include "levels/shooter/enemy_spawner.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/util/log.h"
#include "levels/shooter/player_ship.h"
#include "levels/shooter/pooled_gun.h"

using namespace engine;

SceneObject* WaveConfigSO::GetEnemyPrefab(int index) const {
    // An index outside the list gives null, and the spawner also accepts an empty entry inside it.
    if (index < 0 || index >= GetEnemyCount()) return nullptr;
    return enemyPrefabs[index].get();
}

Transform* WaveConfigSO::GetStartingWaypoint() const {
    if (!pathPrefab || pathPrefab->transform()->childCount() == 0) return nullptr;
    return pathPrefab->transform()->GetChild(0);
}

std::vector<Transform*> WaveConfigSO::GetWayPoints() const {
    std::vector<Transform*> out;
    if (!pathPrefab) return out;
    // The order of the children is the order of travel, so rearranging them in the prefab changes
    // the route.
    for (Transform* child : pathPrefab->transform()->children()) out.push_back(child);
    return out;
}

float WaveConfigSO::GetRandomSpawnTime() const {
    return RandomInterval(timeBetweenEnemySpawns, spawnTimeVariance, minimumSpawnTime);
}

void EnemySpawner::Start() {
    if (SoundIsOn()) actionEnemy.Invoke();
    StartRoutine(SpawnEnemyWaves());
}

Routine EnemySpawner::SpawnEnemyWaves() {
    bool anyWave = false;
    // One usable entry is enough; empty ones are skipped later without a wait or a count.
    for (auto& w : waveConfigs) anyWave = anyWave || static_cast<bool>(w);
    if (!anyWave) {
        // Without waves the passes below would never count up; the level goes on to whatever follows the waves.
        Log::Warn("EnemySpawner: no wave configured; completing at once");
    }
    do {
        for (size_t k = 0; k < waveConfigs.size() && anyWave; ++k) {
            WaveConfigSO* wave = waveConfigs[k].get();
            if (!wave) continue;
            currentWave = wave;
            Transform* start = wave->GetStartingWaypoint();
            // Such enemies appear at the spawner's own position, and their Pathfinder finds an
            // empty path and removes them on its first update.
            if (!start) Log::Warn("EnemySpawner: wave '{}' has no waypoints; its enemies leave at once", wave->name());
            for (int i = 0; i < wave->GetEnemyCount(); ++i) {
                SceneObject* tmpl = wave->GetEnemyPrefab(i);
                if (tmpl) {
                    const Vec3 at = start ? start->position() : transform()->position();
                    SceneObject* enemy = SceneObject::Instantiate(tmpl, at, Quat::Euler(0, 0, 180), transform());
                    // The links go in before activation, so that Pathfinder::Start on an inactive
                    // template finds its own wave. Its fallback, the current wave, may already be
                    // a later one.
                    if (auto* pf = enemy->GetComponent<Pathfinder>()) {
                        pf->enemySpawner = this;
                        pf->waveConfig = wave;
                    }
                    enemy->SetActive(true);
                }
                // Waits even when the prefab is missing, so an empty entry works as a pause in the
                // wave.
                co_await WaitForSeconds(wave->GetRandomSpawnTime());
            }
            co_await WaitForSeconds(timeBetweenWaves);
            // Goes up per wave, but the limit is tested after a full pass. Counting from 0 with
            // three waves and a limit of 4, the first pass reaches 3 and a second one runs, making
            // six waves.
            count += 1;
        }
    } while (anyWave && count < amountWaves);
    // Waves that end after the ship was shot down must not win the level that is about to replay.
    if (PlayerShip::instance && PlayerShip::instance->isDie) co_return;
    done_ = true;
    actionCompleted.Invoke();
}

void Pathfinder::Awake() {
    // A spawned enemy is a child of its spawner, so the parent search finds the right one; the
    // scene-wide search serves enemies placed elsewhere.
    if (!enemySpawner) enemySpawner = GetComponentInParent<EnemySpawner>();
    if (!enemySpawner) enemySpawner = SceneObject::FindObjectOfType<EnemySpawner>();
}

void Pathfinder::Start() {
    if (!waveConfig && enemySpawner) waveConfig = enemySpawner->GetCurrentWave();
    waypoints.clear();
    if (waveConfig)
        for (Transform* t : waveConfig->GetWayPoints()) waypoints.push_back(t->position());
    waypointIndex = 0;
    if (!waypoints.empty()) transform()->SetPosition(waypoints[0]);
}

void Pathfinder::Update() { FollowPath(); }

void Pathfinder::FollowPath() {
    // Covers both a finished route and an empty one.
    if (waypointIndex >= static_cast<int>(waypoints.size())) {
        SceneObject::Destroy(gameObject());
        return;
    }
    const Vec3 target = waypoints[waypointIndex];
    const Vec3 p = transform()->position();
    const float speed = waveConfig ? waveConfig->GetMoveSpeed() : 5.0f;
    // The step stops at the target instead of passing it. At speed 5 and a frame of 0.02 s it is
    // 0.1 units; with 0.05 left the enemy lands on the waypoint and the rest of the step is
    // dropped.
    const Vec2 next = Vec2::MoveTowards({p.x, p.y}, {target.x, target.y}, speed * Time::deltaTime);
    const Vec3 pos{next.x, next.y, 0};
    transform()->SetPosition(pos);
    constexpr float kEps = 0.00001f;
    // The enemy is kept at z 0, so waypoints must lie there too for the index to advance.
    if (std::fabs(pos.x - target.x) < kEps && std::fabs(pos.y - target.y) < kEps && std::fabs(pos.z - target.z) < kEps)
        waypointIndex += 1;
}
