/*
 * Swaps the running scene for the next one, wrapping it in a fade transition when the fade time is
 * above 0.
 */
#include "Classes/app/Navigation.h"

#include "engine/scene/Director.h"
#include "engine/scene/TransitionFade.h"

namespace navigation {

void replaceScene(engine::Scene* next, float fadeSeconds) {
  engine::Director::getInstance()->replaceScene(
      fadeSeconds > 0 ? engine::TransitionFade::create(fadeSeconds, next) : next);
}

}  // namespace navigation
