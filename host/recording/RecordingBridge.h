#pragma once

// A host whose answers the caller sets, keeping every call in order: tests and scripted runs.

#include <set>
#include <string>
#include <vector>

#include "host/HostBridge.h"

namespace host {

class RecordingBridge : public HostBridge {
 public:
  struct Answers {
    bool wifi = false;
    bool network = true;
    int versionCode = 1;
    std::string packageId;
    std::set<Method> missing;  // these methods cannot be found
  };

  RecordingBridge() = default;
  explicit RecordingBridge(Answers answers) : _answers(std::move(answers)) {}

  Answers& answers() { return _answers; }
  const std::vector<Call>& calls() const { return _calls; }
  void clearCalls() { _calls.clear(); }

  // One KEY=VALUE of the desktop program's --host option: wifi=0/1, network=0/1,
  // version-code=N, package=ID, missing=METHOD (its Java name). False with *error set for a
  // key or value it does not know.
  bool setOption(const std::string& keyValue, std::string* error);

 protected:
  std::optional<Answer> invoke(const Call& call) override;

 private:
  Answers _answers;
  std::vector<Call> _calls;
};

}  // namespace host
