// Where a session's transcript goes: every message both ways, the host's remarks, the steps, the
// replies, the checks and the panels shown, in order. One implementation writes it for a person, one
// as JSON lines for tools; a tee feeds both.
#ifndef VORN_HOST_TRANSCRIPT_SINK_H
#define VORN_HOST_TRANSCRIPT_SINK_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/message_sink.h"
#include "panel/panel_model.h"

namespace vorn_host {

struct run_summary {
  int expectations = 0;
  int failed = 0;     // expectations not met
  int breaches = 0;   // ownership rules broken
  int stepErrors = 0; // steps that could not be carried out
  int badLayouts = 0; // panel layout files that could not be read (bad input)
  bool passed() const { return failed == 0 && breaches == 0 && stepErrors == 0 && badLayouts == 0; }
};

// A host link's message sink that also takes what the session does around the messages.
class transcript_sink : public message_sink {
public:
  virtual void begin(const std::string &library, const std::string &path) = 0;
  // `where` is "file:line", or empty for what the host does by itself (creation, the final deletion).
  virtual void step(const std::string &where, const std::string &text) = 0;
  virtual void expectation(const std::string &where, const std::string &text, bool met,
                           const std::string &detail) = 0;
  virtual void stepError(const std::string &where, const std::string &text) = 0;
  virtual void panelShown(const panel &p) = 0;
  // The panel in the layout file format, to paste into a file; the same record where a format has
  // only one.
  virtual void panelListed(const panel &p) { panelShown(p); }
  virtual void summary(const run_summary &s) = 0;
};

// How to read the text transcript: its marks and the host commands, in a few lines.
void writeTranscriptLegend(std::ostream &out);

// For a person: one line an entry, ">>" into the component, "<<" out of it, "!!" the host's remarks;
// panels drawn as boxes. Texts appear as UTF-8, or as Latin-1 where their bytes are not UTF-8
// (text/display_text.h); the layout step's lines keep their bytes, to be pasted into a file.
class text_transcript : public transcript_sink {
public:
  explicit text_transcript(std::ostream &out) : out_(out) {}
  void begin(const std::string &library, const std::string &path) override;
  void step(const std::string &where, const std::string &text) override;
  void entry(const message &m) override;
  void reply(const std::optional<std::string> &text) override;
  void expectation(const std::string &where, const std::string &text, bool met,
                   const std::string &detail) override;
  void stepError(const std::string &where, const std::string &text) override;
  void panelShown(const panel &p) override;
  void panelListed(const panel &p) override;
  void summary(const run_summary &s) override;

private:
  std::ostream &out_;
};

// For tools: one JSON object a line, its "kind" naming what it records.
class json_transcript : public transcript_sink {
public:
  explicit json_transcript(std::ostream &out) : out_(out) {}
  void begin(const std::string &library, const std::string &path) override;
  void step(const std::string &where, const std::string &text) override;
  void entry(const message &m) override;
  void reply(const std::optional<std::string> &text) override;
  void expectation(const std::string &where, const std::string &text, bool met,
                   const std::string &detail) override;
  void stepError(const std::string &where, const std::string &text) override;
  void panelShown(const panel &p) override;
  void summary(const run_summary &s) override;

private:
  std::ostream &out_;
};

// Passes everything on to each sink added.
class transcript_tee : public transcript_sink {
public:
  void add(transcript_sink &sink) { sinks_.push_back(&sink); }
  void begin(const std::string &library, const std::string &path) override;
  void step(const std::string &where, const std::string &text) override;
  void entry(const message &m) override;
  void reply(const std::optional<std::string> &text) override;
  void expectation(const std::string &where, const std::string &text, bool met,
                   const std::string &detail) override;
  void stepError(const std::string &where, const std::string &text) override;
  void panelShown(const panel &p) override;
  void panelListed(const panel &p) override;
  void summary(const run_summary &s) override;

private:
  std::vector<transcript_sink *> sinks_;
};

} // namespace vorn_host

#endif
