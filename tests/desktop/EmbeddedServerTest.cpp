// The server inside the program: its address is known as soon as it is started, it serves
// once it listens, and a module that cannot be opened is a log line, not a crash.
#ifdef HANGUL_SERVER_MODULE

#include "desktop/EmbeddedServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Whether a program without the reservation's option could bind the loopback port.
bool bindable(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

class EmbeddedServerTest : public ::testing::Test {
 protected:
  EmbeddedServerTest() {
    options.answersDir = HANGUL_SERVER_ANSWERS;
    options.picturesDir = HANGUL_SERVER_PICTURES;
    options.dbPath = ":memory:";
    options.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    };
  }
  std::mutex mutex;
  std::vector<std::string> lines;
  hangulserver::ServerOptions options;
};

TEST_F(EmbeddedServerTest, TheAddressIsKnownAtOnceAndServedOnceListening) {
  desktop::EmbeddedServer server;
  std::string error;
  ASSERT_TRUE(server.start(options, HANGUL_SERVER_MODULE, &error)) << error;
  const std::string url = server.url();
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  server.waitUntilListening();
  const auto res = httplib::Client(url).Get("/icon/video_channel.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  server.stop();
  EXPECT_FALSE(httplib::Client(url).Get("/icon/video_channel.png"));
}

TEST_F(EmbeddedServerTest, WhatFailsOnItsThreadIsALogLine) {
  desktop::EmbeddedServer server;
  std::string error;
  ASSERT_TRUE(server.start(options, "/nonexistent/libserver.so", &error)) << error;
  server.waitUntilListening();
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("embedded server: /nonexistent/libserver.so"), std::string::npos)
      << lines[0];
  // The game still sends its requests there: no other program can take the address.
  EXPECT_FALSE(bindable(std::stoi(server.url().substr(server.url().rfind(':') + 1))));
  EXPECT_FALSE(server.start(
      [&] {
        hangulserver::ServerOptions o = options;
        o.answer = "sunny";
        return o;
      }(),
      HANGUL_SERVER_MODULE, &error));
  EXPECT_NE(error.find("--answer sunny"), std::string::npos) << error;
}

}  // namespace

#endif
