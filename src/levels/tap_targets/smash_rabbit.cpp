#include "levels/tap_targets/smash_rabbit.h"

#include <algorithm>
#include <memory>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gfx/sprite_mask.h"
#include "engine/util/log.h"
#include "engine/util/random.h"
#include "levels/common/drag_and_drop_object.h"
#include "levels/pop_it/pop_it.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/sound/sound_controller.h"
#include "shell/ui/level_timer.h"

using namespace engine;

namespace {

// Plays `anim` on track 0 and waits for the end of its first pass. False when the entry was replaced or cleared
// before it got there (the chain that waited on it is stale then).
Routine PlayAndWait(AnimationState* state, std::string anim, bool loop, std::shared_ptr<bool> completed) {
    *completed = false;
    if (!state) {
        *completed = true;
        co_return;
    }
    std::weak_ptr<TrackEntry> entry = state->SetAnimation(0, anim, loop).weak_from_this();
    while (true) {
        auto e = entry.lock();
        if (!e || e->HasEnded()) co_return;
        if (e->IsComplete()) break;
        co_await NextFrame();
    }
    *completed = true;
}

}  // namespace

// ---------------------------------------------------------------- SmashRabbit

void SmashRabbit::Awake() {
    if (!skeletonAnimation) skeletonAnimation = GetComponent<SkeletonAnimation>();
    if (!meshRenderer) meshRenderer = skeletonAnimation ? static_cast<Renderer2D*>(skeletonAnimation.get()) : nullptr;
    spineAnimationState = skeletonAnimation ? skeletonAnimation->GetAnimationState() : nullptr;
    if (!spineAnimationState) Log::Warn("SmashRabbit '{}': no usable skeleton; its appearances are not shown",
                                        gameObject()->name);
    SetMasked(true);
}

void SmashRabbit::SetMasked(bool insideOnly) {
    if (!meshRenderer) return;
    meshRenderer->maskInteraction =
        insideOnly ? SpriteMaskInteraction::VisibleInsideMask : SpriteMaskInteraction::None;
}

void SmashRabbit::SortOder(int sortOrder) {
    if (meshRenderer) meshRenderer->sortingOrder = sortOrder;
    // The hole's own mask clips the rabbit standing in it; rabbits are not children of their holes.
    SmashRabbitController* c = SmashRabbitController::instance;
    RabbitHole* hole = c ? c->Hole(indexHole) : nullptr;
    if (meshRenderer && hole) meshRenderer->mask = hole->GetComponent<SpriteMask>();
}

void SmashRabbit::OnPointerDown(const PointerEventData&) {
    if (isCompleted || !isAvailable || PlayGateClosed()) return;
    if (SoundController::instance && UserData::vibrateOn()) SoundController::instance->VibrateMediumFeedBack();
    PlayDeath();
}

void SmashRabbit::PlayAction() {
    if (isCompleted) return;
    // A rabbit picked again while up leaves its old appearance: only the new chain may move it on.
    StopAllRoutines();
    if (Random::Range(0, 2) == 1)
        PlayNormal();
    else
        PlayJoke();
}

void SmashRabbit::PlayNormal() {
    if (isCompleted) return;
    joke_ = false;
    isAvailable = true;
    SetMasked(false);
    if (UserData::soundOn()) actionUp.Invoke();
    PlayAnim(Level05_up, false, [this] {
        PlayAnim(Level05_idle, true, [this] {
            PlayAnim(Level05_idle, false, [this] {
                isAvailable = false;
                if (UserData::soundOn()) actionDown.Invoke();
                PlayAnim(Level05_down, false, [this] { SetMasked(true); });
            });
        });
    });
}

void SmashRabbit::PlayJoke() {
    if (isCompleted) return;
    joke_ = true;
    isAvailable = true;
    SetMasked(false);
    PlayAnim(Level05_joke_up, false, [this] {
        PlayAnim(Level05_joke_idle, false, [this] {
            PlayAnim(Level05_joke_idle, false, [this] {
                isAvailable = false;
                PlayAnim(Level05_joke_down, false, [this] { SetMasked(true); });
            });
        });
    });
}

void SmashRabbit::PlayDeath() {
    if (isCompleted) return;
    isCompleted = true;
    isAvailable = false;
    if (UserData::soundOn()) actionSmash.Invoke();
    SmashRabbitController* c = SmashRabbitController::instance;
    if (c) c->CheckWin();
    StopAllRoutines();
    SetMasked(false);
    PlayAnim(Level05_death, false, nullptr);
    if (!c) return;
    // The hole is held by reference: by the time the blow lands other holes may have been removed, which moves
    // this one's index.
    Ref<RabbitHole> hole = c->Hole(indexHole);
    if (!hole) return;
    c->PlayAnimHit(indexHole, [hole] {
        if (SmashRabbitController::instance && hole) SmashRabbitController::instance->RemoveHole(hole.get());
    });
}

void SmashRabbit::PlayAnim(const std::string& anim, bool loop, std::function<void()> actionCompleted) {
    StartRoutine(DelayAnim(anim, loop, std::move(actionCompleted)));
}

Routine SmashRabbit::DelayAnim(std::string anim, bool loop, std::function<void()> actionCompleted) {
    auto completed = std::make_shared<bool>(false);
    co_await PlayAndWait(spineAnimationState, std::move(anim), loop, completed);
    if (*completed && actionCompleted) actionCompleted();
}

// ---------------------------------------------------------------- SmashRabbitController

void SmashRabbitController::Awake() {
    instance = this;
    spineAnimationState = skeletonAnimationHammer ? skeletonAnimationHammer->GetAnimationState() : nullptr;
    ShowHammer(false);
}

void SmashRabbitController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void SmashRabbitController::Start() {
    // Asked at the win, not now: the loader may take its level number after this Start.
    actionCompleted.AddListener([] {
        if (LevelController::instance && LevelController::instance->IsSpecialLevel() && LevelTimer::instance)
            LevelTimer::instance->OnWin();
    });
    std::erase_if(ListRabbits, [](const Ref<SmashRabbit>& r) { return !r; });
    std::erase_if(ListHolePos, [](const Ref<RabbitHole>& h) { return !h; });
    if (ListRabbits.empty()) Log::Warn("SmashRabbitController: the level lists no rabbits");
    if (ListHolePos.empty()) Log::Warn("SmashRabbitController: the level lists no holes; no rabbit can pop up");
    InvokeRepeating([this] { StartGame(); }, kFirstStart, kStartEvery, "StartGame");
}

void SmashRabbitController::ShowHammer(bool shown) {
    if (skeletonAnimationHammer) skeletonAnimationHammer->gameObject()->SetActive(shown);
}

RabbitHole* SmashRabbitController::Hole(int index) const {
    if (index < 0 || index >= static_cast<int>(ListHolePos.size())) return nullptr;
    return ListHolePos[index].get();
}

int SmashRabbitController::RabbitsLeft() const {
    int n = 0;
    for (const auto& r : ListRabbits)
        if (r && !r->isCompleted) ++n;
    return n;
}

void SmashRabbitController::StartGame() {
    if (isCompleted || PlayGateClosed()) return;
    const int r = GetRandomRabbit();
    if (r < 0 || ListHolePos.empty()) return;
    const int h = RandomWithoutRepeat::GenerateRandomNumbers(static_cast<int>(ListHolePos.size())).front();
    SmashRabbit* rabbit = ListRabbits[r].get();
    RabbitHole* hole = ListHolePos[h].get();
    rabbit->indexHole = h;
    rabbit->SortOder(hole->SortOrder);
    const Vec3 p = hole->transform()->position();
    rabbit->transform()->SetPosition({p.x, p.y - kRabbitDrop, 0});
    rabbit->PlayAction();
}

int SmashRabbitController::GetRandomRabbit() {
    for (int i : RandomWithoutRepeat::GenerateRandomNumbers(static_cast<int>(ListRabbits.size()))) {
        SmashRabbit* r = ListRabbits[i].get();
        if (r && !r->isCompleted && r->gameObject()->activeInHierarchy()) return i;
    }
    return -1;
}

void SmashRabbitController::CheckWin() {
    if (isCompleted) return;
    count += 1;
    isCompleted = count >= static_cast<int>(ListRabbits.size());
    if (isCompleted) actionCompleted.Invoke();
}

void SmashRabbitController::PlayAnimHit(int indexRabbit, std::function<void()> actionCompleted) {
    RabbitHole* hole = Hole(indexRabbit);
    if (!hole || !skeletonAnimationHammer) {
        if (actionCompleted) actionCompleted();
        return;
    }
    const Vec3 p = hole->transform()->position();
    Transform* ht = skeletonAnimationHammer->transform();
    ht->SetPosition({p.x, p.y, ht->position().z});
    ShowHammer(true);
    if (spineAnimationState) spineAnimationState->SetAnimation(0, AnimIdle, false);
    StartRoutine(DelayAnim(AnimHit, false, std::move(actionCompleted)));
}

Routine SmashRabbitController::DelayAnim(std::string anim, bool loop, std::function<void()> actionCompleted) {
    auto completed = std::make_shared<bool>(false);
    co_await PlayAndWait(spineAnimationState, std::move(anim), loop, completed);
    // A second blow that starts before this one lands takes the hammer over; this blow still counts (its hole
    // must go), but only the last blow hides the hammer.
    if (actionCompleted) actionCompleted();
    if (*completed) ShowHammer(false);
}

void SmashRabbitController::RemoveHole(RabbitHole* hole) {
    for (size_t i = 0; i < ListHolePos.size(); ++i)
        if (ListHolePos[i].get() == hole) return RemoveHoleUIndex(static_cast<int>(i));
}

void SmashRabbitController::RemoveHoleUIndex(int removeIndex) {
    if (removeIndex < 0 || removeIndex >= static_cast<int>(ListHolePos.size())) return;
    // The last hole stays while a rabbit is still to be hit: without a hole none could pop up again.
    if (ListHolePos.size() == 1 && RabbitsLeft() > 0) return;
    ListHolePos.erase(ListHolePos.begin() + removeIndex);
    for (auto& r : ListRabbits) {
        if (!r) continue;
        if (r->indexHole == removeIndex)
            r->indexHole = -1;
        else if (r->indexHole > removeIndex)
            r->indexHole -= 1;
    }
}
