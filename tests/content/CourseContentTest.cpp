// The built course "game9_1" read as the game reads it: every data file parses, holds what its
// activity needs to be playable, and every picture, sheet frame, skeleton, animation and sound
// it leads the game to open is in the asset folder.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Image.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = HANGUL_ASSET_DIR;
const std::string kCourse = "game9_1/";

// Through the engine's file access, as the game reads it (copies the folder keeps once too).
std::string readAsset(const std::string& rel) {
  return engine::FileUtils::getInstance().readText(rel);
}

std::string num(int n) {
  return std::to_string(n);
}

using Value = rapidjson::Value;

// Typed reads that report a wrong type instead of tripping rapidjson's assertions.
int intOf(const Value& o, const char* key, int fallback) {
  if (!o.IsObject() || !o.HasMember(key)) return fallback;
  EXPECT_TRUE(o[key].IsInt()) << key << " is not an integer";
  return o[key].IsInt() ? o[key].GetInt() : fallback;
}

std::string textOf(const Value& o, const char* key) {
  const bool ok = o.IsObject() && o.HasMember(key) && o[key].IsString();
  EXPECT_TRUE(ok) << key << " is missing or not a string";
  return ok ? o[key].GetString() : std::string();
}

// The strings of an array member; a wrong element type is reported.
std::vector<std::string> textsOf(const Value& o, const char* key) {
  std::vector<std::string> out;
  const bool ok = o.IsObject() && o.HasMember(key) && o[key].IsArray();
  EXPECT_TRUE(ok) << key << " is missing or not an array";
  if (!ok) return out;
  for (const auto& v : o[key].GetArray()) {
    EXPECT_TRUE(v.IsString()) << key << " holds a non-string";
    if (v.IsString()) out.push_back(v.GetString());
  }
  return out;
}

const Value& arrayOf(const Value& o, const char* key) {
  static const Value empty(rapidjson::kArrayType);
  const bool ok = o.IsObject() && o.HasMember(key) && o[key].IsArray();
  EXPECT_TRUE(ok) << key << " is missing or not an array";
  return ok ? o[key] : empty;
}

// One precomposed Hangul syllable (three UTF-8 bytes) split into its initial consonant, vowel
// and final consonant; false for anything else.
bool syllableParts(const std::string& s, int& initial, int& vowel, int* final = nullptr) {
  if (s.size() != 3) return false;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) return false;
  const int code = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if (code < 0xAC00 || code > 0xD7A3) return false;
  initial = (code - 0xAC00) / (21 * 28);
  vowel = (code - 0xAC00) / 28 % 21;
  if (final) *final = (code - 0xAC00) % 28;
  return true;
}

// Two different words that standard speech says alike, syllable by syllable: the vowels ㅐ/ㅔ,
// ㅒ/ㅖ and ㅙ/ㅞ/ㅚ have merged for most speakers, so 래 for 레 is a spelling trap, not a
// reading choice.
bool homophones(const std::string& a, const std::string& b) {
  if (a == b || a.size() != b.size() || a.size() % 3 != 0) return false;
  const auto group = [](int vowel) {
    switch (vowel) {
      case 1:
      case 5:
        return 1;  // ㅐ ㅔ
      case 3:
      case 7:
        return 3;  // ㅒ ㅖ
      case 10:
      case 11:
      case 15:
        return 10;  // ㅙ ㅚ ㅞ
      default:
        return 100 + vowel;
    }
  };
  for (size_t i = 0; i < a.size(); i += 3) {
    int ai = 0, av = 0, af = 0, bi = 0, bv = 0, bf = 0;
    if (!syllableParts(a.substr(i, 3), ai, av, &af) || !syllableParts(b.substr(i, 3), bi, bv, &bf))
      return false;
    if (ai != bi || af != bf || group(av) != group(bv)) return false;
  }
  return true;
}

bool isPicture(const Value& o) {
  return intOf(o, "isSpr", 0) == 1;
}

class Course : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kAssets / "splash.png")) GTEST_SKIP() << "asset folder not built: " << kAssets;
    engine::FileUtils::getInstance().setSearchRoot(kAssets.string());
  }

  // A data file as the activity parses it: one JSON object.
  rapidjson::Document parse(const std::string& rel) {
    rapidjson::Document d;
    const std::string text = readAsset(rel);
    d.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    EXPECT_FALSE(d.HasParseError()) << rel << ": offset " << d.GetErrorOffset();
    EXPECT_TRUE(d.IsObject()) << rel;
    if (d.HasParseError() || !d.IsObject()) d.SetObject();
    return d;
  }

  void expectFile(const std::string& rel) {
    EXPECT_TRUE(engine::FileUtils::getInstance().exists(rel)) << "missing " << rel;
  }

  // Frame names of a sheet, read once per sheet.
  const std::set<std::string>& framesOf(const std::string& plist) {
    auto it = _frames.find(plist);
    if (it != _frames.end()) return it->second;
    std::set<std::string>& names = _frames[plist];
    const auto sheet = engine::SpriteFrameCache::readSheet(plist);
    EXPECT_TRUE(sheet.ok) << plist;
    for (const auto& e : sheet.entries) names.insert(e.name);
    return names;
  }

  void expectFrame(const std::string& plist, const std::string& frame) {
    EXPECT_EQ(framesOf(plist).count(frame), 1u) << plist << " has no frame " << frame;
  }

  // A skeleton (json + atlas) that loads and has every named animation.
  void expectSkeleton(const std::string& base, std::initializer_list<const char*> anims) {
    std::string error;
    auto atlas = engine::skeleton::Atlas::parse(readAsset(base + ".atlas"), error);
    ASSERT_TRUE(atlas) << base << ".atlas: " << error;
    auto data = engine::skeleton::SkeletonJson::read(readAsset(base + ".json"), atlas,
                                                     1.0f, base + ".json", error);
    ASSERT_TRUE(data) << base << ".json: " << error;
    for (const char* a : anims) {
      EXPECT_TRUE(data->findAnimation(a)) << base << " has no animation \"" << a << "\"";
    }
  }

 private:
  std::map<std::string, std::set<std::string>> _frames;
};

// How far the picture's first and last column (horizontal tiling) or row (vertical tiling) are
// apart, 0..255: the largest difference over any stretch of 8 pixels along the edge, so that a
// short seam shows and JPEG noise does not.
double seam(const std::string& rel, bool horizontal) {
  const engine::Image img = engine::Image::load(rel);
  EXPECT_FALSE(img.empty()) << rel;
  if (img.empty()) return 0;
  const int n = horizontal ? img.height : img.width;
  std::vector<double> diff(n);
  for (int i = 0; i < n; ++i) {
    const int a = horizontal ? i * img.width : i;
    const int b = horizontal ? i * img.width + img.width - 1 : (img.height - 1) * img.width + i;
    for (int c = 0; c < 4; ++c)
      diff[i] += std::abs(img.pixels[a * 4 + c] - img.pixels[b * 4 + c]) / 4.0;
  }
  const int window = 8;
  double worst = 0, run = 0;
  for (int i = 0; i < n; ++i) {
    run += diff[i] - (i >= window ? diff[i - window] : 0);
    if (i >= window - 1) worst = std::max(worst, run / window);
  }
  return worst;
}

const char* const kCharacters[] = {"bamsi", "dodam", "nyara", "gomu", "halla"};

TEST_F(Course, RootTextsFacesAndSounds) {
  auto d = parse(kCourse + "strings.json");
  EXPECT_FALSE(textOf(d, "opText").empty());
  EXPECT_FALSE(textOf(d, "edText").empty());
  for (const char* key : {"opVal", "opSubVal", "edVal"}) {
    const auto& v = arrayOf(d, key);
    ASSERT_EQ(v.Size(), 5u) << key;
    for (const auto& n : v.GetArray()) ASSERT_TRUE(n.IsNumber()) << key;
    ASSERT_TRUE(v[4].IsInt()) << key << ": the face number is read as an integer";
    EXPECT_TRUE(v[0].GetDouble() >= 0 && v[0].GetDouble() <= 1024 && v[1].GetDouble() >= 0 &&
                v[1].GetDouble() <= 614)
        << key << " places its face off the picture";
    if (v[4].GetInt() >= 0) expectFile("face0_" + num(v[4].GetInt()) + ".png");
  }
  for (const char* f :
       {"op.jpg", "narr_op.mp3", "title.mp3", "title_en.mp3", "music_3.mp3", "music_4.mp3"}) {
    expectFile(kCourse + f);
  }
  for (const char* c : kCharacters) {
    for (const char* k : {"smile", "yaho", "cry"}) {
      expectFile(kCourse + "sound/" + c + "_" + k + ".mp3");
    }
  }
}

TEST_F(Course, StoryPagesShowWhatTheyName) {
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE("story page " + num(page));
    const std::string dir = kCourse + "0" + num(page) + "/";
    auto d = parse(dir + "data.json");
    expectFile(dir + textOf(d, "bg"));
    if (d.HasMember("bg2")) expectFile(dir + textOf(d, "bg2"));
    if (d.HasMember("bg_obj")) {
      for (const auto& o : arrayOf(d, "bg_obj").GetArray()) {
        if (isPicture(o)) {
          expectFile(dir + textOf(o, "name"));
        } else {
          expectSkeleton(dir + textOf(o, "name"), {"1"});
        }
      }
    }
    int skeletons = 0;
    for (const auto& c : arrayOf(d, "data").GetArray()) {
      const std::string name = textOf(c, "name");
      if (isPicture(c)) {
        expectFile(dir + name);
        continue;
      }
      ++skeletons;
      // A tap plays "2" (the standard reaction) or, without it, "1" once for special 1 and 2;
      // either way the character's tap sound.
      const bool isAni = intOf(c, "isAni", 0) != -1;
      const int special = intOf(c, "special", 0);
      expectSkeleton(dir + name, {"1"});
      if (isAni) expectSkeleton(dir + name, {"2"});
      if (isAni || special == 1 || special == 2) {
        expectFile(kCourse + "sound/story/" + name + ".mp3");
      }
    }
    EXPECT_GE(skeletons, 2) << "a page needs characters to tap";
    const bool narr = d.HasMember("narr") && d["narr"].IsObject();
    ASSERT_TRUE(narr);
    EXPECT_FALSE(textOf(d["narr"], "text").empty());
    expectFile(kCourse + "sound/story/narr2_" + num(page + 1) + ".mp3");
    expectFile(kCourse + "sound/story/music_" + num(intOf(d, "music", 0)) + ".mp3");
  }
}

TEST_F(Course, GameABoxesOfferTheirSyllable) {
  const std::string dir = kCourse + "A/";
  auto d = parse(dir + "data.json");
  const std::string sheet = dir + "data_item.plist";
  for (int play = 1; play <= 2; ++play) {
    const std::string key = "2-A-" + num(play);
    const auto& words = arrayOf(d, key.c_str());
    EXPECT_GE(words.Size(), 1u) << key;
    for (rapidjson::SizeType w = 0; w < words.Size(); ++w) {
      const std::string n = num(play) + "_" + num(static_cast<int>(w) + 1);
      SCOPED_TRACE(key + " word " + n);
      ASSERT_TRUE(words[w].IsArray());
      EXPECT_TRUE(words[w].Size() >= 1 && words[w].Size() <= 4) << "one to four boxes";
      for (const auto& box : words[w].GetArray()) {
        const std::string correct = textOf(box, "correct");
        const auto list = textsOf(box, "list");
        const std::set<std::string> tiles(list.begin(), list.end());
        EXPECT_EQ(list.size(), 4u) << correct;
        EXPECT_EQ(tiles.size(), list.size()) << correct << ": a tile is offered twice";
        EXPECT_EQ(tiles.count(correct), 1u) << correct << " is not among its tiles";
        // Tiles a child could mistake for the right one: the same vowel or the same consonant.
        int ci = 0, cv = 0;
        ASSERT_TRUE(syllableParts(correct, ci, cv)) << correct << " is not one syllable";
        for (const auto& t : list) {
          int ti = 0, tv = 0;
          EXPECT_TRUE(syllableParts(t, ti, tv) && (ti == ci || tv == cv))
              << t << " shares neither vowel nor consonant with " << correct;
          EXPECT_FALSE(homophones(t, correct)) << t << " sounds like " << correct;
        }
      }
      expectFrame(sheet, "a_2-" + num(play) + "_" + num(static_cast<int>(w) + 1) + ".png");
      expectFile(dir + "2_a_" + n + ".mp3");
    }
  }
  for (const char* f : {"1_a.png", "1_b.png", "1_d.png"}) expectFrame(sheet, f);
  for (const char* s : {"1_nyari", "2_dodam", "3_bamsi", "4_gomu", "5_halla"}) {
    expectSkeleton(dir + s, {"1", "2", "3"});
  }
  for (const char* f : {"1_back.jpg", "data_item.png", "narr_game_a.mp3"}) expectFile(dir + f);
}

TEST_F(Course, GameBDealsThreeAnswersAndTwoDistractors) {
  const std::string dir = kCourse + "B/";
  auto d = parse(dir + "data.json");
  const auto& groups = arrayOf(d, "data");
  ASSERT_EQ(groups.Size(), 8u);
  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE("play " + num(play));
    const rapidjson::SizeType answerGroup = 1 * 2 + play - 1;  // course index 1
    const auto answers = textsOf(groups[answerGroup], "list");
    const std::set<std::string> answerSet(answers.begin(), answers.end());
    EXPECT_GE(answerSet.size(), 3u) << "three different answers";
    std::set<std::string> distractors;
    for (rapidjson::SizeType g = 0; g < groups.Size(); ++g) {
      if (g == answerGroup || g == 4 || g == 6) continue;
      for (const auto& w : textsOf(groups[g], "list")) {
        EXPECT_EQ(answerSet.count(w), 0u) << w << " is an answer and a distractor";
        distractors.insert(w);
      }
    }
    EXPECT_GE(distractors.size(), 2u) << "two different distractors";
    // The friends above the buttons are these animals themselves: a word naming one would make
    // the child drag the rabbit to a friend while the rabbit friend stands beside it.
    for (rapidjson::SizeType g = 0; g < groups.Size(); ++g) {
      for (const auto& w : textsOf(groups[g], "list")) {
        for (const char* animal : {"토끼", "고양이", "곰", "강아지", "고슴도치"}) {
          EXPECT_NE(w, animal) << "group " << g << " names a friend's own animal";
        }
      }
    }
    for (size_t j = 1; j <= answers.size(); ++j) {
      const std::string n = num(play) + "_" + num(static_cast<int>(j));
      const std::string frame = "b_2-" + num(play) + "_" + num(static_cast<int>(j)) + ".png";
      expectFrame(dir + "data_item_big.plist", frame);
      expectFrame(dir + "data_item_small.plist", "s_" + frame);
      expectFile(dir + "2_b_" + n + ".mp3");
    }
  }
  const std::string sheet = dir + "data_item.plist";
  for (const char* f :
       {"2_c_1.png", "2_b_1.png", "2_b_2.png", "2_b_3.png", "2_a_1.png", "2_a_2.png", "2_a_3.png",
        "2_d_1.png", "2_d_2.png", "2_d_3.png", "2_d_4.png", "2_d_5.png"}) {
    expectFrame(sheet, f);
  }
  for (const char* s : {"2_gomi", "2_bamsi", "2_dodam", "2_hallu", "2_nyara"}) {
    expectSkeleton(dir + s, {"1", "2", "3"});
  }
  for (const char* f : {"2_back.jpg", "narr_game_b.mp3"}) expectFile(dir + f);
}

TEST_F(Course, GameCQuestionsHoldFourWordsAndTheirScene) {
  const std::string dir = kCourse + "C/";
  // A word offered wrong again and again is ruled out on sight, not read: no word is a wrong
  // choice in more than two questions of the course (both plays).
  std::map<std::string, int> wrongIn;
  for (int play = 1; play <= 2; ++play) {
    auto d = parse(dir + num(play) + "/data.json");
    const auto& questions = arrayOf(d, "data");
    EXPECT_TRUE(questions.Size() >= 1 && questions.Size() <= 3) << "one to three questions";
    std::set<int> sounds;
    for (rapidjson::SizeType q = 0; q < questions.Size(); ++q) {
      SCOPED_TRACE("play " + num(play) + " question " + num(static_cast<int>(q) + 1));
      const auto& e = questions[q];
      const auto words = textsOf(e, "str");
      EXPECT_EQ(words.size(), 4u);
      EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size())
          << "a word is offered twice";
      for (size_t w = 1; w < words.size(); ++w) {  // the first word is the right one
        EXPECT_FALSE(homophones(words[w], words[0])) << words[w] << " sounds like " << words[0];
        ++wrongIn[words[w]];
      }
      for (const char* item : {"bg", "spine", "text", "leaf"}) {
        ASSERT_TRUE(e.HasMember(item) && e[item].IsObject()) << item;
      }
      expectFile(dir + textOf(e["bg"], "name"));
      expectFile(dir + textOf(e["text"], "name"));
      const std::string spine = dir + textOf(e["spine"], "name");
      expectSkeleton(spine, {"1", "2"});
      expectFile(spine + ".mp3");
      expectSkeleton(dir + "leaf/leaf" + num(intOf(e["leaf"], "cnt", 0)), {"1"});
      const int snd = intOf(e, "snd_idx", 0);
      EXPECT_TRUE(sounds.insert(snd).second) << "two questions share the sound number " << snd;
      const std::string voice = dir + "2_c_" + num(play) + "_" + num(snd);
      expectFile(voice + ".mp3");
      for (int k = 1; k <= 4; ++k) expectFile(voice + "_0" + num(k) + ".mp3");
    }
  }
  for (const auto& [word, questions] : wrongIn) {
    EXPECT_LE(questions, 2) << word << " is a wrong choice in " << questions << " questions";
  }
  expectFrame(dir + "data_item_big.plist", "3_a_1.png");
  expectFrame(dir + "data_item_small.plist", "3_b_1.png");
  for (int k = 1; k <= 4; ++k) expectFrame(dir + "data_item.plist", "3_c_" + num(k) + ".png");
  for (const char* c : {"bamsi", "dodam", "hallu", "nyara"}) {
    expectSkeleton(dir + "character/" + c, {"1", "2", "3", "4"});
  }
  for (const char* f : {"3_bg.jpg", "stencil.png", "narr_game_c.mp3"}) expectFile(dir + f);
}

TEST_F(Course, GameDBubblesBombsAndEndings) {
  const std::string dir = kCourse + "D/";
  for (const char* f : {"bubble_1.png", "bubble_2.png", "bubble_3.png", "bomb.png"}) {
    expectFrame(dir + "data_common.plist", f);
  }
  for (int n = 1; n <= 18; ++n) {
    expectFrame(dir + "data_item.plist", "icon2_" + num(n) + ".png");
    expectFrame(dir + "data_item.plist", "t_icon2_" + num(n) + ".png");
    expectFile(dir + "icon2_" + num(n) + ".mp3");
  }
  expectSkeleton(dir + "3_a", {"1", "2", "3"});
  for (const char* s : {"bomb", "3_b", "3_c", "3_c2"}) expectSkeleton(dir + s, {"1"});
  for (const char* f : {"bg_1.jpg", "bg_2.jpg", "bg_3.jpg", "sound/snd_bomb.mp3",
                        "sound/snd_finish.mp3", "ed.mp3", "narr_game_d.mp3"}) {
    expectFile(dir + f);
  }
}

// The story's cast: a friend the narration names stands on that page, and a friend standing on a
// page has been named by this page's narration or an earlier one. A friend hidden until tapped
// (special 2) is a surprise: its tap sound greets the child with its name. The first time a
// friend is named, the narration says what animal it is ("토끼 할라"). The games show friends
// too: each is named by the story pages before it (game A draws any of the five after page 1).
TEST_F(Course, StoryNamesItsFriendsBeforeTheyAppear) {
  struct Friend {
    const char* key;
    const char* name;
    const char* animal;
  };
  const Friend kFriends[] = {{"bamsi", "밤시", "고슴도치"},
                             {"dodam", "도담", "강아지"},
                             {"nyara", "냐라", "고양이"},
                             {"gomu", "고무", "곰"},
                             {"halla", "할라", "토끼"}};
  const std::set<std::string> all = {"bamsi", "dodam", "nyara", "gomu", "halla"};
  // The friends each game step shows, by the step it follows (story page n is step 2n - 2).
  const std::map<int, std::set<std::string>> games = {
      {1, all}, {3, all}, {5, {"bamsi", "dodam", "halla", "nyara"}}, {7, all}, {9, all},
      {11, {"bamsi", "dodam", "halla", "nyara"}}, {13, {"bamsi", "dodam"}}};
  std::set<std::string> named;
  for (int page = 1; page <= 7; ++page) {
    auto d = parse(kCourse + "0" + num(page) + "/data.json");
    ASSERT_TRUE(d.HasMember("narr") && d["narr"].IsObject());
    const std::string text = textOf(d["narr"], "text");
    std::set<std::string> standing, hidden;
    for (const auto& c : arrayOf(d, "data").GetArray()) {
      if (isPicture(c)) continue;
      (intOf(c, "special", 0) == 2 ? hidden : standing).insert(textOf(c, "name"));
    }
    for (const Friend& f : kFriends) {
      const size_t at = text.find(f.name);
      if (at == std::string::npos) continue;
      EXPECT_TRUE(standing.count(f.key) || hidden.count(f.key))
          << "page " << page << " names " << f.name << " but does not show " << f.key;
      if (!named.count(f.key)) {
        const std::string said = std::string(f.animal) + " " + f.name;
        EXPECT_NE(text.find(said), std::string::npos)
            << "page " << page << " meets " << f.name << " without saying it is a " << f.animal;
      }
      named.insert(f.key);
    }
    for (const Friend& f : kFriends) {
      EXPECT_TRUE(!standing.count(f.key) || named.count(f.key))
          << "page " << page << ": " << f.key << " appears unintroduced";
    }
    const auto game = games.find(2 * page - 1);
    if (game == games.end()) continue;
    for (const auto& key : game->second) {
      EXPECT_TRUE(named.count(key)) << "the game after page " << page << " shows " << key
                                    << " before the story has named it";
    }
  }
}

// Scrolling pictures are laid end to end: story backgrounds side by side, game C's looping
// scenes and game D's sky one above the other.
TEST_F(Course, ScrollingPicturesTileWithoutASeam) {
  const double kSeam = 12;
  for (int page = 1; page <= 7; ++page) {
    const std::string dir = kCourse + "0" + num(page) + "/";
    auto d = parse(dir + "data.json");
    if (!d.HasMember("speed") || !d["speed"].IsNumber() || d["speed"].GetDouble() == 0) continue;
    for (const char* key : {"bg", "bg2"}) {
      if (d.HasMember(key)) {
        EXPECT_LT(seam(dir + textOf(d, key), true), kSeam) << dir << key;
      }
    }
  }
  for (int play = 1; play <= 2; ++play) {
    auto d = parse(kCourse + "C/" + num(play) + "/data.json");
    for (const auto& q : arrayOf(d, "data").GetArray()) {
      if (!q.HasMember("bg") || intOf(q["bg"], "loop", 0) != 1) continue;
      const std::string bg = kCourse + "C/" + textOf(q["bg"], "name");
      EXPECT_LT(seam(bg, false), kSeam) << bg;
    }
  }
  for (const char* bg : {"bg_1.jpg", "bg_2.jpg", "bg_3.jpg"}) {
    EXPECT_LT(seam(kCourse + "D/" + bg, false), kSeam) << bg;
  }
}

// The page measures each line of its narration in the narration's style: a line wider than the
// 1010-point width makes the page join the lines and wrap them wherever the width runs out, so
// every narration is written in lines that fit, broken where a reader pauses.
TEST_F(Course, NarrationsKeepTheirLineBreaks) {
  const std::string font = engine::FileUtils::getInstance().fullPath("BMJUA_ttf.ttf");
  bool broken = false;
  for (int page = 1; page <= 7; ++page) {
    auto d = parse(kCourse + "0" + num(page) + "/data.json");
    ASSERT_TRUE(d.HasMember("narr") && d["narr"].IsObject());
    const std::string text = textOf(d["narr"], "text");
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
      const size_t at = text.find('\n', from);
      lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    float widest = 0;
    for (const auto& line : lines) {
      engine::Label* l =
          engine::Label::createWithTTF(line, font, 33, engine::Size(), engine::TextAlign::Center);
      ASSERT_NE(l, nullptr);
      l->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
      widest = std::max(widest, l->getContentSize().width);
    }
    engine::AutoreleasePool::getInstance().drain();
    EXPECT_LE(widest, 1010) << "page " << page << " is wrapped, not broken where it pauses";
    broken = broken || lines.size() > 1;
  }
  EXPECT_TRUE(broken) << "no narration is written in lines";
}

// A tap reaches the first ready character in "data" order whose position (its feet) lies within
// its range. A child taps a friend's belly or face: both must reach that friend, and no friend
// earlier in the list may answer instead.
TEST_F(Course, EveryFriendAnswersATapOnItself) {
  struct Friend {
    std::string name;
    double x, y, range;
  };
  for (int page = 1; page <= 7; ++page) {
    auto d = parse(kCourse + "0" + num(page) + "/data.json");
    std::vector<Friend> tappable;
    for (const auto& c : arrayOf(d, "data").GetArray()) {
      const bool reacts = intOf(c, "isAni", 0) != -1 || intOf(c, "special", 0) != 0;
      if (isPicture(c) || !reacts) continue;
      const auto number = [&](const char* key, double fallback) {
        return c.HasMember(key) && c[key].IsNumber() ? c[key].GetDouble() : fallback;
      };
      // Where it stands once its entrance is over; y grows upward from here on.
      tappable.push_back({textOf(c, "name"), number("x", 0) + intOf(c, "moveX", 0),
                          614 - number("y", 0), number("range", 100)});
    }
    for (size_t i = 0; i < tappable.size(); ++i) {
      const Friend& f = tappable[i];
      for (double up : {60.0, 150.0}) {
        const auto reached = [&](const Friend& o) {
          return std::hypot(f.x - o.x, f.y + up - o.y) <= o.range;
        };
        EXPECT_TRUE(reached(f)) << "page " << page << ": " << f.name << " misses a tap " << up
                                << " above its feet";
        for (size_t e = 0; e < i; ++e) {
          EXPECT_FALSE(reached(tappable[e]))
              << "page " << page << ": " << tappable[e].name << " answers a tap on " << f.name;
        }
      }
    }
  }
}

}  // namespace
