#pragma once

#include <string>

// One event popup of the server's init answer; fields are named after the answer's keys.
struct EventInfo {
  std::string tbl_key;
  std::string event_name;
  float interval = 0;
  std::string event_link;
  std::string img_url;
  std::string btn_text;
  float fix_date = 0;
};
