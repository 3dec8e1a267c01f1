#include "link/protocol_rules.h"

namespace vorn_host {

namespace {
struct rule_words {
  const char *name;
  const char *text;
};

rule_words wordsOf(protocol_rule r) {
  switch (r) {
  case protocol_rule::answer_handed_back:
    return {
        "answer-handed-back",
        "a TG or XI answer is handed back with type 5 before the next command and before the call returns"};
  case protocol_rule::answer_handed_back_once:
    return {"answer-handed-back-once",
            "each TG or XI answer is handed back exactly once, and nothing else is handed back"};
  case protocol_rule::answer_not_read_after:
    return {"answer-not-read-after", "a TG or XI answer is never read after it was handed back"};
  case protocol_rule::component_sends:
    return {"component-sends", "a component sends only type 0 with a command text and type 5 with an answer"};
  case protocol_rule::reply_null_when_empty:
    return {"reply-null-when-empty", "an empty type-3 reply is returned as null, never as an empty block"};
  case protocol_rule::reply_block:
    return {"reply-block", "a type-3 reply is a block of exactly length + 1 bytes ending in its one NUL"};
  case protocol_rule::reply_freed:
    return {"reply-freed", "a reply block handed back with type 5 is freed by the component"};
  case protocol_rule::null_result:
    return {"null-result", "every message but a parent request is answered with null"};
  case protocol_rule::as_once:
    return {"as-once", "deletion sends AS exactly once"};
  case protocol_rule::as_last:
    return {"as-last", "AS is the last message a component sends"};
  }
  return {"unknown", "the host's ownership rules"};
}
} // namespace

const char *ruleText(protocol_rule r) { return wordsOf(r).text; }
const char *ruleName(protocol_rule r) { return wordsOf(r).name; }

} // namespace vorn_host
