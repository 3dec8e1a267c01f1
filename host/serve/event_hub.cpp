/*
 * Keeps two views of the same event stream: the current state, built up by apply(), and a bounded
 * log of serialized events. publish() updates both under the mutex and wakes the waiting pages.
 * Each page calls next() with its own position and gets either the events after it or, when the
 * log cannot bridge the gap, a snapshot of the state.
 */
#include "serve/event_hub.h"

namespace vorn_host {

using nlohmann::json;

namespace {
// What a transcript line holds: its text and its mark.
std::size_t lineBytes(const json &line) {
  return line.at("text").get_ref<const std::string &>().size() +
         line.at("mark").get_ref<const std::string &>().size();
}
} // namespace

void event_hub::apply(const json &event) {
  const std::string &kind = event.at("kind").get_ref<const std::string &>();
  if (kind == "lines") {
    for (const json &line : event.at("lines")) {
      lines_.push_back(line);
      linesHeld_ += lineBytes(line);
    }
    // Trimmed after the whole batch is added, so a batch over the limit loses its own oldest lines
    // too. With a limit of 3, 2 lines held and 2 arriving, one goes and linesDropped_ grows by
    // one.
    while (!lines_.empty() && (lines_.size() > lineLimit_ || linesHeld_ > lineBytes_)) {
      linesHeld_ -= lineBytes(lines_.front());
      lines_.pop_front();
      ++linesDropped_;
    }
  } else if (kind == "panels") {
    panels_ = event.at("panels");
  } else if (kind == "panel") {
    const json &shown = event.at("panel");
    for (json &p : panels_)
      if (p.at("id") == shown.at("id")) {
        p = shown;
        return;
      }
    panels_.push_back(shown);
  } else if (kind == "property") {
    // A panel or control not held here leaves the state unchanged; a property name not yet listed
    // is appended to its control.
    for (json &p : panels_) {
      if (p.at("id") != event.at("panel"))
        continue;
      for (json &c : p.at("controls")) {
        if (c.at("id") != event.at("control"))
          continue;
        for (json &property : c.at("properties"))
          if (property.at(0) == event.at("name")) {
            property.at(1) = event.at("value");
            return;
          }
        c.at("properties").push_back(json::array({event.at("name"), event.at("value")}));
        return;
      }
    }
  } else if (kind == "status") {
    status_ = event.at("status");
  } else if (kind == "hang") {
    hang_ = event.at("hang");
  }
}

void event_hub::publish(json event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    apply(event);
    event["seq"] = ++seq_;
    log_.emplace_back(seq_, event.dump());
    logHeld_ += log_.back().second.size();
    // The newest event stays even when it alone exceeds logBytes_, so pages that are up to date
    // still receive it.
    while (log_.size() > 1 && (log_.size() > logSize_ || logHeld_ > logBytes_)) {
      logHeld_ -= log_.front().second.size();
      log_.pop_front();
    }
  }
  changed_.notify_all();
}

// Takes no lock itself: the caller must hold mutex_, so that the state and the seq belong
// together.
json event_hub::snapshot() const {
  json s = {{"kind", "snapshot"}, {"seq", seq_},   {"panels", panels_},
            {"status", status_},  {"hang", hang_}, {"linesDropped", linesDropped_}};
  s["lines"] = json::array();
  for (const json &line : lines_)
    s["lines"].push_back(line);
  return s;
}

bool event_hub::next(std::uint64_t &seq, std::vector<std::pair<std::uint64_t, std::string>> &out,
                     std::chrono::milliseconds wait) {
  out.clear();
  std::unique_lock<std::mutex> lock(mutex_);
  // fresh_page is the largest value, so seq_ > seq could never wake a new page; it is tested by
  // itself.
  changed_.wait_for(lock, wait, [&] { return closed_ || seq == fresh_page || seq_ > seq; });
  if (closed_)
    return false;
  // Behind means that an event was dropped unseen. If the log starts at 10, a page at 9 continues
  // from the log, but a page at 8 lacks 9 and gets a snapshot.
  const bool behind = seq != fresh_page && !log_.empty() && log_.front().first > seq + 1;
  if (seq == fresh_page || behind) {
    out.emplace_back(seq_, snapshot().dump());
    seq = seq_;
    return true;
  }
  for (const auto &e : log_)
    if (e.first > seq)
      out.push_back(e);
  // After a timeout `out` is empty, seq stays where it was and the result is still true.
  if (!out.empty())
    seq = out.back().first;
  return true;
}

void event_hub::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::uint64_t event_hub::lastSeq() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seq_;
}

} // namespace vorn_host
