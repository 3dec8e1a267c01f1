/*
 * Maps each protocol rule to a stable name and a sentence, and maps a name back to its rule. One
 * switch holds both strings; ruleText() and ruleName() each pick a field from it, and ruleNamed()
 * walks the table of rules and compares names, so the two directions cannot disagree. A new rule
 * needs its enumerator, a case in the switch and an entry in the table.
 */
#include "link/protocol_rules.h"

namespace vorn_host {

namespace {
// Both pointers refer to string literals, which last for the whole program, so callers may keep
// them after this struct is gone.
struct rule_words {
  const char *name;
  const char *text;
};

// The switch has no default on purpose of coverage: compilers that warn about unhandled
// enumerators can then point at a rule added without its words.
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
  case protocol_rule::reply_allocated:
    return {"reply-allocated", "a type-3 reply is a heap block the component allocated for it"};
  case protocol_rule::frees_own_blocks:
    return {"frees-own-blocks",
            "a component frees only its own live blocks, each once: never a text the host "
            "handed in, never a reply block after it was handed back"};
  case protocol_rule::host_texts_unwritten:
    return {"host-texts-unwritten",
            "a component never writes into a text or record the host handed in or answered with"};
  case protocol_rule::texts_not_read_after:
    return {"texts-not-read-after",
            "a request or event text, and an event's record, are never read after the call returns"};
  case protocol_rule::host_thread:
    return {"host-thread", "a component calls the host only on the thread the host is calling it from"};
  case protocol_rule::nesting:
    return {"nesting", "a component calls the host only from inside the host's call of it (its creation, a "
                       "message, its deletion)"};
  case protocol_rule::nothing_after_deletion:
    return {"nothing-after-deletion", "nothing is sent to the host once the component's deletion returned"};
  }
  // Reached only by a value that matches no case, such as an integer cast to the enum. "unknown"
  // belongs to no table entry, so ruleNamed() does not accept it.
  return {"unknown", "the host's ownership rules"};
}
} // namespace

// Written in the enum's order, which the header promises to tables and reports. The switch does
// not feed this list: a rule left out here still has its words, but ruleNamed() would not find it.
// The extern declaration in the header gives this const array external linkage.
const protocol_rule all_rules[] = {protocol_rule::answer_handed_back,
                                   protocol_rule::answer_handed_back_once,
                                   protocol_rule::answer_not_read_after,
                                   protocol_rule::component_sends,
                                   protocol_rule::reply_null_when_empty,
                                   protocol_rule::reply_block,
                                   protocol_rule::reply_freed,
                                   protocol_rule::null_result,
                                   protocol_rule::as_once,
                                   protocol_rule::as_last,
                                   protocol_rule::reply_allocated,
                                   protocol_rule::frees_own_blocks,
                                   protocol_rule::host_texts_unwritten,
                                   protocol_rule::texts_not_read_after,
                                   protocol_rule::host_thread,
                                   protocol_rule::nesting,
                                   protocol_rule::nothing_after_deletion};
// Computed here because the header declares the array without a bound, so sizeof works only where
// the initialiser is visible.
const int rule_count = static_cast<int>(sizeof all_rules / sizeof all_rules[0]);

const char *ruleText(protocol_rule r) { return wordsOf(r).text; }
const char *ruleName(protocol_rule r) { return wordsOf(r).name; }

// Matches the whole name, case included. On false `r` keeps its earlier value, so the caller must
// look at the result before using it.
bool ruleNamed(const std::string &name, protocol_rule &r) {
  for (protocol_rule each : all_rules)
    if (name == ruleName(each)) {
      r = each;
      return true;
    }
  return false;
}

} // namespace vorn_host
