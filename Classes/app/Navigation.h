#pragma once

// The changes from one screen of the game to another. A screen calls these instead of
// including the screen it goes to, so that the game's folders include one another in one
// direction (README, map of the code). Each is defined beside the screen it shows, in that
// screen's own folder (named below), which already includes this one.

#include "Classes/app/Preload.h"

namespace engine {
class Scene;
}

namespace navigation {

// The first-launch consent, at once (app/PrivacyPopupScene.cpp).
void toConsent();
// The home screen, at once or through a fade of `fadeSeconds` (menu/MainScene.cpp).
void toMainMenu(float fadeSeconds = 0);
// The course, through a fade of `fadeSeconds` (course/GameKorean.cpp).
void toCourse(float fadeSeconds);

// What a screen shows first, for the screen before it to have ready: the home screen's
// pictures and font (menu/MainScene.cpp), the course opening's (course/GameKorean.cpp).
SceneFiles mainMenuFiles();
SceneFiles courseFiles();
// The host's resume entry point: the home screen on the screen, if any, hears it
// (menu/MainScene.cpp).
void resumeMainMenu();

// For the functions above: `next` replaces the running scene, through a fade of
// `fadeSeconds` when that is above 0 (app/Navigation.cpp).
void replaceScene(engine::Scene* next, float fadeSeconds);

}  // namespace navigation
