/*
 * Sorts free-text breach records into rules by the phrases they contain, and words each rule as a
 * sentence for the report. Neither function keeps state, and both have a fallback for what they do
 * not recognise.
 */
#include "check/protocol_rules.h"

namespace vorn_host {
namespace check {

namespace {
bool has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }
} // namespace

rule classify(const std::string &breach) {
  // Ordered: the AS texts name other commands too.
  if (has(breach, "after AS"))
    return rule::as_last;
  if (has(breach, "deletion sent AS"))
    return rule::as_once;
  // Tested before the next phrase: a record with "was not handed back after" also contains "handed
  // back a", so in the other order it would land under answer_handed_back_once.
  if (has(breach, "was not handed back"))
    return rule::answer_handed_back;
  if (has(breach, "handed back a"))
    return rule::answer_handed_back_once;
  if (has(breach, "empty block"))
    return rule::reply_null_when_empty;
  if (has(breach, "sent message type") || has(breach, "null command"))
    return rule::component_sends;
  return rule::other;
}

// Without a default label, a compiler that warns about unhandled enumerators can point out a newly
// added rule. The results are string literals, so callers may keep the pointer.
const char *ruleText(rule r) {
  switch (r) {
  case rule::answer_handed_back:
    return "a TG or XI answer is handed back with type 5 before the next command and before the call returns";
  case rule::answer_handed_back_once:
    return "each TG or XI answer is handed back exactly once, and nothing else is handed back";
  case rule::answer_not_read_after:
    return "a TG or XI answer is never read after it was handed back";
  case rule::component_sends:
    return "a component sends only type 0 with a command text and type 5 with an answer";
  case rule::reply_null_when_empty:
    return "an empty type-3 reply is returned as null, never as an empty block";
  case rule::reply_block:
    return "a type-3 reply is a block of exactly length + 1 bytes ending in its one NUL";
  case rule::reply_freed:
    return "a reply block handed back with type 5 is freed by the component";
  case rule::as_once:
    return "deletion sends AS exactly once";
  case rule::as_last:
    return "AS is the last message a component sends";
  case rule::other:
    break;
  }
  return "the host's ownership rules";
}

} // namespace check
} // namespace vorn_host
