// event_hub: what the page shows, and the live channel that keeps every open page up to date. The
// component thread publishes events (transcript lines, panels shown, properties set, the status);
// the hub keeps the state they add up to, so that a page opening late starts from a snapshot, and a
// bounded log of recent events for each page to follow in order.
#ifndef VORN_HOST_SERVE_EVENT_HUB_H
#define VORN_HOST_SERVE_EVENT_HUB_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn_host {

class event_hub {
public:
  // At most `logSize` events of at most `logBytes` bytes together are kept for pages to catch up
  // with, and at most `lineLimit` transcript lines of `lineBytes` bytes for snapshots: the oldest go
  // first (a page that far behind starts again from a snapshot, which says how many lines it lacks).
  explicit event_hub(std::size_t logSize = 8192, std::size_t lineLimit = 20000,
                     std::size_t logBytes = 16 * 1024 * 1024, std::size_t lineBytes = 8 * 1024 * 1024)
      : logSize_(logSize), lineLimit_(lineLimit), logBytes_(logBytes), lineBytes_(lineBytes) {}

  // Event kinds, each an object with "kind" and its fields (texts in UTF-8, see text/json_text.h):
  //   lines    {"lines": [{"text", "mark"}]}           transcript lines
  //   panel    {"panel": {"id", "file", "controls": [{"id", "properties": [[name, value]]}]}}
  //   property {"panel", "control", "name", "value"}
  //   panels   {"panels": [panel...]}                    every panel afresh (a new component)
  //   status   {"status": {...}}                         replaces the status
  //   hang     {"hang": {"hung", "detail"}}              a call into the component that has not returned
  // Each is given the next sequence number ("seq") and sent to every page.
  void publish(nlohmann::json event);

  // A page that has seen nothing yet.
  static constexpr std::uint64_t fresh_page = UINT64_MAX;
  // For one page: the events after `seq` as SSE-ready JSON texts, waiting up to `wait` for one. A
  // page new to the hub (fresh_page) or too far behind gets a "snapshot" event instead: panels, lines and
  // status as they are, and the seq it stands at. False when the hub is closed.
  bool next(std::uint64_t &seq, std::vector<std::pair<std::uint64_t, std::string>> &out,
            std::chrono::milliseconds wait);
  // Ends every page's wait; next() returns false from now on.
  void close();
  std::uint64_t lastSeq() const;

private:
  void apply(const nlohmann::json &event); // into the state snapshots are made from
  nlohmann::json snapshot() const;

  const std::size_t logSize_;
  const std::size_t lineLimit_;
  const std::size_t logBytes_;
  const std::size_t lineBytes_;
  std::size_t logHeld_ = 0;   // bytes of the events in log_
  std::size_t linesHeld_ = 0; // bytes of the texts in lines_
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  std::uint64_t seq_ = 0;
  std::deque<std::pair<std::uint64_t, std::string>> log_; // seq, JSON text
  nlohmann::json panels_ = nlohmann::json::array();
  std::deque<nlohmann::json> lines_;
  std::uint64_t linesDropped_ = 0;
  nlohmann::json status_ = nlohmann::json::object();
  nlohmann::json hang_ = {{"hung", false}, {"detail", ""}};
};

} // namespace vorn_host

#endif
