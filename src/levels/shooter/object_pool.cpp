/*
 * Lends out a fixed set of copies by their active state alone: a copy inactive in the hierarchy is
 * free, so the borrower activates it to claim it and deactivates it to give it back.
 */
#include "levels/shooter/object_pool.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/util/log.h"

using namespace engine;

void ObjectPool::Awake() { SharedInstance = this; }

void ObjectPool::OnDestroy() {
    if (SharedInstance.get() == this) SharedInstance = nullptr;
}

void ObjectPool::Start() {
    if (!objectToPool) {
        if (amountToPool > 0) Log::Warn("ObjectPool: no template to pool; every request will come back empty");
        return;
    }
    for (int i = 0; i < amountToPool; ++i) {
        SceneObject* copy = SceneObject::Instantiate(objectToPool, transform());
        copy->SetActive(false);
        pooledObjects.push_back(copy);
    }
}

SceneObject* ObjectPool::GetPooledObject() const {
    // A negative amountToPool counts as 0, and the list's size caps the scan: 10 wanted with 4
    // made looks at 4.
    const size_t n = std::min(pooledObjects.size(), static_cast<size_t>(std::max(amountToPool, 0)));
    for (size_t i = 0; i < n; ++i) {
        SceneObject* o = pooledObjects[i].get();
        if (o && !o->activeInHierarchy()) return o;
    }
    return nullptr;
}
