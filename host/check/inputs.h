// What the checker sends a component, learned from the component itself: the controls of every panel
// it shows at any time (read with the host's layout reader), the requests its "_commands" and
// "_events" replies name with their hints turned into values, the values it sends, replies, stores
// and compares against, the steps of the author's sessions, and the sequences exploration kept for
// reaching new code; the example components' ids only when it shows no panel.
#ifndef VORN_HOST_CHECK_INPUTS_H
#define VORN_HOST_CHECK_INPUTS_H

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "check/check_options.h"
#include "check/coverage.h"
#include "check/random_steps.h"
#include "link/component_library.h"
#include "link/host_link.h"
#include "panel/panel_model.h"

namespace vorn_host {
namespace check {

struct control_target {
  std::string panel, id, kind;         // kind: the layout's "kind" property, empty when none
  std::vector<std::string> properties; // the names of the others, which a user may set
};

struct input_vocabulary {
  std::vector<control_target> controls;
  bool fallback = false;             // no panel was shown: the example components' ids
  std::size_t panels = 0;            // panels read
  std::vector<std::string> names;    // request names from "_commands" and "_events"
  std::vector<std::string> slots;    // of them, those whose hint takes any value ("[index]", "*")
  std::vector<std::string> requests; // request texts: the learned ones first
  std::size_t learnedRequests = 0;   // how many of `requests` come from the names
  std::vector<int> numbers;          // numbered events, and the numbers among `values`
  std::vector<std::string> values;   // texts sent as values: hints' choices, numbers, texts seen
  std::vector<int> constants;        // numbers its code compares against, with their neighbours: first
  std::vector<step> sessionSteps;    // from --session files, in order
  // Sequences that reached new code (or, uninstrumented, new behaviour) while exploring; the
  // random checks play them and grow from them.
  std::vector<std::vector<step>> corpus;
  bool firstEndedExploring = false; // the corpus's first sequence ended exploration's process
  coverage_summary coverage;        // what exploration reached of the component's own code
  std::string notes;                // what could not be learned, for the report

  // "3 controls on 2 panels, 7 request names, 40 values, 12 session steps, 9 sequences kept".
  std::string summary() const;
  std::string serialize() const;
  bool deserialize(const std::string &text, std::size_t &at);

  // Adds a value not there yet; true when added.
  bool addValue(const std::string &value);
  bool addNumber(int n);

  // Exploration's own, not serialized: every number learned since it last took them (each with its
  // neighbours, new or not, once), in the order told, which it puts in every slot that takes a
  // number; and the numbers its play sent, which are not told back when the component echoes them.
  std::vector<int> told;
  std::unordered_set<int> sent;
  void tell(int n);

private:
  std::unordered_set<std::string> valueIndex_; // `values`, for finding one fast
  std::unordered_set<int> numberIndex_;        // `numbers`
};

// The texts sent to a control of `kind`: the kind's own first, then the protocol's odd ones.
const std::vector<std::string> &eventTextsFor(const std::string &kind);
// Whether events of `kind` are presses (no value).
bool pressKind(const std::string &kind);
// Adds the controls of every panel shown that are not known yet; true when one was added.
bool learnPanels(const panel_model &panels, input_vocabulary &inputs);
// Learns from what the component did: the values and numbers in the commands it sent (TP values,
// ET numbers) and the properties its panels hold. True when something new was learned.
bool learnFromTranscript(const std::vector<message> &transcript, input_vocabulary &inputs);
bool learnFromProperties(const panel_model &panels, input_vocabulary &inputs);
// Learns a reply's items ("name=value" lines): their numbers and values.
bool learnFromReply(const std::string &reply, input_vocabulary &inputs);
// A number or a text the component compared against: it, and its neighbours, become values.
bool learnNumber(long long n, input_vocabulary &inputs, bool neighbours = true);
bool learnText(const std::string &text, input_vocabulary &inputs);
// The request names and hints of a "_commands" or "_events" reply: one "name=hint" item a line, each
// hint turned into values (`[a|b|c]` its choices, `[index]` and other placeholders numbers and texts).
void learnRequests(const std::string &reply, input_vocabulary &inputs);

// The inputs a component gives at creation and to its "_commands" and "_events" requests, with the
// sessions' steps and the fixed requests and numbers: what exploration starts from. False with the
// reason when no component could be created, or a session cannot be read.
bool learnInputs(const component_library &library, const check_options &o, input_vocabulary &inputs,
                 std::string &error);

} // namespace check
} // namespace vorn_host

#endif
