#include "desktop/TreeDump.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>

#include "engine/scene/Node.h"

// A damaged file can give a node any bytes for a name and a NaN or infinite position; the dump
// must stay JSON a strict reader takes.
TEST(TreeDump, OddNamesAndNumbersStayValidJson) {
  engine::Node* root = engine::Node::create();
  root->retain();
  engine::Node* odd = engine::Node::create();
  odd->setName(
      "a\xff\xfe"
      "b");
  odd->setPosition(engine::Vec2(NAN, 2));
  odd->setRotation(INFINITY);
  root->addChild(odd);
  const std::string text = desktop::dumpTree(root);
  root->release();

  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
  ASSERT_FALSE(doc.HasParseError()) << text;
  const rapidjson::Value& child = doc["children"][0];
  EXPECT_STREQ(child["name"].GetString(), "a\uFFFD\uFFFDb");
  EXPECT_TRUE(child["pos"][0].IsNull());
  EXPECT_EQ(child["pos"][1].GetDouble(), 2);
  EXPECT_TRUE(child["rotation"].IsNull());
}
