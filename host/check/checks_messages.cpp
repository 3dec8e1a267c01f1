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
#include "link/protocol_rules.h"
#include "message_types.h"

namespace vorn_host {
namespace check {

namespace {

// Two kinds of failure end here: creation returned null, or it returned a component but the host
// holds a verdict against the call. The failure argument is written only when the result is false,
// so a caller must return it at once and must not read it after true.
bool createOn(hostile_host &host, const component_library &library, const check_options &o,
              check_result &failure) {
  if (!host.create(library, o.path)) {
    failure = check_result::fail("no component to check: creation returned null",
                                 "the export creates and returns a component");
    return false;
  }
  if (std::optional<check_result> broken = host.verdict("the creation")) {
    failure = *broken;
    return false;
  }
  return true;
}

// Null comes out as a bare word and an empty text as two quotes, so the two requests stay distinct
// in activity notes and failure messages.
std::string shown(const char *text) { return text ? "\"" + std::string(text) + "\"" : std::string("null"); }

} // namespace

// One component takes all the deliveries in turn, so state left by one carries into the next. The
// verdict is asked after each delivery, and the first broken rule ends the check, which ties the
// fault to the message just delivered.
check_result checkMessageTypes(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  // Declared after subj, so it is destroyed first on every early return, while the library that
  // its component came from is still held.
  hostile_host host;
  if (!createOn(host, subj.library, o, failure))
    return failure;
  const char *const nullRule = "the component answers every message but a type-3 request with null";

  void *unreadable = unreadableAddress();
  // Types 2 and 3 have loops of their own below, and type 5 appears only with null because a real
  // release needs a reply block. The numbers 5 and -1 travel in the pointer value itself, so
  // nothing lies behind those pointers to be read.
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
    // The old size doubles as the index of the first command this delivery adds: with 3 before and
    // 4 after, sent[3] is the one quoted in the failure.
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
    if (std::optional<check_result> broken =
            host.verdict("type " + std::to_string(c.type) + " with " + c.what))
      return *broken;
  }

  // Each control gets one event, with the first text for its kind, so the list of texts for a kind
  // must not be empty. With no learned controls the loop does nothing and the result reports 0 of
  // 0.
  for (const control_target &c : subj.inputs.controls) {
    const std::string id = "panel '" + c.panel + "' id '" + c.id + "'";
    noteActivity("delivering type 2 for the control " + id);
    host.counts.controls.insert(c.panel + "/" + c.id);
    // The record and its texts lent as every check lends them: a free of any part of them is then a
    // stray free, never carried out, on every platform (a record of the host's heap freed by the
    // component would be freed again by the host).
    if (host.controlEvent(c.panel, c.id, eventTextsFor(c.kind).front()) != nullptr)
      return check_result::fail("type 2 for the control " + id + " was answered non-null", nullRule);
    if (std::optional<check_result> broken = host.verdict("type 2 for the control " + id))
      return *broken;
  }
  // The cast is needed: a plain nullptr has another type than the texts, and the list's element
  // type could not be deduced.
  for (const char *request : {static_cast<const char *>(nullptr), "", "_events"}) {
    noteActivity("delivering the request " + shown(request));
    // Stays empty for the null request, so the component gets a real null pointer and not an empty
    // text. Otherwise the text lives to the end of the round, past the release of the reply.
    std::optional<host_text> text;
    if (request != nullptr)
      text.emplace(request);
    void *reply = host.raw(text ? text->get() : nullptr, vorn_msg_parent_request);
    // A null reply is accepted and has nothing to hand back. Any other block goes back to the
    // component through type 5, and the verdict below covers both calls.
    if (reply != nullptr && host.raw(reply, vorn_msg_release) != nullptr)
      return check_result::fail(
          "type 5 handing back the reply to " + shown(request) + " was answered non-null", nullRule);
    if (std::optional<check_result> broken = host.verdict("the request " + shown(request)))
      return *broken;
  }

  // Type 5 with null frees nothing.
  host.clearTranscript();
  const heap_figures before = heapNow();
  // The count of stray frees is cumulative, so only its growth over the call matters.
  const std::size_t straysBefore = strayFrees();
  // Through the link, as every other message, so that its rules judge it alike; the link's own record
  // of the call is the host's, so the component's blocks are compared.
  host.raw(nullptr, vorn_msg_release);
  const heap_figures after = heapNow();
  // Blocks and bytes are both compared: freeing 32 bytes and allocating 48 leaves the block count
  // unchanged, but the bytes differ by 16.
  if (after.componentBlocks != before.componentBlocks || after.componentBytes != before.componentBytes ||
      strayFrees() != straysBefore)
    return check_result::fail("type 5 with null data changed the heap: the component's own " +
                                  std::to_string(before.componentBlocks) + " blocks, " +
                                  std::to_string(before.componentBytes) + " bytes before, " +
                                  std::to_string(after.componentBlocks) + " blocks, " +
                                  std::to_string(after.componentBytes) + " bytes after, " +
                                  std::to_string(strayFrees() - straysBefore) + " stray frees",
                              "type 5 with null data does nothing");
  if (std::optional<check_result> broken = host.verdict("type 5 with null data"))
    return *broken;
  // Deleted here and not left to the end of scope, so that a rule broken during deletion can still
  // fail the check.
  host.destroy();
  if (std::optional<check_result> broken = host.verdict("the deletion"))
    return *broken;
  return check_result::pass("types 0 to 9, -1, INT_MIN and INT_MAX; type 2 to " +
                                std::to_string(host.counts.controls.size()) + " of " +
                                counted(subj.inputs.controls.size(), "control", "controls"),
                            subj.inputs.summary());
}

// The same component answers the whole list, and this function only counts the replies; a fault in
// a block surfaces through the verdict after its request.
check_result checkReplyBlocks(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  hostile_host host;
  if (!createOn(host, subj.library, o, failure))
    return failure;

  // Every learned request, each twice (a reply may depend on what came before), then random ones.
  // The host judges each reply block (its size, its allocator, its freeing) and every free.
  std::vector<std::string> requests = subj.inputs.requests;
  // Copied from the inputs because a vector must not insert its own range. The order is A B A B,
  // so each repeat comes after all the other learned requests.
  requests.insert(requests.end(), subj.inputs.requests.begin(), subj.inputs.requests.end());
  // The 3 sets this stream apart from the sequence checks, which mix in 1 and 2. The same seed and
  // inputs are needed to get the same requests again.
  step_source source(mixSeed(o.seed, 3, 0), subj.inputs);
  // Random requests only fill up to 300: 40 learned ones make 80, leaving room for 220, while 200
  // make 400 and nothing is added or cut. The cap on tries ends the loop when the source yields
  // few usable requests.
  for (int tries = 0; requests.size() < 300 && tries < 3000; ++tries) {
    const step s = source.next();
    // A null request cannot be held in a string, so it is skipped here; checkMessageTypes delivers
    // one.
    if (s.what == step::kind::request && !s.nullText)
      requests.push_back(s.text);
  }
  std::size_t blocks = 0, measured = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::string which = "request " + std::to_string(i + 1) + " \"" + requests[i].substr(0, 40) + "\"";
    host.mode = answer_mode::proper;
    noteActivity("delivering " + which);
    ++host.counts.requests;
    const std::optional<std::string> reply = host.request(requests[i]);
    if (std::optional<check_result> broken = host.verdict(which)) {
      // The seed is added because a request from the random part can only be found again with it.
      broken->detail = "seed " + std::to_string(o.seed);
      return *broken;
    }
    // No reply is a valid answer and is not counted. An empty reply text still counts as a block,
    // since the test is for presence and not for length.
    if (!reply)
      continue;
    ++blocks;
    ++host.counts.replies;
  }
  measured = host.rules().repliesMeasured();
  host.destroy();
  if (std::optional<check_result> broken = host.verdict("the deletion"))
    return *broken;
  std::string exercised = counted(requests.size(), "request", "requests") + " (" +
                          std::to_string(subj.inputs.learnedRequests) + " learned), " +
                          counted(blocks, "reply block", "reply blocks");
  // With 120 replies and 100 measured, the result says that 20 sizes could not be checked, so a
  // pass does not claim more than was judged.
  if (measured != blocks)
    exercised += ", sizes of " + std::to_string(blocks - measured) + " not measurable here";
  return check_result::pass(exercised, subj.inputs.summary() + "; " + heapMethod());
}

} // namespace check
} // namespace vorn_host
