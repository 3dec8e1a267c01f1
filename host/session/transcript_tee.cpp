/*
 * Forwards each record to the added sinks in the order they were added, so that their outputs tell
 * of the same run. The sinks are held by pointer and not owned: they must outlive their use here,
 * and with none added a record goes nowhere.
 */
#include "session/transcript_sink.h"

namespace vorn_host {

void transcript_tee::begin(const std::string &library, const std::string &path) {
  for (transcript_sink *s : sinks_)
    s->begin(library, path);
}
void transcript_tee::step(const std::string &where, const std::string &text) {
  for (transcript_sink *s : sinks_)
    s->step(where, text);
}
void transcript_tee::entry(const message &m) {
  for (transcript_sink *s : sinks_)
    s->entry(m);
}
void transcript_tee::reply(const std::optional<std::string> &text) {
  for (transcript_sink *s : sinks_)
    s->reply(text);
}
void transcript_tee::expectation(const std::string &where, const std::string &text, bool met,
                                 const std::string &detail) {
  for (transcript_sink *s : sinks_)
    s->expectation(where, text, met, detail);
}
void transcript_tee::stepError(const std::string &where, const std::string &text) {
  for (transcript_sink *s : sinks_)
    s->stepError(where, text);
}
void transcript_tee::panelShown(const panel &p) {
  for (transcript_sink *s : sinks_)
    s->panelShown(p);
}
// Forwarded as a listing: the inherited default would call panelShown, and the text sink would
// draw the panel instead.
void transcript_tee::panelListed(const panel &p) {
  for (transcript_sink *s : sinks_)
    s->panelListed(p);
}
void transcript_tee::summary(const run_summary &s) {
  for (transcript_sink *sink : sinks_)
    sink->summary(s);
}

} // namespace vorn_host
