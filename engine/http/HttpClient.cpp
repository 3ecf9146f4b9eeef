/*
 * Sends requests in one of two ways: a blocking transport runs on the worker lane through
 * perform(), one that starts asynchronously is handed the request in send() itself. Both ways end
 * in deliver(), which posts the answer to the main thread, where observers and then the callback
 * see it. That posted function holds the shared State weakly, so an answer that arrives after the
 * client is gone does nothing. A ticket shared by the caller's handle and the job carries
 * cancellation across threads.
 */
#include "engine/http/HttpClient.h"

#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/WorkerPool.h"

namespace engine {

namespace detail {
// Both flags go from false to true and are not set back. They are atomic because the worker reads
// `cancelled` while another thread may set it.
struct HttpTicket {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> delivered{false};
};
}  // namespace detail

const char* toString(HttpMethod method) {
  return method == HttpMethod::Post ? "POST" : "GET";
}

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<detail::HttpTicket> ticket)
    : _ticket(std::move(ticket)) {}

void HttpRequestHandle::cancel() {
  // Does not interrupt a transfer already running: it goes on, and counts as outstanding, until
  // the transport finishes. What the flag stops is the callback.
  if (_ticket) _ticket->cancelled = true;
}

bool HttpRequestHandle::isPending() const {
  return _ticket && !_ticket->cancelled && !_ticket->delivered;
}

void HttpRequestGuard::add(HttpRequestHandle handle) {
  // Forget what is finished so a long-lived owner does not grow without bound.
  std::vector<HttpRequestHandle> live;
  for (auto& h : _handles) {
    if (h.isPending()) live.push_back(std::move(h));
  }
  live.push_back(std::move(handle));
  _handles = std::move(live);
}

void HttpRequestGuard::cancelAll() {
  for (auto& h : _handles) h.cancel();
  _handles.clear();
}

struct HttpClient::Job {
  HttpRequest request;
  HttpCallback callback;
  std::shared_ptr<detail::HttpTicket> ticket;
};

struct HttpClient::State {
  std::mutex mutex;
  std::shared_ptr<HttpTransport> transport;
  HttpSettings settings;
  MainThreadPost post;
  std::atomic<bool> abort{false};
  std::atomic<int> outstanding{0};

  ObserverList<const HttpEvent&> observers;  // main thread only
  // One transfer at a time, in order of submission; declared last, so it is closed first.
  WorkerLane lane;
};

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport, MainThreadPost post)
    : _state(std::make_shared<State>()) {
  _state->transport = std::move(transport);
  _state->post = std::move(post);
}

HttpClient::~HttpClient() {
  // Set before the lane is closed: close() waits for the running transfer, which without the flag
  // could take up to the whole totalTimeout, 30 seconds by default.
  _state->abort = true;
  _state->lane.close();
}

HttpClient& HttpClient::getInstance() {
  static HttpClient instance;
  return instance;
}

void HttpClient::setTransport(std::unique_ptr<HttpTransport> transport) {
  std::lock_guard<std::mutex> lock(_state->mutex);
  // A transfer in progress holds its own shared pointer, so the old transport lives until that
  // transfer ends.
  _state->transport = std::move(transport);
}

void HttpClient::setMainThreadPost(MainThreadPost post) {
  std::lock_guard<std::mutex> lock(_state->mutex);
  _state->post = std::move(post);
}

void HttpClient::setSettings(const HttpSettings& settings) {
  std::lock_guard<std::mutex> lock(_state->mutex);
  // A request waiting on the lane reads the settings when its turn comes, so a change here reaches
  // it as well.
  _state->settings = settings;
}

HttpSettings HttpClient::getSettings() const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->settings;
}

ObserverToken HttpClient::addObserver(HttpObserver observer) {
  return _state->observers.add(std::move(observer));
}

void HttpClient::removeObserver(ObserverToken token) {
  _state->observers.remove(token);
}

HttpRequestHandle HttpClient::get(const std::string& url, HttpCallback callback,
                                  HttpHeaders headers) {
  return send({HttpMethod::Get, url, {}, std::move(headers)}, std::move(callback));
}

HttpRequestHandle HttpClient::post(const std::string& url, const std::string& body,
                                   HttpCallback callback, HttpHeaders headers) {
  return send({HttpMethod::Post, url, body, std::move(headers)}, std::move(callback));
}

int HttpClient::outstanding() const {
  return _state->outstanding.load();
}

HttpRequestHandle HttpClient::send(HttpRequest request, HttpCallback callback) {
  // Told before the checks below, so a request refused for want of a main-thread queue is still
  // seen as sent, with no Done event to follow.
  if (!_state->observers.empty()) {
    HttpEvent event;
    event.kind = HttpEvent::Kind::Request;
    event.method = request.method;
    event.url = request.url;
    event.body = request.body;
    _state->observers.notify(event);
  }
  auto ticket = std::make_shared<detail::HttpTicket>();
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    if (!_state->post) {
      // Without a way back to the main thread no callback could run safely.
      warn("http: %s %s refused: no main-thread queue installed", toString(request.method),
          request.url.c_str());
      return HttpRequestHandle();
    }
    // Counted before the hand-over, since the worker may finish and count down before post()
    // returns.
    ++_state->outstanding;
    if (_state->transport && _state->transport->startsAsync()) {
      // start() runs with the mutex held, so a transport must not call send() or the setters from
      // inside it.
      startAsync(_state, {std::move(request), std::move(callback), ticket});
      return HttpRequestHandle(ticket);
    }
  }
  // Shared so that the job survives a refusal: the lambda is dropped then, and the failure below
  // still needs the request and the callback.
  auto job = std::make_shared<Job>(Job{std::move(request), std::move(callback), ticket});
  if (_state->lane.post([state = _state.get(), weak = std::weak_ptr<State>(_state), job] {
                          perform(*state, weak, std::move(*job));
                        },
                        WithoutThread::Refuse)) {
    return HttpRequestHandle(ticket);
  }
  // No thread to send it on: the request fails as a network failure would, in a later frame.
  --_state->outstanding;
  HttpResponse response;
  response.error = "no thread to send the request on";
  MainThreadPost post;
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    post = _state->post;
  }
  deliver(_state, std::move(*job), std::move(response), post);
  return HttpRequestHandle(ticket);
}

void HttpClient::perform(State& s, const std::weak_ptr<State>& weak, Job job) {
  // Only the state is touched here: the destructor closes the lane before it goes.
  std::shared_ptr<HttpTransport> transport;
  HttpSettings settings;
  MainThreadPost post;
  {
    // Copied under the lock and used without it, so that setters and send() on the main thread do
    // not wait for a whole transfer.
    std::lock_guard<std::mutex> lock(s.mutex);
    transport = s.transport;
    settings = s.settings;
    post = s.post;
  }
  if (job.ticket->cancelled || !post || s.abort) {  // nobody is waiting, or no way back
    --s.outstanding;
    return;
  }
  HttpResponse response;
  if (!transport) {
    response.error = "no HTTP transport installed";
  } else {
    response = transport->perform(job.request, settings, s.abort);
  }
  // Counts the transfer, not the delivery: outstanding() may already be 0 while the callback still
  // waits in the main-thread queue.
  --s.outstanding;
  if (s.abort) return;
  deliver(weak, std::move(job), std::move(response), post);
}

void HttpClient::startAsync(const std::shared_ptr<State>& state, Job job) {
  // Called under the lock, so the transport and the settings are read as send() saw them.
  std::shared_ptr<HttpTransport> transport = state->transport;
  // A copy, because the job and the request in it are moved into the completion while start() is
  // still to read the request.
  const HttpRequest request = job.request;
  std::weak_ptr<State> weak = state;
  MainThreadPost post = state->post;
  transport->start(request, state->settings,
                   [weak, job = std::move(job), post](HttpResponse response) mutable {
                     auto alive = weak.lock();
                     if (!alive) return;
                     --alive->outstanding;
                     alive.reset();
                     if (job.ticket->cancelled) return;
                     deliver(weak, std::move(job), std::move(response), post);
                   });
}

void HttpClient::deliver(std::weak_ptr<State> weak, Job job, HttpResponse response,
                         const MainThreadPost& post) {
  // A 404 without a text of its own becomes "HTTP status 404"; an error the transport wrote is
  // kept.
  if (!response.succeeded && response.error.empty()) {
    response.error = "HTTP status " + std::to_string(response.status);
  }
  // Deliveries still queued when the client dies find no state and do nothing.
  post([weak = std::move(weak), job = std::move(job), response = std::move(response)]() {
    auto state = weak.lock();
    if (!state) return;
    if (!response.succeeded) {
      log("http: %s %s failed: %s", toString(job.request.method), job.request.url.c_str(),
          response.error.c_str());
    }
    if (!state->observers.empty()) {
      HttpEvent event;
      event.kind = HttpEvent::Kind::Done;
      event.method = job.request.method;
      event.url = job.request.url;
      event.status = response.status;
      event.ok = response.succeeded;
      event.bytes = response.body.size();
      state->observers.notify(event);
    }
    // Checked after the observers, so a request cancelled while its answer was queued is still
    // reported as Done. `delivered` is set first, so isPending() is already false inside the
    // callback.
    if (job.ticket->cancelled) return;
    job.ticket->delivered = true;
    if (job.callback) job.callback(response);
  });
}

}  // namespace engine
