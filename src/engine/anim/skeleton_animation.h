// SkeletonAnimation: a drawn, animated skeleton in the world (data file, skin, starting animation, loop, time
// scale), and SkeletonInstance, the loaded skeleton with its animation state that interface skeletons share.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_state.h"
#include "engine/anim/skeleton.h"
#include "engine/gfx/renderer2d.h"

namespace engine {

/// Skeleton data by assets-relative path ("skeletons/capybara/capybara.json"), loaded once per path and shared.
/// Null (logged once per path) when the file is missing or damaged.
std::shared_ptr<const SkeletonData> LoadSkeletonDataCached(const std::string& path);

/// One posed skeleton and the state that animates it.
class SkeletonInstance {
public:
    /// Loads the data (cached) and sets the skin (none: the default skin). False when the data is unusable.
    bool Load(const std::string& dataPath, const std::string& skinName);
    bool valid() const { return skeleton_ != nullptr; }
    Skeleton* skeleton() const { return skeleton_.get(); }
    AnimationState* state() const { return state_.get(); }
    /// Advances the animations by dt seconds and poses the skeleton.
    void Update(float dt);
    /// Poses the skeleton from the state without advancing time.
    void Apply();
    /// Load on first use for the components that show a skeleton: tries once (an unusable file was logged by the
    /// loader and stays unusable), true while a skeleton is loaded.
    bool EnsureLoaded(const std::string& dataPath, const std::string& skinName);
    /// Changes the skin and re-poses from the setup pose; false (nothing changed) without a skeleton or skin.
    bool ChangeSkin(const std::string& skinName);

private:
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    bool triedLoad_ = false;
};

/// One attachment ready to draw: the image file and where the corners of its unit square land in skeleton
/// space (bottom-left, top-left, top-right, bottom-right).
struct SkeletonQuad {
    std::string imagePath;
    Vec2 corners[4];
    Vec2 sizeInUnits;  // the attachment's drawn width and height in skeleton units
    Color color;
};
/// The skeleton's visible attachments, back to front.
std::vector<SkeletonQuad> SkeletonQuads(const Skeleton& skeleton);

class SkeletonAnimation : public Renderer2D {
public:
    /// Assets-relative path of the skeleton file.
    std::string skeletonDataAsset;
    /// Empty: the default skin only.
    std::string initialSkinName;
    /// Played on track 0 when the component wakes (empty: none).
    std::string AnimationName;
    bool loop = true;
    /// Multiplies the animation state's time.
    float timeScale = 1;
    /// Runs on real time (keeps moving while the game is paused).
    bool unscaledTime = false;
    Color color = Color::white();

    /// The animation state (loads the data first if needed); null when the data is unusable.
    AnimationState* GetAnimationState();
    Skeleton* GetSkeleton();
    /// Changes the skin at once; false (logged) when the data has no such skin.
    bool SetSkin(const std::string& skinName);

    void Awake() override;
    void Update() override;
    Bounds bounds() const override;
    void Draw(RenderContext& ctx) override;
    bool HasContent() const override { return instance_.valid() && color.a > 0; }

private:
    bool EnsureLoaded();

    SkeletonInstance instance_;
};

/// Registers SkeletonAnimation with the registry (safe to call again).
void RegisterAnimTypes();

}  // namespace engine
