/*
 * Publishes the shooter behaviours to the engine's registry, pairing string names with pointers to
 * C++ members so that fields and methods can be reached by name. The two gun types, PlayerShip and
 * RabbitShoot, first pass through a shared template that adds their common members, then add their
 * own. The other types are described in a single chain each. The strings are independent of the
 * C++ identifiers: renaming a member forces an edit of the pointer, but the compiler will not
 * notice a string that no longer matches what callers look up.
 */
#include "levels/shooter/shooter_types.h"

#include "engine/core/registry.h"
#include "levels/shooter/enemy_spawner.h"
#include "levels/shooter/object_pool.h"
#include "levels/shooter/player_ship.h"
#include "levels/shooter/rabbit_shoot.h"
#include "levels/shooter/scene_effects.h"
#include "levels/shooter/shooter.h"

using engine::Registry;

namespace {
// Adds the members the two gun types have in common. Each &T::name is resolved when the template
// is instantiated, so a type lacking even one of these names does not build, and a name added here
// must exist in both PlayerShip and RabbitShoot.
template <class T>
void GunFields(engine::TypeBuilder<T>& b) {
    b.Field("AnimIdle", &T::AnimIdle)
        .Field("AnimAction", &T::AnimAction)
        .Field("actionCompleted", &T::actionCompleted)
        .Field("actionSoundOn", &T::actionSoundOn)
        .Field("actionSoundOff", &T::actionSoundOff)
        .Field("enemyDie1", &T::enemyDie1)
        .Field("enemyDie2", &T::enemyDie2)
        .Field("shipRadius", &T::shipRadius)
        .Field("projectileSpeed", &T::projectileSpeed)
        .Field("projectileLifetime", &T::projectileLifetime)
        .Field("baseFiringRate", &T::baseFiringRate)
        .Field("firingRateVariance", &T::firingRateVariance)
        .Field("minimumFiringRate", &T::minimumFiringRate)
        .Field("bulletPos", &T::bulletPos)
        .Method("StopShooting", &T::StopShooting)
        .Method("PlayDie1", &T::PlayDie1)
        .Method("PlayDie2", &T::PlayDie2);
}
}  // namespace

void RegisterShooterTypes() {
    // The builder is held in a named variable because GunFields takes it by non-const reference,
    // which a temporary could not bind to; the ship's own members are then chained onto the same
    // builder.
    auto ship = Registry::Type<PlayerShip>("PlayerShip");
    GunFields(ship);
    ship.Field("paddingTop", &PlayerShip::paddingTop)
        .Field("paddingBottom", &PlayerShip::paddingBottom)
        .Field("hitEffect", &PlayerShip::hitEffect)
        .Field("meshRenderer", &PlayerShip::meshRenderer)
        .Method("Die", &PlayerShip::Die)
        .Method("PlayHitEffect", &PlayerShip::PlayHitEffect)
        .Method("ShakeCamera", &PlayerShip::ShakeCamera);

    // Shooter does not go through GunFields, although some names coincide, such as
    // projectileSpeed, bulletPos and actionCompleted. A change to the shared list therefore does
    // not reach it and has to be repeated here.
    Registry::Type<Shooter>("Shooter")
        .Field("hitEffect", &Shooter::hitEffect)
        .Field("bullet", &Shooter::bullet)
        .Field("projectileSpeed", &Shooter::projectileSpeed)
        .Field("repeatTimeShoot", &Shooter::repeatTimeShoot)
        .Field("amountBulletToDie", &Shooter::amountBulletToDie)
        .Field("bulletPos", &Shooter::bulletPos)
        .Field("bulletRotation", &Shooter::bulletRotation)
        .Field("direction", &Shooter::direction)
        .Field("allowShoot", &Shooter::allowShoot)
        .Field("isBoss", &Shooter::isBoss)
        .Field("actionCompleted", &Shooter::actionCompleted)
        .Method("Shoot", &Shooter::Shoot)
        .Method("SpawnBullet", &Shooter::SpawnBullet)
        .Method("PlayHitEffect", &Shooter::PlayHitEffect);

    // Wave settings are a registered type of their own, with fields and no methods, separate from
    // the spawner that exposes waveConfigs.
    Registry::Type<WaveConfigSO>("WaveConfigSO")
        .Field("enemyPrefabs", &WaveConfigSO::enemyPrefabs)
        .Field("pathPrefab", &WaveConfigSO::pathPrefab)
        .Field("moveSpeed", &WaveConfigSO::moveSpeed)
        .Field("timeBetweenEnemySpawns", &WaveConfigSO::timeBetweenEnemySpawns)
        .Field("spawnTimeVariance", &WaveConfigSO::spawnTimeVariance)
        .Field("minimumSpawnTime", &WaveConfigSO::minimumSpawnTime);
    Registry::Type<EnemySpawner>("EnemySpawner")
        .Field("waveConfigs", &EnemySpawner::waveConfigs)
        .Field("timeBetweenWaves", &EnemySpawner::timeBetweenWaves)
        .Field("amountWaves", &EnemySpawner::amountWaves)
        .Field("actionCompleted", &EnemySpawner::actionCompleted)
        .Field("actionEnemy", &EnemySpawner::actionEnemy);
    // No members are exposed, but the type still needs an entry for its name to be known to the
    // registry.
    Registry::Type<Pathfinder>("Pathfinder");

    Registry::Type<SpriteScroller>("SpriteScroller").Field("moveSpeed", &SpriteScroller::moveSpeed);
    Registry::Type<CameraShake>("CameraShake")
        .Field("shakeDuration", &CameraShake::shakeDuration)
        .Field("shakeMagnitude", &CameraShake::shakeMagnitude)
        .Field("actionCompleted", &CameraShake::actionCompleted)
        .Method("Play", &CameraShake::Play);
    Registry::Type<ObjectPool>("ObjectPool")
        .Field("objectToPool", &ObjectPool::objectToPool)
        .Field("amountToPool", &ObjectPool::amountToPool);

    // Same two steps as for PlayerShip: the shared gun members first, then what is particular to
    // this type.
    auto gun = Registry::Type<RabbitShoot>("RabbitShoot");
    GunFields(gun);
    gun.Field("ListRabbitFish", &RabbitShoot::ListRabbitFish)
        .Method("CheckWin", &RabbitShoot::CheckWin)
        .Method("ActionSpecialLevelCompleted", &RabbitShoot::ActionSpecialLevelCompleted);
    Registry::Type<RabbitFish>("RabbitFish")
        .Field("Path", &RabbitFish::Path)
        .Field("duration", &RabbitFish::duration)
        .Field("AnimIdle", &RabbitFish::AnimIdle)
        .Field("AnimDie", &RabbitFish::AnimDie)
        .Field("fxHit", &RabbitFish::fxHit)
        .Field("actionCompleted", &RabbitFish::actionCompleted);
}
