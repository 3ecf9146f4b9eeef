#pragma once

// Every key the game keeps in the engine's settings store, with the default each reader uses
// when the key is absent. Every writer flushes right after writing.

#include <string>

namespace settings {

// int: 1 = Korean, anything else English.
constexpr const char* kIsKorean = "is_korean";
constexpr int kIsKoreanAtStartup = -1;  // start-up, the splash and the privacy scene
constexpr int kIsKoreanInGetLanguage = 1;
constexpr int kIsKoreanDefault = 0;  // every other reader

// bool: the user accepted the terms and the privacy policy.
constexpr const char* kIsCheckPrivacy = "isCheckPrivacy";
constexpr bool kIsCheckPrivacyDefault = false;

// bool: sound on.
constexpr const char* kIsBackSound = "isBackSound";
constexpr bool kIsBackSoundDefault = true;

// int: index into the popup list of the next cross-promotion popup.
constexpr const char* kPopupIndex = "popup_index";
constexpr int kPopupIndexDefault = -1;

// float: server time (ms) when a cross-promotion popup was last shown.
constexpr const char* kIntervalPopupTime = "interval_popup_time";
constexpr float kIntervalPopupTimeDefault = 0;

// float: the popup-configuration stamp the stored index belongs to.
constexpr const char* kPopupSettingTime = "popup_setting_time";
constexpr float kPopupSettingTimeDefault = -1;

// float, one key per event: server time (ms) until which that event popup stays hidden.
constexpr float kEventHiddenUntilDefault = 0;
// "event_%s_%f" of the event's tbl_key and fix_date.
std::string eventKey(const std::string& tblKey, float fixDate);
// Drops the event stamps that no longer hide anything at `serverTime` (0 or less, or passed);
// the next flush writes the store without them.
void forgetPassedEventStamps(float serverTime);

// Whether the stored "is_korean" is exactly 1, reading `defaultValue` when it is absent.
bool isKorean(int defaultValue);

}  // namespace settings
