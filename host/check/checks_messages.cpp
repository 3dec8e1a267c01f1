// What each message type is answered with, and the blocks that answer parent requests.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "check/checks.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"
#include "check/unreadable_page.h"
#include "control_record.h"
#include "link/protocol_rules.h"
#include "message_types.h"

namespace vorn_host {
namespace check {

namespace {

bool createOn(hostile_host &host, const component_library &library, const check_options &o,
              check_result &failure) {
  component_handle component = createGuarded(library, &host, o.path.c_str());
  if (component == nullptr) {
    failure = check_result::fail("no component to check: creation returned null",
                                 "the export creates and returns a component");
    return false;
  }
  host.attach(std::move(component));
  return true;
}

std::string shown(const char *text) { return text ? "\"" + std::string(text) + "\"" : std::string("null"); }

} // namespace

check_result checkMessageTypes(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  hostile_host host;
  if (!createOn(host, subj.library, o, failure))
    return failure;
  const char *const nullRule = "the component answers every message but a type-3 request with null";

  void *unreadable = unreadableAddress();
  const struct {
    int type;
    void *data;
    const char *what;
  } cases[] = {
      {0, const_cast<char *>("PS '1' 'p1.vorn_ui'"), "a command text"},
      {vorn_msg_event1, unreadable, "a value never read"},
      {vorn_msg_numbered_event, reinterpret_cast<void *>(static_cast<std::intptr_t>(5)), "the number 5"},
      {vorn_msg_numbered_event, reinterpret_cast<void *>(static_cast<std::intptr_t>(-1)), "the number -1"},
      {vorn_msg_release, nullptr, "null"},
      {vorn_msg_event6, unreadable, "a value never read"},
      {vorn_msg_event7, unreadable, "a value never read"},
      {8, unreadable, "a value never read"},
      {9, unreadable, "a value never read"},
      {-1, unreadable, "a value never read"},
      {INT_MIN, unreadable, "a value never read"},
      {INT_MAX, unreadable, "a value never read"},
  };
  for (const auto &c : cases) {
    noteActivity("delivering type " + std::to_string(c.type) + " with " + c.what);
    const std::size_t sentBefore = host.commands().size();
    if (host.raw(c.data, c.type) != nullptr)
      return check_result::fail(
          "type " + std::to_string(c.type) + " with " + c.what + " was answered non-null", nullRule);
    // Types outside 1 to 7, and type 5 with null, are ignored: nothing is done, so nothing is sent.
    const bool ignored = c.type < vorn_msg_event1 || c.type > vorn_msg_event7 || c.type == vorn_msg_release;
    const std::vector<std::string> sent = host.commands();
    if (ignored && sent.size() != sentBefore)
      return check_result::fail("type " + std::to_string(c.type) + " with " + c.what +
                                    " made the component send " + sent[sentBefore],
                                "a message type outside 1 to 7 is ignored: nothing is done");
  }

  for (const control_target &c : subj.inputs.controls) {
    const std::string id = "panel '" + c.panel + "' id '" + c.id + "'";
    noteActivity("delivering type 2 for the control " + id);
    script_message parsed(eventTextsFor(c.kind).front().c_str());
    control_record record{{nullptr, nullptr}, c.panel.c_str(), c.id.c_str(), &parsed};
    host.counts.controls.insert(c.panel + "/" + c.id);
    if (host.raw(&record, vorn_msg_control) != nullptr)
      return check_result::fail("type 2 for the control " + id + " was answered non-null", nullRule);
  }
  for (const char *request : {static_cast<const char *>(nullptr), "", "_events"}) {
    std::optional<host_text> text;
    if (request != nullptr)
      text.emplace(request);
    void *reply = host.raw(text ? text->get() : nullptr, vorn_msg_parent_request);
    if (reply != nullptr && host.raw(reply, vorn_msg_release) != nullptr)
      return check_result::fail(
          "type 5 handing back the reply to " + shown(request) + " was answered non-null", nullRule);
  }

  // Type 5 with null frees nothing.
  host.clearTranscript();
  const heap_figures before = heapNow();
  const std::size_t straysBefore = strayFrees();
  host.component()->callback(nullptr, vorn_msg_release);
  const heap_figures after = heapNow();
  if (after.blocks != before.blocks || strayFrees() != straysBefore)
    return check_result::fail("type 5 with null data changed the heap: " + describe(before) + " before, " +
                                  describe(after) + " after",
                              "type 5 with null data does nothing");
  host.destroy();
  return check_result::pass("types 0 to 9, -1, INT_MIN and INT_MAX; type 2 to " +
                                std::to_string(host.counts.controls.size()) + " of " +
                                counted(subj.inputs.controls.size(), "control", "controls"),
                            subj.inputs.summary());
}

check_result checkReplyBlocks(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  hostile_host host;
  if (!createOn(host, subj.library, o, failure))
    return failure;

  // Every learned request, each twice (a reply may depend on what came before), then random ones.
  std::vector<std::string> requests = subj.inputs.requests;
  requests.insert(requests.end(), subj.inputs.requests.begin(), subj.inputs.requests.end());
  step_source source(mixSeed(o.seed, 3, 0), subj.inputs);
  for (int tries = 0; requests.size() < 300 && tries < 3000; ++tries) {
    const step s = source.next();
    if (s.what == step::kind::request && !s.nullText)
      requests.push_back(s.text);
  }

  std::size_t blocks = 0, measured = 0;
  auto where = [&](std::size_t i) {
    return "the reply to request " + std::to_string(i + 1) + " \"" + requests[i].substr(0, 40) + "\"";
  };
  const std::string seed = "seed " + std::to_string(o.seed);
  auto stray = [&](std::size_t i, const char *when) {
    const stray_free f = lastStrayFree();
    char address[32];
    std::snprintf(address, sizeof address, "%p", f.block);
    return check_result::fail(std::string("the component freed the block at ") + address + " (" + f.what +
                                  ") " + when + " request " + std::to_string(i + 1) + " \"" +
                                  requests[i].substr(0, 40) + "\"",
                              "a component frees only its own live blocks, each once: never the host's "
                              "request text, never a reply block twice",
                              seed);
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    host.mode = answer_mode::proper;
    noteActivity("delivering request " + std::to_string(i + 1) + " \"" + requests[i].substr(0, 40) + "\"");
    ++host.counts.requests;
    char *text = static_cast<char *>(hostBlock(requests[i].size() + 1));
    std::memcpy(text, requests[i].c_str(), requests[i].size() + 1);
    const std::size_t straysBefore = strayFrees();
    void *reply = host.raw(text, vorn_msg_parent_request);
    const bool freedText = strayFrees() != straysBefore;
    freeHostBlock(text);
    if (freedText)
      return stray(i, "while answering");
    if (reply == nullptr)
      continue;
    ++blocks;
    ++host.counts.replies;
    const char *replyText = static_cast<const char *>(reply);
    std::size_t size = 0;
    if (blockSize(reply, size)) {
      ++measured;
      const void *nul = std::memchr(replyText, '\0', size);
      if (nul == nullptr)
        return check_result::fail(where(i) + " is a block of " + std::to_string(size) +
                                      " bytes without a NUL",
                                  ruleText(protocol_rule::reply_block), seed);
      const std::size_t length = static_cast<std::size_t>(static_cast<const char *>(nul) - replyText);
      if (length + 1 != size)
        return check_result::fail(where(i) + " holds " + std::to_string(length) +
                                      " bytes of text in a block of " + std::to_string(size) + " bytes",
                                  ruleText(protocol_rule::reply_block), seed);
    }
    if (replyText[0] == '\0')
      return check_result::fail(where(i) + " is an empty block",
                                ruleText(protocol_rule::reply_null_when_empty), seed);
    host.clearTranscript();
    const heap_figures before = heapNow();
    const std::size_t straysAtRelease = strayFrees();
    host.raw(reply, vorn_msg_release);
    const heap_figures after = heapNow();
    if (strayFrees() != straysAtRelease)
      return stray(i, "when handed back the reply to");
    if (after.blocks + 1 != before.blocks)
      return check_result::fail(where(i) + " was handed back; live blocks went from " +
                                    std::to_string(before.blocks) + " to " + std::to_string(after.blocks),
                                ruleText(protocol_rule::reply_freed), seed);
  }
  host.destroy();
  std::string exercised = counted(requests.size(), "request", "requests") + " (" +
                          std::to_string(subj.inputs.learnedRequests) + " learned), " +
                          counted(blocks, "reply block", "reply blocks");
  if (blocks == 0)
    return check_result::skip("no request was answered with a reply, so no reply block could be checked; "
                              "give a --session with a request the component answers",
                              exercised);
  if (measured != blocks)
    exercised += ", sizes of " + std::to_string(blocks - measured) + " not measurable here";
  return check_result::pass(exercised, subj.inputs.summary() + "; " + heapMethod());
}

} // namespace check
} // namespace vorn_host
