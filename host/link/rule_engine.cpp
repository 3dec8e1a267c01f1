/*
 * Follows a component through creation, calls and deletion, and turns what it sees into breaches
 * in the ledger. The host brackets its calls with entering() and left(); texts and records are
 * lent before entering() and go back in left(), while answers stay out until handed back. admit()
 * screens calls coming the other way. Breaches from other threads wait in a locked list, which
 * collect() moves to the ledger together with new stray frees. The call stack, the phase and the
 * lent list have no lock and belong to the calling thread.
 */
#include "link/rule_engine.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "host_commands.h"
#include "message_types.h"

namespace vorn_host {

namespace {

// The id is hashed to a plain number so that it fits the atomic that admit() reads from other
// threads.
std::size_t thisThread() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

// A copy of the bytes as lent: a write into the lent text no longer matches it.
std::string bytesOf(const void *p, std::size_t n) { return std::string(static_cast<const char *>(p), n); }

std::string address(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

std::string commandOf(const void *data, int type) {
  if (type == vorn_msg_release)
    return "a hand-back (type 5)";
  if (type != vorn_msg_command || data == nullptr)
    return "message type " + std::to_string(type);
  std::string text(static_cast<const char *>(data));
  // Keeps breach texts short: a command of 75 characters is shown as its first 60 plus three dots.
  if (text.size() > 60)
    text = text.substr(0, 60) + "...";
  return text;
}

// A run of poisoned bytes is what a read of a handed-back answer puts in a command. Texts are 8-bit,
// so a short run may be the component's own (0xDD is a Latin-1 letter): only a long one is judged.
const std::size_t poison_run = 8;
// Seven poison bytes in a row pass; eight or more anywhere in the text count as a read of a
// returned answer.
bool carriesPoison(const std::string &text) {
  static const std::string run(poison_run, static_cast<char>(ownership_ledger::poison));
  return text.find(run) != std::string::npos;
}

} // namespace

rule_engine::rule_engine(ownership_ledger &ledger)
    : ledger_(ledger), memory_(&processMemory()), callingThread_(thisThread()) {
  // The current count is the baseline, so frees noticed before this engine existed are not blamed
  // on its component.
  straysSeen_ = memory_->strayFrees();
}

// Returns what is still lent without checking it for writes, so the destructor adds no breach and
// does not read the ledger's texts.
rule_engine::~rule_engine() {
  for (lent &l : lent_)
    memory_->takeBack(l.storage, l.bytes, l.rule);
}

// Lent storage goes back through whatever memory is set at that time, so switch only while nothing
// is lent.
void rule_engine::use(host_memory &memory) {
  memory_ = &memory;
  straysSeen_ = memory.strayFrees();
}

void rule_engine::creating() {
  phase_ = phase::creating;
  callingThread_ = thisThread();
  // Drops a kept answer left from an earlier component, whose text may no longer exist.
  keptAt_ = nullptr;
  memory_->componentRuns(true);
}

void rule_engine::created() {
  memory_->componentRuns(false);
  phase_ = phase::alive;
  collect("while the component was created");
}

void rule_engine::deleting() {
  phase_ = phase::deleting;
  callingThread_ = thisThread();
  memory_->componentRuns(true);
}

void rule_engine::deleted(const std::string &when) {
  memory_->componentRuns(false);
  phase_ = phase::deleted;
  judgeCommand(std::string()); // the kept answer, last seen
  keptAt_ = nullptr;
  collect(when);
}

void rule_engine::entering(const std::string &call) {
  // Only the outermost call sets the thread; nested calls leave it as it is.
  if (calls_.empty())
    callingThread_ = thisThread();
  calls_.push_back(call);
  memory_->componentRuns(true);
}

void rule_engine::left() {
  // Copied, not referenced, because pop_back() destroys the string that the breaches below still
  // name.
  const std::string call = calls_.back();
  calls_.pop_back();
  memory_->componentRuns(!calls_.empty());
  // What was lent for this call goes back now; answers stay out until handed back.
  for (std::size_t i = lent_.size(); i-- > 0;)
    if (lent_[i].depth > depth()) {
      takeBack(lent_[i], "when " + call + " returned");
      lent_.erase(lent_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  collect("during " + call);
}

bool rule_engine::admit(const void *data, int type) {
  const std::size_t caller = callingThread_;
  // Comes first because the phase and call stack below are unlocked; a foreign thread must not
  // touch them or the ledger.
  if (thisThread() != caller) {
    noteForeign("sent " + commandOf(data, type) +
                " from a thread of its own; the host takes calls only on the thread that calls the component "
                "(the call was refused)");
    return false;
  }
  if (!judgeLives_)
    return true;
  if (phase_ == phase::deleted) {
    ledger_.breach(protocol_rule::nothing_after_deletion,
                   "sent " + commandOf(data, type) + " after its deletion returned (the call was refused)");
    return false;
  }
  // Unlike the cases above, this breach is recorded but the call is still carried out. Creation
  // and deletion are exempt, since the component may send then with no call on the stack.
  if (phase_ == phase::alive && calls_.empty())
    ledger_.breach(protocol_rule::nesting, "sent " + commandOf(data, type) +
                                               " while the host was not calling it (outside any message)");
  return true;
}

void rule_engine::answering() { memory_->componentRuns(false); }

// Constructor and destructor code can run with an empty call stack, so the phase also decides
// whether control returns to the component.
void rule_engine::answered() { memory_->componentRuns(!calls_.empty() || phase_ != phase::alive); }

// Lend before entering(): at depth 0 the copy is marked 1, and left() returns it once the depth is
// back to 0. `text` must have its NUL at `length`.
char *rule_engine::lendText(const char *text, std::size_t length, const std::string &what) {
  char *copy = static_cast<char *>(memory_->lend(length + 1));
  std::memcpy(copy, text, length + 1);
  lent_.push_back({copy, length + 1, bytesOf(copy, length + 1), what, depth() + 1,
                   protocol_rule::texts_not_read_after, nullptr});
  return copy;
}

void *rule_engine::lendRecord(std::size_t bytes, const std::string &what) {
  void *storage = memory_->lend(bytes);
  std::memset(storage, 0, bytes);
  // The empty original switches off the write check, so the host can fill the record until
  // watchLent() stores its bytes.
  lent_.push_back(
      {storage, bytes, std::string(), what, depth() + 1, protocol_rule::texts_not_read_after, nullptr});
  return storage;
}

void rule_engine::watchLent(void *storage) {
  for (lent &l : lent_)
    if (l.storage == storage)
      l.original = bytesOf(l.storage, l.bytes);
}

// Depth -1 keeps left() from collecting the answer. The ledger's own text serves as the reference
// for writes, so no second copy is stored.
char *rule_engine::lendAnswer(char *ledgerText, const std::string &command) {
  const std::size_t bytes = std::strlen(ledgerText) + 1;
  char *copy = static_cast<char *>(memory_->lend(bytes));
  std::memcpy(copy, ledgerText, bytes);
  lent_.push_back({copy, bytes, std::string(), "the answer to " + command, -1,
                   protocol_rule::answer_not_read_after, ledgerText});
  return copy;
}

// Must run before the ledger's handBack(), which frees the text that check() compares with. An
// unmatched pointer is passed through for the ledger to report.
void *rule_engine::answerReturned(void *data) {
  for (auto it = lent_.begin(); it != lent_.end(); ++it)
    if (it->depth < 0 && it->storage == data) {
      void *ledgerText = it->ledgerText;
      takeBack(*it, "when it was handed back");
      lent_.erase(it);
      return ledgerText;
    }
  return data;
}

void rule_engine::takeBackAnswers() {
  for (std::size_t i = lent_.size(); i-- > 0;)
    if (lent_[i].depth < 0) {
      takeBack(lent_[i], "when the host took it back");
      lent_.erase(lent_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void rule_engine::check(const lent &l, const std::string &when) {
  // An answer is compared with the ledger's text, others with their saved bytes; a record never
  // marked as filled has neither and is skipped.
  const char *asLent = l.ledgerText != nullptr        ? static_cast<const char *>(l.ledgerText)
                       : l.original.size() == l.bytes ? l.original.data()
                                                      : nullptr;
  if (asLent != nullptr && std::memcmp(l.storage, asLent, l.bytes) != 0)
    ledger_.breach(protocol_rule::host_texts_unwritten,
                   "wrote into " + l.what + ", which the host owns (seen " + when + ")");
}

void rule_engine::takeBack(lent &l, const std::string &when) {
  // Has to precede the return, which may poison or free the bytes being compared.
  check(l, when);
  memory_->takeBack(l.storage, l.bytes, l.rule);
}

void rule_engine::watchKept(const std::string &text, const std::string &command) {
  keptText_ = text;
  // Points into the caller's string, which must stay alive and unmodified until judgeCommand()
  // compares it with the copy.
  keptAt_ = text.c_str();
  keptCommand_ = command;
}

void rule_engine::judgeCommand(const std::string &command) {
  // The extra byte covers the NUL, so an overwritten terminator is noticed too.
  if (keptAt_ != nullptr && std::memcmp(keptAt_, keptText_.c_str(), keptText_.size() + 1) != 0)
    ledger_.breach(protocol_rule::host_texts_unwritten,
                   "wrote into the answer to " + keptCommand_ + ", which the host owns");
  keptAt_ = nullptr;
  if (carriesPoison(command))
    ledger_.breach(protocol_rule::answer_not_read_after,
                   "sent a command carrying bytes of an answer already handed back: " +
                       command.substr(0, 60));
}

std::uint64_t rule_engine::judgeReply(const void *block, const char *request, bool &handBack) {
  handBack = false;
  const std::string which = std::string("the reply to ") +
                            (request ? "\"" + std::string(request).substr(0, 40) + "\"" : "a null request");
  for (const lent &l : lent_)
    if (l.storage == block) {
      ledger_.breach(protocol_rule::reply_allocated,
                     which + " is " + l.what + " itself, which the host owns");
      return 0;
    }
  std::size_t size = 0;
  const std::uint64_t stamp = memory_->blockStamp(block, size);
  // With a memory that does not know every block, an unknown block is no evidence: it is handed
  // back unmeasured. Otherwise it is a breach and stays where it is.
  if (stamp == 0) {
    handBack = !memory_->knowsEveryBlock();
    if (!handBack)
      ledger_.breach(protocol_rule::reply_allocated,
                     which + " at " + address(block) +
                         " is no live heap block of the component (static storage, a text the host lent, or "
                         "a block freed already), so it is not handed back");
    return 0;
  }
  handBack = true;
  ++repliesMeasured_;
  // The first NUL must be the block's last byte: "abc" in 4 bytes gives 3 + 1 = 4 and passes, but
  // in 16 bytes it is a breach, as is a NUL inside the text.
  const void *nul = std::memchr(block, '\0', size);
  if (nul == nullptr)
    ledger_.breach(protocol_rule::reply_block,
                   which + " is a block of " + std::to_string(size) + " bytes without a NUL");
  else if (static_cast<std::size_t>(static_cast<const char *>(nul) - static_cast<const char *>(block)) + 1 !=
           size)
    ledger_.breach(protocol_rule::reply_block,
                   which + " holds " +
                       std::to_string(static_cast<const char *>(nul) - static_cast<const char *>(block)) +
                       " bytes of text in a block of " + std::to_string(size) + " bytes");
  return stamp;
}

void rule_engine::judgeReleased(const void *block, std::uint64_t stamp, const char *request) {
  std::size_t size = 0;
  // The stamp is compared, not just the address, because a freed block's address may already be in
  // use again under another number.
  if (stamp != 0 && memory_->blockStamp(block, size) == stamp)
    ledger_.breach(protocol_rule::reply_freed,
                   std::string("the reply to ") +
                       (request ? "\"" + std::string(request).substr(0, 40) + "\"" : "a null request") +
                       " was handed back and is still a live block");
}

std::string rule_engine::now() const {
  switch (phase_) {
  case phase::creating:
    return "while the component was created";
  case phase::deleting:
    return "during the deletion";
  case phase::deleted:
    return "after the deletion";
  case phase::alive:
    break;
  }
  return calls_.empty() ? "between calls" : "during " + calls_.back();
}

void rule_engine::noteForeign(const std::string &text) {
  std::lock_guard<std::mutex> hold(foreignLock_);
  foreign_.push_back(text);
  foreignSeen_ = true;
}

void rule_engine::collect(const std::string &when) {
  // The flag is cleared before the list is read, so a note added later raises it again for the
  // next collect().
  if (foreignSeen_.exchange(false)) {
    std::lock_guard<std::mutex> hold(foreignLock_);
    for (const std::string &text : foreign_)
      ledger_.breach(protocol_rule::host_thread, text);
    foreign_.clear();
  }
  const std::size_t strays = memory_->strayFrees();
  // Many frees make one breach: from 2 seen to 5 now, it names the last and adds "(3 such frees)".
  if (strays != straysSeen_) {
    ledger_.breach(protocol_rule::frees_own_blocks,
                   "freed " + memory_->lastStrayFree() + " " + when +
                       (strays - straysSeen_ > 1
                            ? " (" + std::to_string(strays - straysSeen_) + " such frees)"
                            : std::string()));
    straysSeen_ = strays;
  }
}

} // namespace vorn_host
