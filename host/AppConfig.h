#pragma once

// The app's settings file ("app/settings.json" in the asset folder): who the app is on the
// desktop, the maker's pages, the server addresses and the store-page address template.

#include <optional>
#include <string>
#include <vector>

namespace host {

struct AppConfig {
  std::string packageId;
  int versionCode = 0;
  std::string termsPageKorean;
  std::string termsPageEnglish;
  std::string privacyPageKorean;
  std::string privacyPageEnglish;
  std::string initServer;         // scheme://host:port of the configuration server
  std::string reportServer;       // scheme://host:port of the reporting server
  std::string storePageTemplate;  // an http(s) address with "{id}" where the store target goes
  // The additions beyond the game's design, each switched by one optional key (kSwitches).
  // An adult's answer before every page, store or update the app opens.
  bool parentalGate = false;
  // A tap on a word, a syllable, a phrase or the narration says it (again).
  bool tapToHear = true;
  // A wrong answer makes the friend think, says what was chosen and asks to try again; the
  // second wrong try on an item shows the right answer.
  bool gentleFeedback = false;
  // Fourteen marks at the top of the course screen: where the child is in the course.
  bool progressDots = false;
  // Every answer and step kept on the device, for the parent view and the review.
  bool learningRecord = true;
  // A button of the option popup opens, behind the parental gate, what the child knows.
  bool parentView = false;
  // Game A asks the words the record marks to practise first.
  bool adaptiveReview = false;
  // No network, or no answer from the server: the home screen keeps only its start and
  // settings buttons instead of the network notice that ends the app.
  bool offlinePlay = false;

  // One optional true/false key of the file: its name, the member it sets, and what it does
  // (for `hangul --help`). Absent keys keep the member's default.
  struct Switch {
    const char* key;
    bool AppConfig::*member;
    const char* help;
  };
  static const std::vector<Switch>& switches();
  // The courses the start button offers ("courses", may be left out: [1]), as course indexes
  // (1 for game9_1/); more than one opens the course choice.
  std::vector<int> courses{1};
  static constexpr int kMaxCourse = 99;

  // The asset path of the shipped file.
  static constexpr const char* kAssetPath = "app/settings.json";

  // Every key but the switches and "courses" is required; keys it does not know are left for others to read.
  // On failure *error names the file and the key.
  static std::optional<AppConfig> parse(const std::string& text, const std::string& fileName,
                                        std::string* error);
  static std::optional<AppConfig> load(const std::string& path, std::string* error);

  // The store's web page for a target; the target is percent-encoded so that it cannot change
  // the address around it.
  std::string storePage(const std::string& target) const;
  // A page address may begin with "{server}": the configuration server serves the pages beside
  // its answers, so they follow it wherever it runs (the embedded server's port, a test's).
  std::string termsPage(bool korean) const {
    return onServer(korean ? termsPageKorean : termsPageEnglish);
  }
  std::string privacyPage(bool korean) const {
    return onServer(korean ? privacyPageKorean : privacyPageEnglish);
  }
  std::string onServer(const std::string& page) const;
};

// The program's settings: what setAppConfig() gave, else the shipped file read from the asset
// folder on first use (empty addresses and a log line when it cannot be read).
const AppConfig& appConfig();
void setAppConfig(AppConfig config);

// http:// or https:// (any case) followed by a host, and no control characters or spaces.
bool isWebAddress(const std::string& url);

}  // namespace host
