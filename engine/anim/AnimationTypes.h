#pragma once

namespace Engine {

/// Registers Animator, SkeletonAnimator and SkeletonAnimation with the type
/// registry, so scene and template data can name them. Safe to call more than once.
void RegisterAnimationTypes();

}  // namespace Engine
