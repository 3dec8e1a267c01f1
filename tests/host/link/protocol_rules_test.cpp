// The rule each real breach the host link records names: the checker judges every rule in one check
// only, so a breach put under the wrong rule would show a fault in the wrong check.
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "link/host_link.h"
#include "link/protocol_rules.h"
#include "message_types.h"

namespace vorn_host {
namespace {

// Answers every command; TG and XI answers are owed back.
class answering_host : public host_link {
public:
  std::optional<std::string> answer(const std::string &) override { return std::string("text=1"); }
};

// Does what the test says on a numbered event or a request and on deletion; frees what it replied.
class scripted_component : public vorn_client_callback {
public:
  scripted_component(vorn_client_callback *host, std::function<void *(vorn_client_callback *)> onEvent,
                     std::function<void(vorn_client_callback *)> onDelete)
      : host_(host), onEvent_(std::move(onEvent)), onDelete_(std::move(onDelete)) {}
  ~scripted_component() override { onDelete_(host_); }
  void *callback(void *data, int type) override {
    if (type == vorn_msg_release)
      delete[] static_cast<char *>(data); // the reply blocks it returned
    return type == vorn_msg_numbered_event || type == vorn_msg_parent_request ? onEvent_(host_) : nullptr;
  }

private:
  vorn_client_callback *host_;
  std::function<void *(vorn_client_callback *)> onEvent_;
  std::function<void(vorn_client_callback *)> onDelete_;
};

void *send(vorn_client_callback *host, const char *command) {
  return host->callback(const_cast<char *>(command), vorn_msg_command);
}
void sendAs(vorn_client_callback *host) { send(host, "AS"); }

struct breach_case {
  const char *what;
  std::function<void *(vorn_client_callback *)> onEvent;
  std::function<void(vorn_client_callback *)> onDelete;
  bool request; // delivered as a parent request (its reply is read and handed back), else a numbered event
  protocol_rule expected;
};

TEST(ProtocolRules, EveryBreachTheHostRecordsHasItsRule) {
  const auto nothing = [](vorn_client_callback *) -> void * { return nullptr; };
  static char stray[] = "x";
  const breach_case cases[] = {
      {"TG answer kept", [](vorn_client_callback *h) { return send(h, "TG '1' '2' 'text'"), nullptr; },
       sendAs, false, protocol_rule::answer_handed_back},
      {"XI answer kept past the next command",
       [](vorn_client_callback *h) -> void * {
         send(h, "XI '1' 'alm_'");
         send(h, "TP 'a=1' '1' '2'");
         return nullptr;
       },
       sendAs, false, protocol_rule::answer_handed_back},
      {"TG answer handed back twice",
       [](vorn_client_callback *h) -> void * {
         void *a = send(h, "TG '1' '2' 'text'");
         h->callback(a, vorn_msg_release);
         h->callback(a, vorn_msg_release);
         return nullptr;
       },
       sendAs, false, protocol_rule::answer_handed_back_once},
      {"a text the host never gave handed back",
       [](vorn_client_callback *h) { return h->callback(stray, vorn_msg_release); }, sendAs, false,
       protocol_rule::answer_handed_back_once},
      {"null handed back", [](vorn_client_callback *h) { return h->callback(nullptr, vorn_msg_release); },
       sendAs, false, protocol_rule::answer_handed_back_once},
      {"type 7 sent to the host", [](vorn_client_callback *h) { return h->callback(nullptr, 7); }, sendAs,
       false, protocol_rule::component_sends},
      {"null command", [](vorn_client_callback *h) { return h->callback(nullptr, vorn_msg_command); }, sendAs,
       false, protocol_rule::component_sends},
      {"empty reply block", [](vorn_client_callback *) -> void * { return new char[1]{'\0'}; }, sendAs, true,
       protocol_rule::reply_null_when_empty},
      {"command after AS", nothing,
       [](vorn_client_callback *h) {
         sendAs(h);
         send(h, "ET 1");
       },
       false, protocol_rule::as_last},
      {"no AS", nothing, [](vorn_client_callback *) {}, false, protocol_rule::as_once},
  };
  for (const breach_case &c : cases) {
    answering_host host;
    host.attach(component_handle(new scripted_component(&host, c.onEvent, c.onDelete)));
    if (c.request)
      host.parentRequest("x");
    else
      host.numberedEvent(1);
    host.destroy();
    ASSERT_FALSE(host.breaches().empty()) << c.what;
    EXPECT_EQ(host.breaches().front().rule, c.expected) << c.what << ": " << host.breaches().front().text;
  }
}

TEST(ProtocolRules, EachRuleHasItsOwnNameAndSentence) {
  // all_rules lists every rule once: the enumerators run from 0 to the last one.
  ASSERT_EQ(rule_count, static_cast<int>(protocol_rule::nothing_after_deletion) + 1);
  std::set<std::string> names, texts;
  for (int i = 0; i < rule_count; ++i) {
    const protocol_rule r = all_rules[i];
    EXPECT_EQ(static_cast<int>(r), i);
    names.insert(ruleName(r));
    texts.insert(ruleText(r));
    protocol_rule back = protocol_rule::component_sends;
    EXPECT_TRUE(ruleNamed(ruleName(r), back)) << ruleName(r);
    EXPECT_EQ(back, r);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(rule_count));
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(rule_count));
  EXPECT_EQ(names.count("unknown"), 0u);
  protocol_rule none = protocol_rule::as_once;
  EXPECT_FALSE(ruleNamed("no-such-rule", none));
}

} // namespace
} // namespace vorn_host
