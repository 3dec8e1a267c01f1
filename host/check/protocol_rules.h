// The protocol rules the checker judges, each judged by exactly one check, and the classification of
// the host's breach records into them.
#ifndef VORN_HOST_CHECK_PROTOCOL_RULES_H
#define VORN_HOST_CHECK_PROTOCOL_RULES_H

#include <string>

namespace vorn_host {
namespace check {

enum class rule {
  answer_handed_back,      // a TG/XI answer comes back with type 5 before the next command and the call's end
  answer_handed_back_once, // ... exactly once, and only what the host gave
  answer_not_read_after,   // ... and is never read after it came back
  component_sends,         // a component sends types 0 and 5 only, commands as texts
  reply_null_when_empty,   // an empty type-3 reply is null
  reply_block,             // a type-3 reply is a block of exactly length + 1 bytes, NUL-terminated
  reply_freed,             // a reply block handed back with type 5 is freed
  as_once,                 // deletion sends AS exactly once
  as_last,                 // nothing is sent after AS
  other,                   // a breach record of a kind not known here
};

// The rule a breach record of the host link or its ledger belongs to.
rule classify(const std::string &breach);
// The rule as one short sentence, for the report.
const char *ruleText(rule r);

} // namespace check
} // namespace vorn_host

#endif
