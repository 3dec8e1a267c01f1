// page_transcript: the transcript as the page shows it. Each report is written by the text
// transcript, the same lines `vorn-host run` prints, into a buffer, and published as lines marked
// with what they are ("breach", "note", "fail", ...). Commands that change a panel (PS, TP) publish
// the change as they are answered, so the page follows every one live.
#ifndef VORN_HOST_SERVE_PAGE_TRANSCRIPT_H
#define VORN_HOST_SERVE_PAGE_TRANSCRIPT_H

#include <sstream>
#include <string>
#include <string_view>

#include "panel/panel_model.h"
#include "serve/event_hub.h"
#include "session/transcript_sink.h"

namespace vorn_host {

// A panel as the page draws it (texts in UTF-8).
nlohmann::json panelJson(const panel &p);
nlohmann::json panelsJson(const panel_model &panels);

class page_transcript : public transcript_sink {
public:
  explicit page_transcript(event_hub &hub) : hub_(hub), text_(buffer_) {}
  // The panels the component's commands act on (those of the host it is created with).
  void watch(const panel_model *panels) { panels_ = panels; }

  void begin(const std::string &library, const std::string &path) override;
  void step(const std::string &where, const std::string &text) override;
  void entry(const message &m) override;
  void reply(const std::optional<std::string> &text) override;
  void expectation(const std::string &where, const std::string &text, bool met,
                   const std::string &detail) override;
  void stepError(const std::string &where, const std::string &text) override;
  void panelShown(const panel &p) override;
  void summary(const run_summary &s) override;

  // A line of the host's own (faults, reloads), marked `mark`.
  void hostLine(const std::string &text, const char *mark);
  // Tells the page that property `name` of control `controlId` on panel `panelId` changed (by a
  // command, or set by the host as a user would); nothing when there is no such property.
  void propertyChanged(std::string_view panelId, std::string_view controlId, std::string_view name);

private:
  void publish(const char *mark); // the buffer's lines, then empties it
  void panelChanged(const message &m);

  event_hub &hub_;
  std::ostringstream buffer_;
  text_transcript text_;
  const panel_model *panels_ = nullptr;
};

} // namespace vorn_host

#endif
