// The enemy waves: WaveConfigSO (one wave's data: its enemies, its path, its speed and spawn beat), EnemySpawner
// (sends the waves in order, pass after pass) and Pathfinder (flies one enemy along its wave's waypoints).
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/util/math.h"

/// A wave's data, kept as a component on a scene object of its own (the path and the enemy templates are objects
/// of the same scene).
class WaveConfigSO : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> enemyPrefabs;
    /// Its children, in order, are the waypoints (at z = 0).
    engine::Ref<engine::SceneObject> pathPrefab;
    float moveSpeed = 5;
    float timeBetweenEnemySpawns = 1;
    float spawnTimeVariance = 0;
    float minimumSpawnTime = 0.2f;

    int GetEnemyCount() const { return static_cast<int>(enemyPrefabs.size()); }
    engine::SceneObject* GetEnemyPrefab(int index) const;
    /// The first child of the path, or null.
    engine::Transform* GetStartingWaypoint() const;
    std::vector<engine::Transform*> GetWayPoints() const;
    float GetMoveSpeed() const { return moveSpeed; }
    float GetRandomSpawnTime() const;
};

class EnemySpawner : public engine::Component {
public:
    std::vector<engine::Ref<WaveConfigSO>> waveConfigs;
    float timeBetweenWaves = 0;
    int amountWaves = 6;
    engine::Ref<WaveConfigSO> currentWave;
    engine::EventList actionCompleted;
    engine::EventList actionEnemy;
    int count = 0;

    void Start() override;
    engine::Routine SpawnEnemyWaves();
    WaveConfigSO* GetCurrentWave() const { return currentWave.get(); }
    bool IsDone() const { return done_; }

private:
    bool done_ = false;
};

class Pathfinder : public engine::Component {
public:
    engine::Ref<EnemySpawner> enemySpawner;
    /// Set by the spawner as it makes the enemy; else taken from the spawner's current wave at start.
    engine::Ref<WaveConfigSO> waveConfig;
    std::vector<engine::Vec3> waypoints;
    int waypointIndex = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FollowPath();
};
