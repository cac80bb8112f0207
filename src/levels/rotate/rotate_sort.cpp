#include "levels/rotate/rotate_sort.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics2d.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/ui_controller.h"

using namespace engine;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr const char* kCheckWin = "CheckWin";

bool PlayAllowed() { return !LevelController::instance || LevelController::instance->IsCanPlay; }

}  // namespace

// ---- RotateSortController ----

void RotateSortController::Awake() { instance = this; }

void RotateSortController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void RotateSortController::Start() {
    // The loader may start after this controller; until it has its level number, the selected level is the one
    // being started.
    LevelController* session = LevelController::instance.get();
    LevelLoader* loader = LevelLoader::instance.get();
    const int level = loader && loader->level > 0 ? loader->level : UserData::SelectedLevel();
    if (session && session->IsSpecialLevel(level - 1)) {
        actioncompleted = EventList();
        Ref<RotateSortController> self(this);
        actioncompleted.AddListener([self] {
            if (self) self->ActionSpecialLevelCompleted();
        });
    }
}

void RotateSortController::CheckInUpdateCompleted() {
    if (isChecking) return;
    isChecking = true;
    CancelInvoke(kCheckWin);
    if (!IsCompleted) Invoke([this] { CheckWin(); }, 0.2f, kCheckWin);
}

void RotateSortController::CheckCompleted() {
    isChecking = false;
    CancelInvoke(kCheckWin);
    if (!IsCompleted) Invoke([this] { CheckWin(); }, 0.02f, kCheckWin);
}

void RotateSortController::CheckWin() {
    // Completion is final: a check that was already on its way when the level completed reports nothing more.
    if (IsCompleted) return;
    IsCompleted = IsRotateCompleted();
    if (IsCompleted) actioncompleted.Invoke();
    isChecking = false;
}

bool RotateSortController::IsRotateCompleted() const {
    std::vector<float> angles;
    for (const auto& piece : rotateSortObjects)
        if (piece) angles.push_back(piece->EulerAngles());
    if (enableTargetRotate) {
        for (float a : angles) {
            if (a > 180) a -= 360;
            if (std::fabs(a - targetRotate) > minDeltaRotate) return false;
        }
        return true;
    }
    for (size_t i = 1; i < angles.size(); ++i)
        if (std::fabs(angles[i] - angles[i - 1]) > minDeltaRotate) return false;
    return true;
}

void RotateSortController::ShowWin() { StartRoutine(DelayShowWin()); }

Routine RotateSortController::DelayShowWin() {
    if (SoundController::instance) SoundController::instance->PlaySound(SoundFX::sfx_win);
    co_await WaitForSeconds(0.2f);
    if (UIController::instance) UIController::instance->ShowPopupWin(ZetToolKit::LevelTrackingResult::win);
}

void RotateSortController::PlaySoundEnd() { Invoke([this] { DelaySoundOn(); }, timeDelay, "DelaySoundOn"); }

void RotateSortController::DelaySoundOn() {
    if (UserData::soundOn()) actionSoundEnd.Invoke();
}

void RotateSortController::ActionSpecialLevelCompleted() {
    IsCompleted = true;
    if (LevelTimer::instance) LevelTimer::instance->OnWin();
    // The scene's own win wiring is set aside on a special level, and the countdown's win mark alone never brings
    // the result popup: without this the won level would stay open until the player skipped it.
    ShowWin();
}

// ---- RotateSortObject ----

void RotateSortObject::Awake() {
    if (!col) col = GetComponent<Collider2D>();
    realAngle = EulerAngles();
}

float RotateSortObject::EulerAngles() const { return transform()->eulerAngles().z; }

Collider2D* RotateSortObject::HitAt(Vec2 screen) const {
    Camera* cam = myCam ? myCam.get() : Camera::main.get();
    const Vec3 w = cam ? cam->ScreenToWorldPoint(Vec3(screen.x, screen.y, 0)) : Input::ScreenToWorld(screen);
    return Physics2D::OverlapPoint(Vec2{w.x, w.y});
}

void RotateSortObject::Update() {
    RotateSortController* controller = RotateSortController::instance.get();
    if (isStatic || !PlayAllowed() || (controller && controller->IsCompleted)) {
        turning_ = false;
        return;
    }
    Camera* cam = myCam ? myCam.get() : Camera::main.get();
    const Vec2 m = Input::PointerPosition(0);
    auto screenOfPiece = [&] {
        const Vec3 p = transform()->position();
        return cam ? cam->WorldToScreenPoint(p) : Vec3(Input::WorldToScreen(p));
    };
    Collider2D* mine = col ? col.get() : GetComponent<Collider2D>();

    if (Input::GetPointerDown(0)) {
        turning_ = mine && HitAt(m) == mine;
        if (turning_) {
            if (SoundController::instance) {
                SoundController::instance->VibrateMediumFeedBack();
                SoundController::instance->PlaySound(SoundFX::sfx_gameplay_click);
            }
            screenPos = screenOfPiece();
            const Vec3 axis = transform()->right();
            angleOffset = (std::atan2(axis.y, axis.x) - std::atan2(m.y - screenPos.y, m.x - screenPos.x)) * kRadToDeg;
        }
    } else if (Input::GetPointer(0) && turning_ && HitAt(m) == mine) {
        float angle = std::atan2(m.y - screenPos.y, m.x - screenPos.x) * kRadToDeg + angleOffset -
                      10.0f * Time::deltaTime;
        if (enableLimit) {
            angle = Mathf::Repeat360(angle);
            if (angle > 180) angle -= 360;
            if (angle > maxRotate) angle = maxRotate;
            if (angle < -maxRotate) angle = -maxRotate;
        }
        realAngle = angle;
        transform()->SetEulerAngles({0, 0, angle});
        if (controller) controller->CheckInUpdateCompleted();
    }
    if (Input::GetPointerUp(0)) {
        turning_ = false;
        if (controller) controller->CheckCompleted();
    }
}
