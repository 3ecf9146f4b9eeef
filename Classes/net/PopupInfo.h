#pragma once

#include <string>

// One cross-promotion popup of the server's init answer; fields are named after the answer's
// keys.
struct PopupInfo {
  int view_order = 0;
  std::string package;
  std::string apple_id;
  std::string img_text;
  std::string img_url;
  std::string img;
  float fix_date = 0;

  // Where its picture is downloaded from; the stored file is named after it.
  std::string pictureUrl() const { return img_url + img; }
};
