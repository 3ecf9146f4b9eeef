/*
 * Serves HTTP/1.x over Asio and Beast with a small pool of threads that run one io_context. An
 * accept loop takes sockets, applies the connection caps and gives each admitted client a
 * connection object on its own strand, which loops through read header, read body, call the
 * handler, write the answer and read again. The shared state holds the options, counters and
 * io_context; connections own a reference to it, while it knows them only through weak pointers.
 * The stop flag is checked at the steps of that loop, so work still queued at shutdown ends early
 * instead of starting new reads or writes.
 */
#include "server/HttpServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace hangulserver {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Compares exactly, which works because onBody() stores names in lower case; the caller must pass
// lower case too. With repeated headers the first one wins. An absent header and an empty one both
// give "", and hasHeader() tells them apart.
std::string HttpRequest::header(const std::string& lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return value;
  }
  return "";
}

bool HttpRequest::hasHeader(const std::string& lowerName) const {
  for (const auto& h : headers) {
    if (h.first == lowerName) return true;
  }
  return false;
}

// Replaces a header whose name differs only in case, so setting "content-type" after text()
// changes the existing "Content-Type" value instead of adding a second line.
void HttpResponse::set(const std::string& name, const std::string& value) {
  for (auto& h : headers) {
    if (beast::iequals(h.first, name)) {
      h.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

HttpResponse HttpResponse::text(int status, const std::string& body, const std::string& type) {
  HttpResponse r;
  r.status = status;
  r.body = body;
  r.set("Content-Type", type);
  return r;
}

namespace {

// The kernel caps a listen backlog at this; asking for it takes the most it allows.
int systemBacklog() {
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int n = 0;
  // A file that is missing, unreadable or holds no positive number falls through to the
  // compile-time SOMAXCONN.
  if (in >> n && n > 0) return n;
  return SOMAXCONN;
}

std::string lower(beast::string_view s) {
  std::string out(s.data(), s.size());
  // The cast to unsigned char matters: tolower() is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class Connection;

}  // namespace

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  HttpServerOptions options;
  HttpHandler handler;
  int port = 0;

  // Guards perAddress, connections and live. release() takes it from the Connection destructor, so
  // the last reference to a connection must not be dropped while this is held.
  std::mutex countMutex;
  std::map<std::string, size_t> perAddress;
  size_t connections = 0;
  std::map<const Connection*, std::weak_ptr<Connection>> live;  // for stop()

  // Set once by stop(): replies made later are dropped instead of posted.
  std::atomic<bool> stopped{false};

  // Declared before the acceptor and the timer so that it is destroyed after them; both need their
  // io_context alive when they go.
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::steady_timer acceptPause{io};
  std::vector<std::thread> threads;

  void log(const std::string& line) const {
    if (options.log) options.log(line);
  }
  void accept();
  void admit(tcp::socket socket);
  void release(const Connection* connection, const std::string& address);
};

namespace {

// One client connection, on a strand of its own: requests one after another (keep-alive), each
// read under the request deadline, answered, then the next awaited.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<HttpServer::State> server, tcp::socket socket, std::string address)
      : _server(std::move(server)), _stream(std::move(socket)), _address(std::move(address)) {}
  // Gives back the slot that admit() counted. No explicit unregistering exists elsewhere: a
  // connection ends when no pending operation or reply callback holds a reference to it.
  ~Connection() { _server->release(this, _address); }

  void start() {
    net::dispatch(_stream.get_executor(), [self = shared_from_this()] { self->readHeader(); });
  }

  void close() {
    // Posted because stop() calls this from an outside thread, and the stream may be touched only
    // on its strand.
    net::post(_stream.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
      self->_stream.close();
    });
  }

 private:
  const HttpLimits& limits() const { return _server->options.limits; }

  void readHeader() {
    if (_server->stopped) return;
    // A Beast parser handles a single message, so each request gets a new one. _buffer stays, as
    // it may already hold the first bytes of the next request.
    _parser.emplace();
    _parser->header_limit(static_cast<std::uint32_t>(limits().headerBytes));
    _parser->body_limit(limits().bodyBytes);
    // This one deadline covers header, interim answer and body together, since readBody() does not
    // renew it. On a kept-alive connection it also limits the idle wait for the next request.
    _stream.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(limits().requestSeconds)));
    http::async_read_header(
        _stream, _buffer, *_parser,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
  }

  // Everything that can be judged from the header is refused here, before the body is read or a
  // waiting client is told to send it.
  void onHeader(beast::error_code ec) {
    if (_server->stopped) return;
    if (ec) return failed(ec);
    const auto& head = _parser->get();
    if (static_cast<size_t>(std::distance(head.begin(), head.end())) > limits().headerCount) {
      return refuse(431, "too many header lines");
    }
    const auto encoding = head[http::field::content_encoding];
    if (!encoding.empty() && !beast::iequals(encoding, "identity")) {
      return refuse(415, "request bodies are taken unencoded only");
    }
    if (beast::iequals(head[http::field::expect], "100-continue")) {
      // Static because net::buffer() only points at the text, which must outlive the asynchronous
      // write.
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(_stream, net::buffer(kContinue),
                       [self = shared_from_this()](beast::error_code e, size_t) {
                         if (e) return self->failed(e);
                         self->readBody();
                       });
      return;
    }
    readBody();
  }

  void readBody() {
    http::async_read(
        _stream, _buffer, *_parser,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->onBody(ec); });
  }

  void onBody(beast::error_code ec) {
    if (_server->stopped) return;
    if (ec) return failed(ec);
    _stream.expires_never();  // the handler may take its time (a report waits for its commit)
    auto message = _parser->release();
    _keepAlive = message.keep_alive();
    HttpRequest request;
    request.method = std::string(message.method_string());
    const beast::string_view target = message.target();
    // Splits at the first '?': "/a?b=1?c" gives path "/a" and query "b=1?c". Without one,
    // substr(0, npos) takes the whole target. Nothing is percent-decoded here.
    const size_t q = target.find('?');
    request.path = std::string(target.substr(0, q));
    if (q != beast::string_view::npos) request.query = std::string(target.substr(q + 1));
    for (const auto& field : message) {
      request.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    request.remoteAddress = _address;
    // Copies for the log line in write(), since the request itself is moved into the handler.
    _method = request.method;
    _path = request.path;
    if (_server->options.delaySeconds > 0) {
      auto timer = std::make_shared<net::steady_timer>(_stream.get_executor());
      timer->expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(_server->options.delaySeconds)));
      // The handler captures the timer to keep it alive until it fires; destroying it earlier
      // would cancel the wait.
      timer->async_wait([self = shared_from_this(), timer, request = std::move(request)](
                            beast::error_code) mutable { self->handle(std::move(request)); });
      return;
    }
    handle(std::move(request));
  }

  void handle(HttpRequest request) {
    if (_server->stopped) return;
    // The handler runs on an io thread, so one that blocks holds up that thread. It may reply
    // later and from another thread, which is why the answer is posted to the strand. It must
    // reply at most once per request, as write() keeps a single response in _response.
    _server->handler(std::move(request), [self = shared_from_this()](HttpResponse response) {
      if (self->_server->stopped) return;
      net::post(self->_stream.get_executor(), [self, response = std::move(response)]() mutable {
        self->write(std::move(response), false);
      });
    });
  }

  // What the client sent cannot be served: the answer, then the connection closes.
  void refuse(int status, const std::string& why) {
    _server->log(std::to_string(status) + " to " + _address + ": " + why);
    _lingering = true;
    write(HttpResponse::text(status, why), true);
  }

  // After a refusal the client may still be sending; what it sends for a second more (up to
  // 1 MiB) is read and dropped, so that its system does not discard the answer at a reset.
  void linger() {
    beast::error_code ignored;
    _stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    _stream.expires_after(std::chrono::seconds(1));
    _stream.async_read_some(net::buffer(_scratch),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              // The total counts across reads: 256 full reads of 4096 bytes make
                              // exactly 1 MiB and go on, the next byte closes the connection.
                              self->_lingered += n;
                              if (ec || self->_lingered > (1u << 20)) return self->close();
                              self->linger();
                            });
  }

  // The order matters: header_limit, body_limit and end_of_stream belong to the same error
  // category as malformed requests, so they must be picked out before the category test below
  // turns the rest into a 400.
  void failed(beast::error_code ec) {
    if (ec == http::error::header_limit) return refuse(431, "request header lines too large");
    if (ec == http::error::body_limit) return refuse(413, "request body too large");
    if (ec == beast::error::timeout) {
      // An idle connection that sent nothing of a next request just ends.
      if (_parser && _parser->got_some()) {
        _server->log("timed out: " + _address + " sent no whole request in time");
      }
      // Beast has already closed the socket on a timeout, so no answer can be sent; returning
      // drops this operation's reference.
      return;
    }
    if (ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset) {
      return close();
    }
    // bad_method serves only to obtain the HTTP error category; any parse error not handled above
    // matches.
    if (ec.category() == http::make_error_code(http::error::bad_method).category()) {
      return refuse(400, "not an HTTP request: " + ec.message());
    }
    close();
  }

  void write(HttpResponse r, bool closeAfter) {
    if (_server->stopped) return;
    const bool close = closeAfter || r.cutHalfway || !_keepAlive;
    // Kept in a member because async_write refers to the message until it completes.
    _response.emplace();
    auto& m = *_response;
    m.version(11);
    m.result(static_cast<unsigned>(r.status));
    for (const auto& [name, value] : r.headers) m.set(name, value);
    // Set after the handler's headers, so the decision made here governs the Connection header.
    m.keep_alive(!close);
    const size_t size = r.body.size();
    if (r.headOnly) {
      // Announces the length the body would have had, but sends none of it.
      m.content_length(size);
    } else if (r.cutHalfway) {
      // Announces the full length and sends half: a 101-byte body goes out as Content-Length 101
      // with 50 bytes, and the close then leaves the client with a short read.
      m.content_length(size);
      m.body() = r.body.substr(0, size / 2);
    } else {
      m.body() = std::move(r.body);
      m.prepare_payload();
    }
    // _method is empty when a request is refused before onBody() filled it in, so such a refusal
    // is logged by refuse() alone.
    if (!_method.empty() && _server->options.logRequests) {
      _server->log(_method + " " + _path + " " + std::to_string(r.status) + " " +
                   std::to_string(size) + " bytes");
    }
    _stream.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(limits().requestSeconds)));
    http::async_write(_stream, m, [self = shared_from_this(), close](beast::error_code ec, size_t) {
      self->_response.reset();
      self->_method.clear();
      // Tested before the close, because refuse() also asks for closing and would otherwise never
      // linger.
      if (!ec && self->_lingering) return self->linger();
      if (ec || close) return self->close();
      // Large buffers from a large request are not kept for an idle connection.
      if (self->_buffer.capacity() > 16 * 1024 && self->_buffer.size() == 0) {
        self->_buffer = beast::flat_buffer();
      }
      self->readHeader();
    });
  }

  // Keeps the state, and with it the io_context, alive. As the first member it is destroyed last,
  // after the stream that depends on that io_context.
  std::shared_ptr<HttpServer::State> _server;
  beast::tcp_stream _stream;
  std::string _address;
  beast::flat_buffer _buffer;
  std::optional<http::request_parser<http::string_body>> _parser;
  std::optional<http::response<http::string_body>> _response;
  bool _keepAlive = false;
  bool _lingering = false;
  size_t _lingered = 0;
  std::array<char, 4096> _scratch;
  std::string _method;
  std::string _path;
};

}  // namespace

void HttpServer::State::accept() {
  // The new socket gets its own strand, so handlers of one connection never run at the same time,
  // however many threads there are. The next accept is started only after this one was dealt with.
  acceptor.async_accept(net::make_strand(io),
                        [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                          if (self->stopped || ec == net::error::operation_aborted) return;
                          if (ec) {
                            // Out of descriptors, say: try again shortly instead of spinning.
                            self->log("accept: " + ec.message());
                            self->acceptPause.expires_after(std::chrono::milliseconds(100));
                            self->acceptPause.async_wait([self](beast::error_code e) {
                              if (!e) self->accept();
                            });
                            return;
                          }
                          self->admit(std::move(socket));
                          self->accept();
                        });
}

void HttpServer::State::admit(tcp::socket socket) {
  beast::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;
  std::string address = peer.address().to_string();
  {
    std::lock_guard<std::mutex> lock(countMutex);
    // The lookup creates a zero entry for a new address, which the refusal below removes again so
    // that refused clients do not fill the map. With a cap of 2, the third simultaneous connection
    // finds mine at 2 and is refused. A cap of 0 turns the per-address limit off; the total limit
    // has no such exception.
    size_t& mine = perAddress[address];
    const size_t cap = options.limits.connectionsPerAddress;
    if ((cap && mine >= cap) || connections >= options.limits.connections) {
      if (mine == 0) perAddress.erase(address);
      // A short answer if the socket takes it now, and the connection ends.
      static const std::string kBusy =
          "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
      // Non-blocking, since this write happens under the lock and must not wait for a slow client.
      socket.non_blocking(true, ec);
      socket.write_some(net::buffer(kBusy), ec);
      socket.close(ec);
      return;
    }
    ++mine;
    ++connections;
  }
  socket.set_option(tcp::no_delay(true), ec);
  auto connection = std::make_shared<Connection>(shared_from_this(), std::move(socket), address);
  {
    // If stop() took its list just before this entry was added, the connection is still caught by
    // the stopped check in readHeader().
    std::lock_guard<std::mutex> lock(countMutex);
    live[connection.get()] = connection;
  }
  connection->start();
}

void HttpServer::State::release(const Connection* connection, const std::string& address) {
  std::lock_guard<std::mutex> lock(countMutex);
  const auto it = perAddress.find(address);
  if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
  --connections;
  live.erase(connection);
}

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
  stop();
}

// Stops a running server first. _state is set only on success, so after a failure port() gives 0.
// `error` must not be null.
bool HttpServer::start(const HttpServerOptions& options, HttpHandler handler, std::string* error) {
  stop();
  auto s = std::make_shared<State>();
  s->options = options;
  s->handler = std::move(handler);
  beast::error_code ec;
  // Takes numeric addresses only; a name such as "localhost" is not resolved and fails here.
  const auto address = net::ip::make_address(options.host, ec);
  if (ec) {
    *error = options.host + ": not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  s->acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    // Both socket options have to be set before bind() to have an effect on it.
    const int yes = 1;
    ::setsockopt(s->acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    s->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  }
  if (!ec) s->acceptor.bind(endpoint, ec);
  if (!ec) s->acceptor.listen(systemBacklog(), ec);
  if (ec) {
    *error = options.host + ":" + std::to_string(options.port) + ": cannot listen there (" +
             ec.message() + ")";
    return false;
  }
  // Read back from the socket, because with port 0 the system picks a free one.
  s->port = s->acceptor.local_endpoint().port();
  // Must come before the threads start: run() returns at once when the io_context has no work, and
  // the pending accept is that work.
  s->accept();
  for (int i = 0; i < std::max(1, options.threads); ++i) {
    s->threads.emplace_back([io = &s->io] { io->run(); });
  }
  _state = std::move(s);
  return true;
}

// Must not be called from a handler on a server thread, since it joins those threads. Does nothing
// when no server runs.
void HttpServer::stop() {
  if (!_state) return;
  State& s = *_state;
  // Raised before the list is taken, so connections that miss the list still see it.
  s.stopped = true;
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard<std::mutex> lock(s.countMutex);
    for (const auto& [raw, weak] : s.live) {
      if (auto c = weak.lock()) open.push_back(std::move(c));
    }
  }
  net::post(s.io, [&s] {
    beast::error_code ignored;
    s.acceptor.close(ignored);
    s.acceptPause.cancel();
  });
  for (const auto& c : open) c->close();
  // Outside the lock, because dropping a last reference runs release(), which locks countMutex.
  open.clear();
  // Makes run() return without working through the queue, so the closes posted above may still be
  // waiting when the threads have been joined.
  s.io.stop();
  for (std::thread& t : s.threads) t.join();
  s.threads.clear();
  // What was queued meanwhile runs here and, seeing the server stopped, lets its connection go.
  s.io.restart();
  beast::error_code ignored;
  // Repeated here in case the posted close did not run; the pending accept then completes as
  // aborted in the loop below.
  s.acceptor.close(ignored);
  while (s.io.poll() > 0) {
  }
  // A reply callback that a handler still holds keeps its connection and the state alive; calling
  // it later finds stopped set and drops the response.
  _state.reset();
}

int HttpServer::port() const {
  return _state ? _state->port : 0;
}

}  // namespace hangulserver
