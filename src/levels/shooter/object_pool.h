// ObjectPool: a fixed set of hidden copies of one template (the player's bullets), handed out and taken back by
// hiding them again.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

class ObjectPool : public engine::Component {
public:
    inline static engine::Ref<ObjectPool> SharedInstance;

    std::vector<engine::Ref<engine::SceneObject>> pooledObjects;
    engine::Ref<engine::SceneObject> objectToPool;
    int amountToPool = 0;

    void Awake() override;
    /// Makes the copies, each hidden, under the pool's object.
    void Start() override;
    void OnDestroy() override;

    /// The first hidden copy, or null when every copy is in use (the caller then skips its shot).
    engine::SceneObject* GetPooledObject() const;
};
