// page_transcript: the transcript as the page shows it. Each report is written by the text
// transcript, the same lines `vorn-host run` prints, into a buffer, and published as lines marked
// with what they are ("breach", "note", "fail", ...). As an observer of the panel host it publishes
// each change to a panel as the host makes it (a panel shown, a property set), so the page follows
// every one live without reading the commands again.
#ifndef VORN_HOST_SERVE_PAGE_TRANSCRIPT_H
#define VORN_HOST_SERVE_PAGE_TRANSCRIPT_H

#include <sstream>
#include <string>
#include <string_view>

#include "panel/panel_host.h"
#include "panel/panel_model.h"
#include "serve/event_hub.h"
#include "session/transcript_sink.h"

namespace vorn_host {

// A panel as the page draws it (texts in UTF-8).
nlohmann::json panelJson(const panel &p);
nlohmann::json panelsJson(const panel_model &panels);

class page_transcript : public transcript_sink, public panel_observer {
public:
  explicit page_transcript(event_hub &hub) : hub_(hub), text_(buffer_) {}
  void begin(const std::string &library, const std::string &path) override;
  void step(const std::string &where, const std::string &text) override;
  void entry(const message &m) override;
  void reply(const std::optional<std::string> &text) override;
  void expectation(const std::string &where, const std::string &text, bool met,
                   const std::string &detail) override;
  void stepError(const std::string &where, const std::string &text) override;
  void panelShown(const panel &p) override; // drawn by `show`, in the transcript
  void summary(const run_summary &s) override;

  // The panel host's changes to its panels, sent to the page as they are made.
  void panelPut(const panel &p) override;
  void propertySet(const panel &p, const control &c, const std::string &name) override;

  // A line of the host's own (faults, reloads), marked `mark`.
  void hostLine(const std::string &text, const char *mark);

private:
  void publish(const char *mark); // the buffer's lines, then empties it

  event_hub &hub_;
  std::ostringstream buffer_;
  text_transcript text_;
};

} // namespace vorn_host

#endif
