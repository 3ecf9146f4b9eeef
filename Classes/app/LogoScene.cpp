/*
 * Plays the splash picture and its jingle, then goes to the consent scene or the main menu,
 * depending on the stored acceptance. init starts three timelines together: the black cover's
 * fades, the jingle at 1.5 s and the scene change at 4.0 s. Their delays are separate numbers, so
 * a change to one fade has to be carried into the others by hand.
 */
#include "Classes/app/LogoScene.h"

#include "Classes/app/Navigation.h"
#include "Classes/app/PrivacyPopupScene.h"
#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"

using namespace engine;

namespace {

bool privacyAccepted() {
  return SettingsStore::getInstance().getBool(settings::kIsCheckPrivacy,
                                              settings::kIsCheckPrivacyDefault);
}

}  // namespace

Scene* LogoScene::createScene() {
  Scene* scene = Scene::create();
  if (LogoScene* layer = create()) scene->addChild(layer);
  return scene;
}

LogoScene* LogoScene::create() {
  return createRef<LogoScene>();
}

bool LogoScene::init() {
  if (!Layer::init()) return false;

  // Fades from black, stays clear a second, covers the splash again, goes at 4.0 s.
  LayerColor* cover = LayerColor::create(Color4B(0, 0, 0, 255), 1024, 614);
  // Far above the splash at z 0, so the cover's alpha alone decides how much of the picture shows.
  addChild(cover, 1001);
  cover->runAction(Sequence::create(FadeOut::create(1.5f), DelayTime::create(1.0f),
                                    FadeIn::create(1.5f), RemoveSelf::create()));

  if (Sprite* splash = Sprite::create(kPicture)) {
    splash->setAnchorPoint(Vec2(0, 0));
    splash->setPosition(Vec2(0, 0));
    addChild(splash, 0);
  }

  // The next scenes' pictures decode while the splash plays (its own was preloaded while the
  // window opened).
  if (!privacyAccepted()) preload(PrivacyPopupScene::files());
  preload(navigation::mainMenuFiles());

  // An absent key reads as -1, which is not 1, so the English jingle plays until a language is
  // stored.
  const int language =
      SettingsStore::getInstance().getInt(settings::kIsKorean, settings::kIsKoreanAtStartup);
  runAction(Sequence::create(DelayTime::create(1.5f), CallFunc::create([language] {
                               // The cover has just cleared at 1.5 s; the sound flag is read at
                               // that moment, not when the scene is built.
                               if (!Util::getInstance()->_soundOn) return;
                               Audio::player().play(language == 1 ? "mobix.mp3" : "mobix_en.mp3",
                                                    false, 1.0f);
                             })));

  runAction(Sequence::create(DelayTime::create(4.0f), CallFunc::create([] {
                               // Read afresh when the splash ends; the read in init only chose
                               // what to preload.
                               if (privacyAccepted()) {
                                 navigation::toMainMenu();
                               } else {
                                 navigation::toConsent();
                               }
                             })));
  return true;
}
