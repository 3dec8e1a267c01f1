// The protocol's rules as the host side enforces them. Every breach the host link or its ledger
// records names one of these; the checker, the session runner and the JSON trace read the rule,
// never the breach's text.
#ifndef VORN_HOST_LINK_PROTOCOL_RULES_H
#define VORN_HOST_LINK_PROTOCOL_RULES_H

#include <string>

namespace vorn_host {

enum class protocol_rule {
  answer_handed_back,      // a TG/XI answer comes back with type 5 before the next command and the call's end
  answer_handed_back_once, // ... exactly once, and only what the host gave
  answer_not_read_after,   // ... and is never read after it came back
  component_sends,         // a component sends types 0 and 5 only, commands as texts
  reply_null_when_empty,   // an empty type-3 reply is null
  reply_block,             // a type-3 reply is a block of exactly length + 1 bytes, NUL-terminated
  reply_freed,             // a reply block handed back with type 5 is freed
  null_result,             // every message but a parent request is answered with null
  as_once,                 // deletion sends AS exactly once
  as_last,                 // nothing is sent after AS
  reply_allocated,         // a type-3 reply is a heap block the component allocated for it
  frees_own_blocks,        // a component frees only its own live blocks, each once
  host_texts_unwritten,    // texts and records the host hands in or answers with are never written
  texts_not_read_after,    // request and event texts and records are never read after the call returns
  host_thread,             // the host is called only on the thread that is calling the component
  nesting,                 // the host is called only from inside its own call of the component
  nothing_after_deletion,  // nothing is sent once the deletion has returned
};

// Every rule, in the order above (for tables and reports).
extern const protocol_rule all_rules[];
extern const int rule_count;

// A broken rule, with what happened in words.
struct breach {
  protocol_rule rule;
  std::string text;
};

// The rule as one short sentence, for reports.
const char *ruleText(protocol_rule r);
// The rule as a stable lower-case name with dashes ("answer-handed-back"), for machine-read output.
const char *ruleName(protocol_rule r);
// The rule whose ruleName is `name`; false when none is.
bool ruleNamed(const std::string &name, protocol_rule &r);

} // namespace vorn_host

#endif
