// RotateSortController and RotateSortObject: pieces the player turns by circling a finger around their centre, won
// when all of them point the same way (or at the level's target angle).
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/gfx/camera.h"
#include "engine/physics/collider2d.h"
#include "engine/util/math.h"

class RotateSortObject;

class RotateSortController : public engine::Component {
public:
    /// The pieces, in the order neighbours are compared.
    std::vector<engine::Ref<RotateSortObject>> rotateSortObjects;
    bool IsCompleted = false;
    engine::EventList actioncompleted;
    engine::EventList actionSoundEnd;

    inline static engine::Ref<RotateSortController> instance;

    /// Angle tolerance in degrees.
    float minDeltaRotate = 0.1f;
    bool enableTargetRotate = false;
    /// Degrees, -180..180.
    float targetRotate = 0;
    bool isChecking = false;
    /// Seconds before actionSoundEnd.
    float timeDelay = 0;

    void Awake() override;
    /// On a special level the win is routed to ActionSpecialLevelCompleted instead of the scene's wiring.
    void Start() override;
    void OnDestroy() override;

    /// While a piece turns: one check at most every 0.2 s.
    void CheckInUpdateCompleted();
    /// At release: a check 0.02 s later.
    void CheckCompleted();
    void CheckWin();
    bool IsRotateCompleted() const;
    /// sfx_win, 0.2 s, then the win popup.
    void ShowWin();
    /// After timeDelay seconds, actionSoundEnd when the sound switch is on.
    void PlaySoundEnd();
    void DelaySoundOn();
    /// The win of a special level: completed, the countdown stopped, and the win popup.
    void ActionSpecialLevelCompleted();

private:
    engine::Routine DelayShowWin();
};

class RotateSortObject : public engine::Component {
public:
    engine::Ref<engine::Camera> myCam;
    /// The piece's centre in screen pixels, taken at touch down.
    engine::Vec3 screenPos;
    /// Degrees between the piece's x axis and the finger, taken at touch down.
    float angleOffset = 0;
    engine::Ref<engine::Collider2D> col;
    /// The piece cannot be turned (it still takes part in the comparison).
    bool isStatic = false;
    bool enableLimit = false;
    /// Degrees either way when enableLimit.
    float maxRotate = 100;
    float realAngle = 0;

    void Awake() override;
    void Update() override;
    /// The piece's z angle, 0..360.
    float EulerAngles() const;

private:
    bool turning_ = false;  // this piece took the press: a finger that went down elsewhere never turns it
    engine::Collider2D* HitAt(engine::Vec2 screen) const;
};
