#include "check/sequence_play.h"

#include "check/hostile_host.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

namespace {

std::optional<fault> judgedBreach(hostile_host &host, rule_filter judged, const std::string &when) {
  std::optional<fault> found;
  for (const breach &b : host.breaches()) {
    if (judged(b.rule)) {
      found = fault{b.rule, false, when + ": " + b.text};
      break;
    }
  }
  if (!found && judged(protocol_rule::answer_not_read_after) && host.sentPoison())
    found = fault{protocol_rule::answer_not_read_after, false,
                  when + ": a command carried bytes of an answer already handed back"};
  host.ledger().clearBreaches();
  host.clearTranscript();
  return found;
}

bool sameKind(const fault &a, const fault &b) { return a.crashed == b.crashed && a.broken == b.broken; }

} // namespace

std::optional<fault> playSequence(const component_library &library, const std::string &path,
                                  const std::vector<step> &steps, rule_filter judged) {
  hostile_host host;
  vorn_client_callback *component = library.create(&host, path.c_str());
  if (component == nullptr)
    return std::nullopt; // judged by the creation check
  host.attach(component);
  host.ledger().callReturned("the creation");
  std::optional<fault> found = judgedBreach(host, judged, "creation");
  for (std::size_t i = 0; i < steps.size() && !found; ++i) {
    noteActivity("playing step " + std::to_string(i + 1));
    host.play(steps[i]);
    found = judgedBreach(host, judged, "step " + std::to_string(i + 1));
  }
  noteActivity("deleting the component");
  host.destroy();
  if (!found)
    found = judgedBreach(host, judged, "deletion");
  return found;
}

std::optional<fault> playApart(const component_library &library, const std::string &path,
                               const std::vector<step> &steps, rule_filter judged) {
  std::string output, crash;
  const bool ended = runApart(
      [&] {
        const std::optional<fault> f = playSequence(library, path, steps, judged);
        return f ? std::to_string(f->broken ? static_cast<int>(*f->broken) : -1) + ":" + f->reason
                 : std::string();
      },
      output, crash);
  if (!ended)
    return fault{std::nullopt, true, "the process playing it " + crash};
  if (output.empty())
    return std::nullopt;
  const std::size_t colon = output.find(':');
  const int rule = std::stoi(output.substr(0, colon));
  return fault{rule < 0 ? std::nullopt : std::optional<protocol_rule>(static_cast<protocol_rule>(rule)),
               false, output.substr(colon + 1)};
}

std::vector<step> shrink(std::vector<step> steps, const fault &original,
                         const std::function<std::optional<fault>(const std::vector<step> &)> &play,
                         std::size_t budget) {
  if (budget > 0 && !steps.empty()) {
    --budget;
    const std::optional<fault> f = play({});
    if (f && sameKind(*f, original))
      return {};
  }
  for (std::size_t chunk = steps.size() / 2; chunk >= 1 && budget > 0; chunk /= 2) {
    for (std::size_t at = 0; at < steps.size() && budget > 0;) {
      std::vector<step> fewer(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at));
      const std::size_t end = at + chunk < steps.size() ? at + chunk : steps.size();
      fewer.insert(fewer.end(), steps.begin() + static_cast<std::ptrdiff_t>(end), steps.end());
      --budget;
      const std::optional<fault> f = play(fewer);
      if (f && sameKind(*f, original))
        steps = std::move(fewer);
      else
        at += chunk;
    }
  }
  return steps;
}

} // namespace check
} // namespace vorn_host
