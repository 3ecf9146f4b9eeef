/*
 * Checks the options in a fixed order and stops at the first one that fails, leaving one message
 * in *error. The answers folder is checked before the situation's folder inside it, so a wrong
 * folder is not reported as a wrong situation.
 */
#include "server/StartChecks.h"

#include <filesystem>

namespace hangulserver {

namespace {

// No quote, backslash, control character or space: it goes into JSON text and URLs as it is.
bool plainUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

bool checkAtOnce(const ServerOptions& options, std::string* error) {
  namespace fs = std::filesystem;
  // An empty address passes, so the option may be left out.
  if (!options.publicUrl.empty() && !plainUrl(options.publicUrl)) {
    *error = "--public-url " + options.publicUrl + ": not a plain http(s) address";
    return false;
  }
  // With an error code, is_directory gives false instead of throwing, so a path that cannot be
  // examined is reported like a missing one.
  std::error_code ec;
  if (!fs::is_directory(options.answersDir, ec)) {
    *error = options.answersDir + ": no answers folder";
    return false;
  }
  if (!fs::is_directory(fs::path(options.answersDir) / options.answer, ec)) {
    *error = noSuchSituation(options);
    return false;
  }
  if (!fs::is_directory(options.picturesDir, ec)) {
    *error = options.picturesDir + ": no pictures folder";
    return false;
  }
  return true;
}

std::string noSuchSituation(const ServerOptions& options) {
  return options.answerOption + " " + options.answer + ": no such situation in " +
         options.answersDir;
}

}  // namespace hangulserver
