#include "levels/match_three/match_three.h"

#include "engine/anim/animation_state.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gfx/particle_system.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/util/log.h"
#include "levels/common/drag_and_drop_object.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"

using namespace engine;

// ---- slot ----

void MatchThreeSlot::Awake() {
    if (!targetPos) targetPos = transform()->childCount() > 0 ? transform()->GetChild(0)->gameObject() : gameObject();
}

Vec3 MatchThreeSlot::TargetPos() const {
    return targetPos ? targetPos->transform()->position() : transform()->position();
}

// ---- piece ----

void MatchThreeItem::Awake() {
    rigid = GetComponent<Rigidbody2D>();
    skeletonAnimation = GetComponent<SkeletonAnimation>();
    animationState = skeletonAnimation ? skeletonAnimation->GetAnimationState() : nullptr;
    PlayLoop(AnimIdle);
}

void MatchThreeItem::PlayLoop(const std::string& anim) {
    if (animationState && !anim.empty()) animationState->SetAnimation(0, anim, true);
}

void MatchThreeItem::OnPointerDown(const PointerEventData&) {
    MatchThreeController* c = MatchThreeController::instance;
    if (PlayGateClosed() || !c || c->isCompleted || !c->allowClick || isCompleted) return;
    MatchThreeSlot* slot = c->GetSlotAvailable();
    if (!slot) {
        // Every slot is held: the level is lost and replayed.
        c->isCompleted = true;
        if (LevelLoader::instance) LevelLoader::instance->OnReplayTapped();
        return;
    }
    SendToSlot(slot);
}

void MatchThreeItem::SendToSlot(MatchThreeSlot* slot) {
    MatchThreeController* c = MatchThreeController::instance;
    slot->currentItem = this;
    isCompleted = true;
    Tween::Kill(gameObject());
    if (auto* col = GetComponent<Collider2D>()) col->SetEnabled(false);
    if (rigid) rigid->SetBodyType(RigidbodyType2D::Static);
    if (SoundController::instance) SoundController::instance->VibrateMediumFeedBack();
    PlayLoop(AnimClick);
    const float speed = c ? c->speedMove : 30.0f;
    Tween::Scale(transform(), Vec3{0.5f, 0.5f, 0.5f}, speed).SetEase(Ease::Linear).SetSpeedBased();
    moveTween_ = Tween::Move(transform(), slot->TargetPos(), speed).SetEase(Ease::Linear).SetSpeedBased()
                     .OnComplete([this] {
                         arrived_ = true;
                         PlayLoop(AnimIdle);
                         if (MatchThreeController::instance) MatchThreeController::instance->CheckSlotItemId();
                     });
}

void MatchThreeItem::MoveToTargetRightPos(Vec3 target) {
    matched_ = true;
    moveTween_.Kill();
    const float speed = MatchThreeController::instance ? MatchThreeController::instance->speedMove : 30.0f;
    moveTween_ = Tween::Move(transform(), target, speed * 3).SetEase(Ease::Linear).SetSpeedBased()
                     .OnComplete([this] { StartRoutine(PlayAnim([this] { gameObject()->SetActive(false); })); });
}

void MatchThreeItem::MoveToTarget(Vec3 target, MatchThreeSlot* matchThreeSlot) {
    // A piece still flying in from its tap is redirected here; its arrival check must still happen once it lands,
    // or a match it completes would wait for some later tap.
    moveTween_.Kill();
    const float speed = MatchThreeController::instance ? MatchThreeController::instance->speedMove : 30.0f;
    Ref<MatchThreeSlot> slot = matchThreeSlot;
    moveTween_ = Tween::Move(transform(), target, speed * 1.5f).SetEase(Ease::Linear).SetSpeedBased()
                     .OnComplete([this, slot] {
                         if (slot) slot->currentItem = this;
                         if (!arrived_) {
                             arrived_ = true;
                             PlayLoop(AnimIdle);
                             if (MatchThreeController::instance) MatchThreeController::instance->CheckSlotItemId();
                         }
                     });
}

Routine MatchThreeItem::PlayAnim(std::function<void()> actionCompleted) {
    if (animationState && !AnimComplete.empty()) {
        TrackEntry& entry = animationState->SetAnimation(0, AnimComplete, false);
        std::weak_ptr<TrackEntry> weak = entry.weak_from_this();
        while (true) {
            auto e = weak.lock();
            if (!e || e->IsComplete() || e->HasEnded()) break;
            co_await NextFrame();
        }
    }
    if (actionCompleted) actionCompleted();
}

// ---- controller ----

void MatchThreeController::Awake() { instance = this; }

void MatchThreeController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void MatchThreeController::Start() {
    if (ListMatchThreeSlots.empty()) Log::Warn("MatchThreeController: the bar has no slots; the level cannot be won");
    // Asked at the win rather than now: the level loader may take its level number after this Start.
    actionWin.AddListener([this] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel()) ActionSpecialLevelCompleted();
    });
}

void MatchThreeController::ActionSpecialLevelCompleted() {
    isCompleted = true;
    if (LevelTimer::instance) LevelTimer::instance->OnWin();
}

std::pair<bool, MatchThreeSlot*> MatchThreeController::IsAvailableSlots() const {
    for (const auto& s : ListMatchThreeSlots)
        if (s && !s->currentItem) return {true, s.get()};
    return {false, nullptr};
}

MatchThreeSlot* MatchThreeController::GetSlotAvailable() const { return IsAvailableSlots().second; }

int MatchThreeController::IndexOf(const MatchThreeSlot* slot) const {
    for (size_t i = 0; i < ListMatchThreeSlots.size(); ++i)
        if (ListMatchThreeSlots[i].get() == slot) return static_cast<int>(i);
    return -1;
}

void MatchThreeController::ResetCount() {
    countHead1 = countHead2 = countHead3 = countHead4 = countHead5 = countHead6 = 0;
}

int MatchThreeController::CountOf(int kind) const {
    switch (kind) {
        case 1: return countHead1;
        case 2: return countHead2;
        case 3: return countHead3;
        case 4: return countHead4;
        case 5: return countHead5;
        case 6: return countHead6;
        default: return 0;
    }
}

void MatchThreeController::CheckSlotItemId() {
    allowClick = false;
    RecountBar();
    if (IdMatchThree() != -1) {
        MergeMatch3();
        return;
    }
    StartRoutine(DelayAllowClick(0.14f));
    if (IsLose() && !isCompleted) {
        isCompleted = true;
        if (LevelLoader::instance) LevelLoader::instance->ReplayDelay();
    }
}

void MatchThreeController::RecountBar() {
    ResetCount();
    for (const auto& s : ListMatchThreeSlots) {
        if (!s || !s->currentItem || s->currentItem->matched()) continue;
        switch (s->currentItem->id) {
            case 1: ++countHead1; break;
            case 2: ++countHead2; break;
            case 3: ++countHead3; break;
            case 4: ++countHead4; break;
            case 5: ++countHead5; break;
            case 6: ++countHead6; break;
            default: break;
        }
    }
}

int MatchThreeController::IdMatchThree() const {
    for (int k = 1; k <= 6; ++k)
        if (CountOf(k) >= 3) return k;
    return -1;
}

void MatchThreeController::MergeMatch3() {
    StopAllRoutines();
    CheckWin();
    const int k = IdMatchThree();
    // Plan the whole bar before touching it: three pieces of k to the front, every other piece (a fourth piece of
    // k too) to the slots after them in bar order. Leaving a fourth piece where it stood would let another piece be
    // handed its slot, dropping it from the bar for good: a kind that can then never make three.
    std::vector<std::pair<MatchThreeItem*, int>> plan;
    int matched = 0, next = 3;
    for (const auto& s : ListMatchThreeSlots) {
        if (!s || !s->currentItem || s->currentItem->matched()) continue;
        MatchThreeItem* p = s->currentItem.get();
        if (matched <= 2 && p->id == k) plan.emplace_back(p, -1 - matched++);
        else plan.emplace_back(p, next++);
    }
    for (auto& s : ListMatchThreeSlots)
        if (s) s->currentItem = nullptr;
    const int slots = static_cast<int>(ListMatchThreeSlots.size());
    for (auto& [p, to] : plan) {
        if (to < 0) {
            const int front = -1 - to;
            if (front < slots && ListMatchThreeSlots[front])
                p->MoveToTargetRightPos(ListMatchThreeSlots[front]->TargetPos());
            continue;
        }
        MatchThreeSlot* slot = to < slots ? ListMatchThreeSlots[to].get() : nullptr;
        if (!slot) continue;
        slot->currentItem = p;  // taken at once, so the close-up finds every piece whether it has landed or not
        p->MoveToTarget(slot->TargetPos(), slot);
    }
    StartRoutine(DelayCheck());
}

Routine MatchThreeController::DelayCheck() {
    PlayFx();
    co_await WaitForSeconds(0.1f);
    int w = 0;
    for (auto& s : ListMatchThreeSlots) {
        if (!s || !s->currentItem) continue;
        MatchThreeItem* p = s->currentItem.get();
        s->currentItem = nullptr;
        MatchThreeSlot* target = ListMatchThreeSlots[w].get();
        target->currentItem = p;
        p->MoveToTarget(target->TargetPos(), target);
        ++w;
    }
    // A second kind that reached three together with the first would otherwise wait for an arrival that may never
    // come (no piece left to tap): the bar would hold a triple and the level could be neither won nor lost.
    RecountBar();
    if (IdMatchThree() != -1) {
        MergeMatch3();
        co_return;
    }
    StartRoutine(DelayAllowClick(0.04f));
}

Routine MatchThreeController::DelayAllowClick(float time) {
    co_await WaitForSeconds(time);
    allowClick = true;
}

void MatchThreeController::CheckWin() {
    if (isCompleted) return;
    countTarget += 1;
    isCompleted = countTarget >= static_cast<int>(ListMatchThreeSlots.size());
    if (isCompleted) actionWin.Invoke();
}

bool MatchThreeController::IsLose() const {
    for (const auto& s : ListMatchThreeSlots)
        if (s && !s->currentItem) return false;
    return !ListMatchThreeSlots.empty();
}

void MatchThreeController::PlayFx() {
    for (auto& fx : ListFx)
        if (fx) fx->Play();
}
