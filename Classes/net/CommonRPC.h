#pragma once

// The client of the maker's configuration and reporting server: the init request that fills the
// shared state, the picture downloads that complete it, and the promotion reports.

#include <deque>
#include <functional>
#include <string>

#include "engine/http/HttpClient.h"

class CommonRPC {
 public:
  // The one instance; created by its first user and never destroyed.
  static CommonRPC* _instance;
  static CommonRPC* getInstance();

  // Replaces the answer callback, then sends the init request.
  void startNetwork(std::function<void(bool)> callback);
  // Only replaces the answer callback.
  void setCallback(std::function<void(bool)> callback);

  void requestInitData();
  // The init request's completion; a null response means none arrived.
  void onHttpInitResultData(engine::HttpClient* client, const engine::HttpResponse* response);

  // Fetches the queued pictures one at a time, front first, then calls the answer callback.
  void requestImageDownload();
  void resultImageDownload(engine::HttpClient* client, const engine::HttpResponse* response);

  // Fire-and-forget reports; action is "click" or "show".
  void setUserAction(const std::string& action, const std::string& package, const std::string& os,
                     const std::string& country, int home, int list, int banner, int popup,
                     const std::string& target);
  void setEventAction(const std::string& package, const std::string& os, const std::string& country,
                      const std::string& type, const std::string& event_name);

  // Picture URLs still to fetch, front first. Kept across init requests: a picture that failed
  // stays at the front and is retried first.
  std::deque<std::string> _downloadList;
  std::function<void(bool)> _callback;

  // A downloaded picture larger than this is refused.
  static constexpr size_t kMaxPictureBytes = 8u * 1024u * 1024u;
  // Downloaded pictures are drawn at a texel a point, within the 1024 x 614 screen: a larger
  // one is not stored (its popup left out), nor decoded when found in the data folder.
  static constexpr int kMaxPictureWidth = 1024;
  static constexpr int kMaxPictureHeight = 614;
  // Pixels of downloaded pictures kept decoded at once: a popup's picture and the header's two
  // icons are all a home screen shows.
  static constexpr size_t kMaxPicturePixelBytes = 16u << 20;
  // A real init answer is a few kilobytes: a larger one is not read, like one that is not JSON.
  static constexpr size_t kMaxAnswerBytes = 1u << 20;
  // Entries taken from one answer's "event_info" and "popup_list", each: more would be pictures
  // to fetch and popups to sit through, not shown by any home screen. The rest are logged.
  static constexpr size_t kMaxEntries = 16;
  // The server's texts a popup lays out (a button's label, a caption), in characters: a longer
  // one is cut, with a log line, before any layout.
  static constexpr size_t kMaxShownChars = 100;

 private:
  void readInitAnswer(const std::string& text);
  void finish(bool ok);
  // A popup whose picture could not be stored would show its buttons over nothing, the close
  // button under the action button: such popups are taken off the lists.
  void leaveOutPopupsOf(const std::string& url);

  // Cancels what is in flight if the client is ever destroyed (tests make fresh ones).
  engine::HttpRequestGuard _requests;
};
