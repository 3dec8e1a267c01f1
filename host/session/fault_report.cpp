#include "session/fault_report.h"

#include <memory>
#include <sstream>

#include "session/transcript_sink.h"

namespace vorn_host {

namespace {
// Stands for the fault's description while the reports are formatted; the transcripts write it as
// it is (no byte of it is escaped in text or JSON).
const char marker[] = "{{vorn-fault}}";

// Splits `formatted` at the last marker of its first `head` bytes.
fault_output split(int fd, const std::string &formatted, std::size_t head) {
  const std::size_t at = formatted.rfind(marker, head);
  if (at == std::string::npos)
    return {fd, formatted, ""};
  return {fd, formatted.substr(0, at), formatted.substr(at + sizeof marker - 1)};
}
} // namespace

void fault_report::entering(const std::string &where, const std::string &place, const run_summary &soFar) {
  run_summary after = soFar;
  ++after.stepErrors;
  // The transcript names the step by its line; what the host does by itself is named in words.
  const std::string transcriptText = where.empty() ? std::string(marker) + " " + place : marker;
  std::vector<fault_output> reports;
  for (const output &o : outputs_) {
    o.stream->flush();
    std::ostringstream text;
    if (o.kind == format::errors) {
      text << "vorn-host: " << marker << " " << place << '\n';
      reports.push_back(split(o.fd, text.str(), std::string::npos));
      continue;
    }
    std::unique_ptr<transcript_sink> sink;
    if (o.kind == format::text)
      sink = std::make_unique<text_transcript>(text);
    else
      sink = std::make_unique<json_transcript>(text);
    sink->stepError(where, transcriptText);
    const std::size_t head = text.str().size();
    sink->summary(after);
    reports.push_back(split(o.fd, text.str(), head));
  }
  guard_.arm(std::move(reports), renames_ ? renames_() : std::vector<fault_rename>());
}

} // namespace vorn_host
