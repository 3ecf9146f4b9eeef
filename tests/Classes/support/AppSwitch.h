#pragma once

// One switch of the app's settings file set for a test, put back when it ends.

#include "host/AppConfig.h"

namespace gametest {

class AppSwitch {
 public:
  AppSwitch(bool host::AppConfig::*member, bool on) : _before(host::appConfig()) {
    host::AppConfig changed = _before;
    changed.*member = on;
    host::setAppConfig(changed);
  }
  ~AppSwitch() { host::setAppConfig(_before); }
  AppSwitch(const AppSwitch&) = delete;
  AppSwitch& operator=(const AppSwitch&) = delete;

 private:
  host::AppConfig _before;
};

}  // namespace gametest
