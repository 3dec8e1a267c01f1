/*
 * Plays steps on a component as its host, answering its commands in the way each step asks for,
 * from proper text to null, empty or oversized answers. Creation attaches the component, each step
 * sets the answer mode before it acts, and a verdict reports the first rule broken since the
 * previous verdict. Counts of what was played gather in an exercise record, which can be summed,
 * written as fields, read back and put into words.
 */
#include "check/hostile_host.h"

#include <cstring>

#include "check/check_result.h"
#include "check/guarded_component.h"
#include "check/platform/heap_probe.h"
#include "check/probe_memory.h"
#include "check/record_fields.h"
#include "check/unreadable_page.h"
#include "host_commands.h"
#include "link/command_text.h"
#include "link/ownership_ledger.h"
#include "message_types.h"

namespace vorn_host {
namespace check {

namespace {

const std::size_t megabyte = 1024 * 1024;

// The property a TG asks for.
std::string askedProperty(const std::string &command) {
  host_command c;
  std::string error;
  return parseCommand(command, c, error) ? std::string(c.property) : std::string();
}

} // namespace

void exercise::add(const exercise &e) {
  controls.insert(e.controls.begin(), e.controls.end());
  events += e.events;
  requests += e.requests;
  replies += e.replies;
  numbered += e.numbered;
  notices += e.notices;
  answers += e.answers;
  lives += e.lives;
}

std::string exercise::serialize() const {
  std::string out;
  putField(out, std::to_string(controls.size()));
  for (const std::string &c : controls)
    putField(out, c);
  for (std::size_t n : {events, requests, replies, numbered, notices, answers, lives})
    putField(out, std::to_string(n));
  return out;
}

// Names and counts are added to what this object already holds, so reading into a used record sums
// the two: 3 events and a field of "2" make 5. The counters must be read in the order serialize
// writes them, since the fields carry no names.
bool exercise::deserialize(const std::string &text, std::size_t &at) {
  std::string field;
  if (!takeField(text, at, field))
    return false;
  for (unsigned long n = std::stoul(field); n > 0; --n) {
    if (!takeField(text, at, field))
      return false;
    controls.insert(field);
  }
  for (std::size_t *n : {&events, &requests, &replies, &numbered, &notices, &answers, &lives}) {
    if (!takeField(text, at, field))
      return false;
    *n += std::stoul(field);
  }
  return true;
}

std::string exercise::describe(const input_vocabulary &inputs) const {
  std::size_t reached = 0;
  // The key is built as play builds it, panel, slash, id; a control that was played but is not
  // among the inputs is left out of the reached count.
  for (const control_target &c : inputs.controls)
    reached += controls.count(c.panel + "/" + c.id);
  return std::to_string(reached) + " of " + counted(inputs.controls.size(), "control", "controls") +
         " reached by " + counted(events, "event", "events") + ", " +
         counted(requests, "request", "requests") + " (" + counted(replies, "reply", "replies") + "), " +
         std::to_string(numbered) + " numbered, " +
         (notices != 0 ? counted(notices, "message", "messages") + " of types 1, 6 and 7, " : std::string()) +
         counted(answers, "answer", "answers") + " handed over, " + counted(lives, "life", "lives");
}

hostile_host::hostile_host() {
  counts.lives = 1;
  useMemory(guardedMemory());
  judgeLives();
}

hostile_host::~hostile_host() {
  if (component() != nullptr)
    destroy(); // while this host's answers are still there
}

bool hostile_host::create(const component_library &library, const std::string &path) {
  // The component is handed this host and may call it from inside its creation, so creating()
  // comes first. A throw from creation leaves before attach; a null component is still attached,
  // and false is returned.
  creating();
  component_handle component = createGuarded(library, this, path.c_str());
  const bool made = component != nullptr;
  attach(std::move(component));
  if (made)
    establish(fact_component_created);
  return made;
}

std::optional<std::string> hostile_host::answer(const std::string &command) {
  const vorn_command kind = vorn_command_of(command.c_str());
  const bool get = kind == vorn_cmd_text_get;
  const bool list = kind == vorn_cmd_control_list;
  switch (mode) {
  case answer_mode::null:
    return std::nullopt;
  case answer_mode::empty:
    return std::string();
  case answer_mode::no_equals:
    return list ? "alm_1" : "noequals";
  case answer_mode::megabyte: {
    std::string text = get ? askedProperty(command) + "=" : std::string();
    text.append(megabyte, 'm'); // one allocation of the megabyte, not a second for the prefix
    return text;
  }
  case answer_mode::other_property:
    return get ? "other" + askedProperty(command) + "=5" : "x,y";
  case answer_mode::proper:
    break;
  }
  // The panel host's answer; for a component that shows no panel, one of the right form, so that
  // every answer the protocol hands back is handed over even with no layout. (With panels shown, a
  // failing sequence then fails the same way when `vorn-host run` replays it.)
  std::optional<std::string> real = panel_host::answer(command);
  if (real || !panels().panels().empty())
    return real; // a component that shows panels is answered as the reference host answers it
  if (get) {
    const std::string property = askedProperty(command);
    return property == "all" ? std::string("text=a\nvalue=1") : property + "=1";
  }
  if (list)
    return std::string("alm_1,alm_2");
  return std::string(accepted_answer);
}

void *hostile_host::callback(void *data, int type) {
  void *result = host_link::callback(data, type);
  // Only an answer that was really given counts: a null result leaves both the count and the fact
  // alone.
  if (type == vorn_msg_command && result != nullptr && data != nullptr &&
      vorn_command_answer_handed_back(static_cast<const char *>(data))) {
    ++counts.answers;
    establish(fact_answer_handed_over);
  }
  return result;
}

void hostile_host::play(const step &s) {
  // The mode outlasts the step, so commands sent before the next step, those during deletion
  // included, are answered in it too.
  mode = s.answers;
  switch (s.what) {
  case step::kind::control:
    ++counts.events;
    counts.controls.insert(s.panel + "/" + s.id);
    controlEvent(s.panel, s.id, s.text);
    break;
  case step::kind::request:
    ++counts.requests;
    // A null text cannot pass through request(), which takes a std::string, so it goes straight to
    // parentRequest.
    lastReply = s.nullText ? parentRequest(nullptr) : request(s.text);
    if (lastReply) {
      ++counts.replies;
      establish(fact_request_answered);
    }
    if (!keepReplies)
      lastReply.reset(); // the host keeps no block of its own between steps
    break;
  case step::kind::numbered:
    ++counts.numbered;
    numberedEvent(s.number);
    break;
  case step::kind::notice:
    ++counts.notices;
    raw(unreadableAddress(), s.number);
    break;
  case step::kind::set: {
    std::string missing;
    // Only the first equals sign splits, so "text=a=b" sets text to "a=b"; with none, the whole
    // text names the property and its value is empty. A control that is not found leaves the step
    // without effect.
    const std::size_t equals = s.text.find('=');
    if (control *c = panels().findControl(s.panel, s.id, missing))
      c->set(s.text.substr(0, equals),
             equals == std::string::npos ? std::string() : s.text.substr(equals + 1));
    break;
  }
  }
}

std::optional<check_result> hostile_host::verdict(const std::string &when) {
  std::optional<check_result> failed;
  // The result is built before the breaches are cleared, because b refers into them. Clearing
  // happens even when nothing failed, so the next call judges only what came after this one.
  if (!breaches().empty()) {
    const breach &b = breaches().front();
    failed = check_result::fail(when + ": " + b.text, ruleText(b.rule));
  }
  ledger().clearBreaches();
  clearTranscript();
  return failed;
}

std::optional<std::string> hostile_host::request(const std::string &text) {
  std::optional<std::string> reply = parentRequest(text.c_str());
  if (reply)
    establish(fact_request_answered);
  return reply;
}

// The extra byte holds the terminating zero, and copying by size keeps zeros inside the text. The
// destructor gives the block back through freeHostBlock.
host_text::host_text(const std::string &text) : text_(static_cast<char *>(hostBlock(text.size() + 1))) {
  std::memcpy(text_, text.c_str(), text.size() + 1);
}

host_text::~host_text() { freeHostBlock(text_); }

} // namespace check
} // namespace vorn_host
