// The configuration server's init answer through CommonRPC: read into the shared state, then
// every picture it names downloaded (a transport that answers each with a real picture, or a
// 404 for every third) until the callback says it is done. The lists stay within what a home
// screen shows, and no file but a picture of a name a download may have is made.

#include "Classes/net/CommonRPC.h"
#include "GameStage.h"
#include "Classes/app/Util.h"
#include "engine/asset/DataFolder.h"
#include "engine/http/HttpClient.h"

namespace {

class PictureTransport : public engine::HttpTransport {
 public:
  engine::HttpResponse perform(const engine::HttpRequest& request, const engine::HttpSettings&,
                               const std::atomic<bool>&) override {
    engine::HttpResponse response;
    if (++_count % 3 == 0 || request.method != engine::HttpMethod::Get) {
      response.status = 404;
      response.error = "not found";
      return response;
    }
    static const std::vector<uint8_t> picture =
        engine::FileUtils::getInstance().readBytes("blingbling.png");
    response.succeeded = true;
    response.status = 200;
    response.body.assign(picture.begin(), picture.end());
    return response;
  }

 private:
  int _count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stage stage;
  static bool transport = [] {
    engine::HttpClient::getInstance().setTransport(std::make_unique<PictureTransport>());
    return true;
  }();
  (void)transport;
  delete CommonRPC::_instance;
  CommonRPC::_instance = nullptr;
  CommonRPC* rpc = CommonRPC::getInstance();
  int calls = 0;
  rpc->setCallback([&calls](bool) { ++calls; });
  engine::HttpResponse response;
  response.succeeded = true;
  response.status = 200;
  response.body = fuzz::text(data, size);
  rpc->onHttpInitResultData(nullptr, &response);
  for (int frame = 0; frame < 600 && calls == 0; ++frame) {
    stage.h.step();
    if (engine::HttpClient::getInstance().outstanding() > 0) usleep(50);
  }
  if (calls > 1) abort();  // the callback runs once
  const Util& util = *Util::getInstance();
  if (util._eventList.size() > CommonRPC::kMaxEntries ||
      util._popupList.size() > CommonRPC::kMaxEntries) {
    abort();
  }
  for (const EventInfo& e : util._eventList) {
    if (e.btn_text.size() > 4 * CommonRPC::kMaxShownChars) abort();
  }
  for (const std::string& file : engine::FileUtils::getInstance().listFiles(
           engine::FileUtils::getInstance().writablePath(), false)) {
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name != engine::datafolder::kSettings && engine::datafolder::refusedName(name)) abort();
  }
  delete CommonRPC::_instance;
  CommonRPC::_instance = nullptr;
  return 0;
}
