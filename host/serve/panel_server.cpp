#include "serve/panel_server.h"

#include <atomic>
#include <condition_variable>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "panel/control_kinds.h"
#include "serve/action_body.h"
#include "serve/connection_pool.h"
#include "serve/page_assets.h"
#include "serve/request_guard.h"

namespace vorn_host {

using nlohmann::json;

struct panel_server::impl {
  impl(event_hub &h, component_thread &t, panel_driver &d, server_limits l)
      : hub(h), thread(t), driver(d), limits(l) {}

  void routes();
  std::optional<refusal> guard(const httplib::Request &req) const;
  void page(const std::string &name, httplib::Response &res) const;
  void events(httplib::Response &res);
  void action(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &content);
  void session(httplib::Response &res);
  // Runs `job` on the component thread and waits for it, or gives the reason it could not.
  job_result onComponentThread(const std::string &what, std::function<job_result()> job);
  void watchForHangs();
  void reportHang(bool hung, const std::string &text); // in the page, and a hang on the terminal

  event_hub &hub;
  component_thread &thread;
  panel_driver &driver;
  server_limits limits;
  httplib::Server http;
  std::unique_ptr<request_guard> checks;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::mutex watchMutex;
  std::condition_variable watchWake;
  std::thread watchdog;
};

namespace {
void refuse(httplib::Response &res, int status, const std::string &reason) {
  res.status = status;
  res.set_content("vorn-host serve: " + reason + "\n", "text/plain; charset=utf-8");
}

void replyJson(httplib::Response &res, int status, const json &body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Whether a Content-Length header declares more than `most` bytes; one that is not a plain decimal
// number does too. No header declares nothing.
bool declaredOver(const std::string &declared, std::size_t most) {
  std::size_t length = 0;
  for (const char c : declared) {
    if (c < '0' || c > '9' || length > (most - (c - '0')) / 10)
      return true;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return false;
}

json failure(const std::string &error) { return {{"ok", false}, {"error", error}}; }
// Each kind word with its look: {"button":"button","field":"field",...}.
std::string controlLooksJson() {
  json looks = json::object();
  for (const control_kind &k : controlKinds())
    looks[k.name] = lookName(k.look);
  return looks.dump();
}
} // namespace

std::optional<refusal> panel_server::impl::guard(const httplib::Request &req) const {
  request_facts facts;
  facts.host = req.get_header_value("Host");
  facts.origin = req.get_header_value("Origin");
  facts.secFetchSite = req.get_header_value("Sec-Fetch-Site");
  facts.upgrade = req.get_header_value("Upgrade");
  if (req.has_param("token"))
    facts.token = req.get_param_value("token");
  return checks->check(facts);
}

void panel_server::impl::page(const std::string &name, httplib::Response &res) const {
  const page_asset *asset = findPageAsset(name);
  if (asset == nullptr) {
    refuse(res, 404, "no such page");
    return;
  }
  std::string body(asset->bytes);
  // The page's own links carry the token: every request needs it.
  for (std::size_t at; (at = body.find("__VORN_TOKEN__")) != std::string::npos;)
    body.replace(at, 14, checks->token());
  // The page draws controls by the host's one list of kinds.
  static const std::string kinds = controlLooksJson();
  for (std::size_t at; (at = body.find("__VORN_KINDS__")) != std::string::npos;)
    body.replace(at, 14, kinds);
  res.set_content(body, asset->contentType);
}

void panel_server::impl::events(httplib::Response &res) {
  auto seq = std::make_shared<std::uint64_t>(event_hub::fresh_page);
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider("text/event-stream", [this, seq](std::size_t, httplib::DataSink &sink) {
    std::vector<std::pair<std::uint64_t, std::string>> events;
    if (stopping || !hub.next(*seq, events, std::chrono::milliseconds(1000))) {
      sink.done();
      return true;
    }
    std::string chunk;
    for (const auto &e : events)
      chunk += "id: " + std::to_string(e.first) + "\ndata: " + e.second + "\n\n";
    if (chunk.empty())
      chunk = ": idle\n\n"; // finds a page that has gone away
    return sink.write(chunk.data(), chunk.size());
  });
}

job_result panel_server::impl::onComponentThread(const std::string &what, std::function<job_result()> job) {
  if (const auto running = thread.running()) {
    const auto busy = component_thread::clock::now() - running->second;
    if (busy > limits.hangAfter)
      return {false,
              "the component has not returned from " + running->first + " for " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(busy).count()) +
                  " s; nothing more can reach it",
              json::object()};
  }
  // A job that waited past the limit is cancelled if it has not begun: it never runs later, unseen.
  enum : int { queued, begun, cancelled };
  auto state = std::make_shared<std::atomic<int>>(queued);
  auto result = thread.post(what, [state, job = std::move(job)] {
    int expected = queued;
    if (!state->compare_exchange_strong(expected, begun))
      return job_result{false, "cancelled", json::object()};
    return job();
  });
  if (!result)
    return {false, "too many actions are waiting for the component; try again", json::object()};
  if (result->wait_for(limits.hangAfter + std::chrono::seconds(1)) == std::future_status::ready)
    return result->get();
  int expected = queued;
  if (state->compare_exchange_strong(expected, cancelled))
    return {false,
            "the component did not come free in time for " + what +
                " (is it hung?); it was cancelled and will not run",
            json::object()};
  return {false,
          "the component has not returned from " + what +
              " in time (is it hung?); it is still running, and the transcript shows what it does if it "
              "returns",
          json::object()};
}

void panel_server::impl::action(const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader &content) {
  // The body is read as it arrives, chunked or not, and kept up to the limit only. Beyond it a little
  // more is read and dropped, so that a page's oversized action is answered on a connection that
  // goes on; past that nothing more is read, and the answer says the connection closes (it is ended
  // once the answer is written; see routes()). A declared length past that is refused unread.
  if (declaredOver(req.get_header_value("Content-Length"), limits.bodyLimit + limits.drainLimit)) {
    res.set_header("Connection", "close");
    replyJson(res, 413, failure("the action is larger than " + std::to_string(limits.bodyLimit) + " bytes"));
    return;
  }
  std::string body;
  std::size_t arrived = 0;
  const bool read = content([&](const char *data, std::size_t size) {
    arrived += size;
    if (arrived <= limits.bodyLimit)
      body.append(data, size);
    return arrived <= limits.bodyLimit + limits.drainLimit;
  });
  if (!read)
    res.set_header("Connection", "close");
  if (arrived > limits.bodyLimit || res.status == 413) {
    replyJson(res, 413, failure("the action is larger than " + std::to_string(limits.bodyLimit) + " bytes"));
    return;
  }
  if (!read) {
    replyJson(res, 400, failure("the action's body could not be read"));
    return;
  }
  const std::string type = req.get_header_value("Content-Type");
  if (type.compare(0, 16, "application/json") != 0) {
    replyJson(res, 415, failure("an action is sent as application/json"));
    return;
  }
  if (!nestingWithin(body, limits.jsonDepth)) {
    replyJson(res, 400,
              failure("the action is nested more than " + std::to_string(limits.jsonDepth) + " levels deep"));
    return;
  }
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    replyJson(res, 400, failure("the action is not JSON (UTF-8)"));
    return;
  }
  const std::string what = parsed.is_object() && parsed.contains("op") && parsed["op"].is_string()
                               ? "the page's " + parsed["op"].get<std::string>()
                               : std::string("a page action");
  const job_result result = onComponentThread(what, [this, parsed] { return driver.perform(parsed); });
  if (!result.ok) {
    replyJson(res, 400, failure(result.error));
    return;
  }
  json answer = result.value;
  answer["ok"] = true;
  replyJson(res, 200, answer);
}

void panel_server::impl::session(httplib::Response &res) {
  auto text = std::make_shared<std::string>(); // the job may outlive this call if the component hangs
  const job_result result = onComponentThread("saving the session", [this, text] {
    *text = driver.savedSession();
    return job_result{};
  });
  if (!result.ok) {
    refuse(res, 503, result.error);
    return;
  }
  res.set_header("Content-Disposition", "attachment; filename=\"panel.session\"");
  res.set_content(*text, "text/plain; charset=iso-8859-1");
}

void panel_server::impl::reportHang(bool hung, const std::string &text) {
  if (hung)
    std::cerr << "vorn-host serve: " << text << std::endl;
  hub.publish({{"kind", "lines"},
               {"lines", json::array({{{"text", "   !! " + text}, {"mark", hung ? "fault" : "note"}}})}});
  hub.publish({{"kind", "hang"}, {"hang", {{"hung", hung}, {"detail", hung ? text : ""}}}});
}

void panel_server::impl::watchForHangs() {
  // The start of the call reported as hung, if one is. A flag beside a plain time rather than an
  // optional: g++ -O3 takes the optional's value for uninitialised (-Wmaybe-uninitialized).
  bool hangReported = false;
  component_thread::clock::time_point reported{};
  std::unique_lock<std::mutex> lock(watchMutex);
  while (!stopping) {
    watchWake.wait_for(lock, std::chrono::milliseconds(200));
    const auto running = thread.running();
    if (running && !(hangReported && running->second == reported) &&
        component_thread::clock::now() - running->second > limits.hangAfter) {
      hangReported = true;
      reported = running->second;
      std::ostringstream text;
      text << "the component has not returned from " << running->first << " for " << std::fixed
           << std::setprecision(1) << limits.hangAfter.count() / 1000.0
           << " s: it may be hung; nothing more can reach it until it returns";
      reportHang(true, text.str());
    } else if (hangReported && (!running || running->second != reported)) {
      hangReported = false;
      reportHang(false, "the component returned");
    }
  }
}

void panel_server::impl::routes() {
  http.set_payload_max_length(limits.bodyLimit + limits.drainLimit);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  // A connection waits this long for a request's first bytes, and as long between requests, then is
  // closed: idle connections hold their threads for seconds, not a minute. A browser sends again
  // what went out on a connection the server had just closed, so a short wait costs the page nothing.
  http.set_keep_alive_timeout(limits.idleSeconds);
  const std::size_t connections = limits.connections;
  // Owned by the server, which deletes it when it stops (the library's hook returns a raw pointer).
  http.new_task_queue = [connections] { return new connection_pool(connections); };
  http.set_keep_alive_max_count(10000); // the page sends its actions on few connections
  http.set_tcp_nodelay(true);           // each event goes out as it is written, not 40 ms later
  http.set_default_headers({{"Cache-Control", "no-store"},
                            {"X-Content-Type-Options", "nosniff"},
                            {"X-Frame-Options", "DENY"},
                            {"Referrer-Policy", "no-referrer"},
                            {"Content-Security-Policy", "default-src 'self'; img-src 'self' data:; "
                                                        "frame-ancestors 'none'; form-action 'none'"}});
  http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    if (const auto no = guard(req)) {
      refuse(res, no->status, no->reason);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.Get("/", [this](const httplib::Request &, httplib::Response &res) { page("index.html", res); });
  http.Get("/panel.css",
           [this](const httplib::Request &, httplib::Response &res) { page("panel.css", res); });
  http.Get("/panel.js", [this](const httplib::Request &, httplib::Response &res) { page("panel.js", res); });
  http.Get("/events", [this](const httplib::Request &, httplib::Response &res) { events(res); });
  http.Post("/api", [this](const httplib::Request &req, httplib::Response &res,
                           const httplib::ContentReader &content) { action(req, res, content); });
  http.Get("/session", [this](const httplib::Request &, httplib::Response &res) { session(res); });
  // Called once an answer is written. A connection whose body was refused is ended here: the library
  // would otherwise go on reading it for a next request (the unread rest of the body). Only those:
  // finding a connection's socket looks through the process's descriptors.
  http.set_logger([](const httplib::Request &req, const httplib::Response &res) {
    if (res.status == 413 && res.get_header_value("Connection") == "close")
      endConnection(req.remote_port, req.local_port);
  });
  http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
    if (res.body.empty())
      refuse(res, res.status, res.status == 413 ? "the request is too large" : "no such page");
  });
}

panel_server::panel_server(event_hub &hub, component_thread &thread, panel_driver &driver,
                           server_limits limits)
    : impl_(std::make_unique<impl>(hub, thread, driver, limits)) {}

panel_server::~panel_server() { stop(); }

bool panel_server::bind(int port, std::string &error) {
  impl &s = *impl_;
  s.routes(); // before binding: the socket options apply to the listening socket
  if (port == 0) {
    s.port = s.http.bind_to_any_port("127.0.0.1");
  } else {
    s.port = s.http.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (s.port <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is the port in use?)";
    return false;
  }
  s.checks = std::make_unique<request_guard>(newToken(), s.port);
  return true;
}

int panel_server::port() const { return impl_->port; }
const std::string &panel_server::token() const { return impl_->checks->token(); }

void panel_server::serve() {
  impl &s = *impl_;
  s.watchdog = std::thread([&s] { s.watchForHangs(); });
  s.http.listen_after_bind();
}

void panel_server::stop() {
  impl &s = *impl_;
  if (s.stopping.exchange(true))
    return;
  s.hub.close();
  s.http.stop();
  s.watchWake.notify_all();
  if (s.watchdog.joinable())
    s.watchdog.join();
}

} // namespace vorn_host
