// The rule engine through a host link: each fault of a class the engine judges, in a shape of its
// own, is a breach of its rule; a component keeping every rule, with legal habits, breaks none. The
// heap is a fake one here: blocks the test's component allocates and frees through it.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "control_record.h"
#include "link/host_link.h"
#include "link/host_memory.h"
#include "message_types.h"

namespace vorn_host {
namespace {

// A heap the component allocates from and frees into: every block's size is known, a free of anything
// else (a lent text, a block freed already) is a stray free, never carried out.
class fake_heap : public host_memory {
public:
  ~fake_heap() override {
    for (auto &b : blocks_)
      delete[] b.first;
  }
  char *allocate(std::size_t n) {
    char *p = new char[n]();
    blocks_[p] = {n, ++stamps_};
    return p;
  }
  void release(void *p) {
    auto it = blocks_.find(static_cast<char *>(p));
    if (it == blocks_.end()) {
      ++strays_;
      return;
    }
    delete[] it->first;
    blocks_.erase(it);
  }
  std::uint64_t blockStamp(const void *block, std::size_t &size) const override {
    auto it = blocks_.find(static_cast<char *>(const_cast<void *>(block)));
    if (it == blocks_.end())
      return 0;
    size = it->second.first;
    return it->second.second;
  }
  bool knowsEveryBlock() const override { return true; }
  std::size_t strayFrees() const override { return strays_; }
  std::string lastStrayFree() const override { return "a block not live"; }

private:
  std::map<char *, std::pair<std::size_t, std::uint64_t>> blocks_;
  std::size_t strays_ = 0;
  std::uint64_t stamps_ = 0;
};

// The host's answers: TG and XI are owed back.
class answering_host : public host_link {
public:
  std::optional<std::string> answer(const std::string &command) override {
    return command.compare(0, 2, "PS") == 0 ? std::string("ok") : std::string("text=1");
  }
};

void *send(vorn_client_callback *host, const char *command) {
  return host->callback(const_cast<char *>(command), vorn_msg_command);
}

// A component whose every message is the test's function; AS at deletion.
class scripted : public vorn_client_callback {
public:
  using act = std::function<void *(vorn_client_callback *, void *, int)>;
  scripted(vorn_client_callback *host, act onMessage, std::function<void(vorn_client_callback *)> onDelete)
      : host_(host), onMessage_(std::move(onMessage)), onDelete_(std::move(onDelete)) {}
  ~scripted() override {
    onDelete_(host_);
    send(host_, "AS");
  }
  void *callback(void *data, int type) override { return onMessage_(host_, data, type); }

private:
  vorn_client_callback *host_;
  act onMessage_;
  std::function<void(vorn_client_callback *)> onDelete_;
};

struct engine_case {
  const char *what;
  // What the component does on each message; the heap is the host's memory.
  std::function<void *(fake_heap &, vorn_client_callback *, void *, int)> onMessage;
  std::function<void(fake_heap &, vorn_client_callback *)> onDelete;
  std::optional<protocol_rule> expected; // none: every rule kept
};

// A reply of exactly length + 1 bytes from the heap, freed when handed back: the correct habit.
void *exactReply(fake_heap &heap, const char *text) {
  char *block = heap.allocate(std::strlen(text) + 1);
  std::strcpy(block, text);
  return block;
}

std::optional<breach> firstBreach(const engine_case &c) {
  fake_heap heap;
  answering_host host;
  host.useMemory(heap);
  host.judgeLives();
  host.creating();
  host.attach(component_handle(new scripted(
      &host, [&](vorn_client_callback *h, void *d, int t) { return c.onMessage(heap, h, d, t); },
      [&](vorn_client_callback *h) { c.onDelete(heap, h); })));
  host.controlEvent("1", "add", "click");
  host.parentRequest("return=total");
  host.numberedEvent(3);
  host.destroy();
  if (host.breaches().empty())
    return std::nullopt;
  return host.breaches().front();
}

const auto keepsEverything = [](fake_heap &heap, vorn_client_callback *h, void *d, int t) -> void * {
  if (t == vorn_msg_release) {
    heap.release(d);
    return nullptr;
  }
  if (t == vorn_msg_control) {
    void *a = send(h, "TG '1' 'total' 'text'");
    std::string copy(static_cast<const char *>(a)); // read before it is handed back
    h->callback(a, vorn_msg_release);
    send(h, ("TP 'text=" + copy + "' '1' 'total'").c_str());
  }
  if (t == vorn_msg_parent_request)
    return exactReply(heap, "total=1");
  return nullptr;
};
const auto nothingAtDeletion = [](fake_heap &, vorn_client_callback *) {};
void *lastHandedBack = nullptr;

TEST(RuleEngine, EachFaultIsABreachOfItsRule) {
  static char staticReply[] = "total=1";
  const engine_case cases[] = {
      {"every rule kept, with a TG answer read before its hand-back and exact replies", keepsEverything,
       nothingAtDeletion, std::nullopt},
      {"a reply block bigger than its text",
       [](fake_heap &heap, vorn_client_callback *, void *d, int t) -> void * {
         if (t == vorn_msg_release)
           heap.release(d);
         return t == vorn_msg_parent_request ? std::strcpy(heap.allocate(64), "total=1") : nullptr;
       },
       nothingAtDeletion, protocol_rule::reply_block},
      {"a reply in static storage",
       [](fake_heap &, vorn_client_callback *, void *, int t) -> void * {
         return t == vorn_msg_parent_request ? staticReply : nullptr;
       },
       nothingAtDeletion, protocol_rule::reply_allocated},
      {"the request text itself returned as the reply",
       [](fake_heap &, vorn_client_callback *, void *d, int t) -> void * {
         return t == vorn_msg_parent_request ? d : nullptr;
       },
       nothingAtDeletion, protocol_rule::reply_allocated},
      {"a reply block kept when handed back",
       [](fake_heap &heap, vorn_client_callback *, void *, int t) -> void * {
         return t == vorn_msg_parent_request ? exactReply(heap, "total=1") : nullptr;
       },
       nothingAtDeletion, protocol_rule::reply_freed},
      {"a reply block freed again in the destructor",
       [](fake_heap &heap, vorn_client_callback *, void *d, int t) -> void * {
         if (t == vorn_msg_release) {
           heap.release(d);
           lastHandedBack = d; // kept, to be freed again
         }
         return t == vorn_msg_parent_request ? exactReply(heap, "total=1") : nullptr;
       },
       [](fake_heap &heap, vorn_client_callback *) { heap.release(lastHandedBack); },
       protocol_rule::frees_own_blocks},
      {"the request text freed",
       [](fake_heap &heap, vorn_client_callback *, void *d, int t) -> void * {
         if (t == vorn_msg_parent_request)
           heap.release(d);
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::frees_own_blocks},
      {"a write into the request text",
       [](fake_heap &, vorn_client_callback *, void *d, int t) -> void * {
         if (t == vorn_msg_parent_request)
           static_cast<char *>(d)[0] = 'R';
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::host_texts_unwritten},
      {"a write into the event's parsed text",
       [](fake_heap &, vorn_client_callback *, void *d, int t) -> void * {
         if (t == vorn_msg_control)
           const_cast<char *>(static_cast<control_record *>(d)->message->command)[0] = 'C';
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::host_texts_unwritten},
      {"a write into a TG answer before its hand-back",
       [](fake_heap &, vorn_client_callback *h, void *, int t) -> void * {
         if (t == vorn_msg_control) {
           char *a = static_cast<char *>(send(h, "TG '1' 'total' 'text'"));
           a[0] = 'T';
           h->callback(a, vorn_msg_release);
         }
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::host_texts_unwritten},
      {"a write into a PS answer the host keeps",
       [](fake_heap &, vorn_client_callback *h, void *, int t) -> void * {
         if (t == vorn_msg_numbered_event) {
           static_cast<char *>(send(h, "PS '1' 'p1.vorn_ui'"))[0] = 'X';
           send(h, "ET 3");
         }
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::host_texts_unwritten},
      {"a command from a thread of the component's own",
       [](fake_heap &, vorn_client_callback *h, void *, int t) -> void * {
         if (t == vorn_msg_numbered_event)
           std::thread([h] { send(h, "ET 9"); }).join();
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::host_thread},
      {"a command carrying bytes of an answer read after its hand-back",
       [](fake_heap &, vorn_client_callback *h, void *, int t) -> void * {
         if (t == vorn_msg_numbered_event)
           send(h, "TP 'text=\xDD\xDD\xDD\xDD\xDD\xDD\xDD\xDD' '1' 'total'");
         return nullptr;
       },
       nothingAtDeletion, protocol_rule::answer_not_read_after},
      {"a command holding the poison's byte as a letter of its own",
       [](fake_heap &, vorn_client_callback *h, void *, int t) -> void * {
         if (t == vorn_msg_numbered_event)
           send(h, "TP 'text=\xDD\xDD and \xDD\xDD\xDD' '1' 'total'");
         return nullptr;
       },
       nothingAtDeletion, std::nullopt},
  };
  for (const engine_case &c : cases) {
    const std::optional<breach> b = firstBreach(c);
    if (!c.expected) {
      EXPECT_FALSE(b) << c.what << ": " << b->text;
      continue;
    }
    ASSERT_TRUE(b) << c.what;
    EXPECT_EQ(b->rule, *c.expected) << c.what << ": " << b->text;
  }
}

// A breach noticed while the component runs names the call it runs in; one noticed outside any call
// says so. Each stray free is noticed when the component next sends a command (or the call returns).
TEST(RuleEngine, ABreachNamesTheCallItHappenedIn) {
  static char notABlock[] = "x";
  const struct {
    const char *what;
    int type;          // the message whose handling frees a stray pointer; -1: none of them
    bool atDeletion;   // the destructor frees it
    const char *where; // what the breach's text must hold
  } cases[] = {
      {"in the control event", vorn_msg_control, false, "during the control event"},
      {"in the parent request", vorn_msg_parent_request, false, "during the parent request"},
      {"in the numbered event", vorn_msg_numbered_event, false, "during the numbered event"},
      {"at deletion", -1, true, "during the deletion"},
      {"outside any call (a thread of the component's)", -1, false, "between calls"},
  };
  for (const auto &c : cases) {
    fake_heap heap;
    answering_host host;
    host.useMemory(heap);
    host.judgeLives();
    host.creating();
    bool freed = false;
    host.attach(component_handle(new scripted(
        &host,
        [&](vorn_client_callback *h, void *, int t) -> void * {
          if (t == c.type && !freed) {
            freed = true;
            heap.release(notABlock);
            send(h, "ET 1"); // the free is seen here, while the call is still being made
          }
          return nullptr;
        },
        [&](vorn_client_callback *) {
          if (c.atDeletion)
            heap.release(notABlock);
        })));
    host.controlEvent("1", "add", "click");
    host.parentRequest("return=total");
    host.numberedEvent(3);
    if (c.type < 0 && !c.atDeletion)
      heap.release(notABlock); // between the host's calls
    host.controlEvent("1", "add", "again");
    host.destroy();
    ASSERT_EQ(host.breaches().size(), 1u) << c.what;
    const breach &b = host.breaches().front();
    EXPECT_EQ(b.rule, protocol_rule::frees_own_blocks) << c.what << ": " << b.text;
    EXPECT_NE(b.text.find(c.where), std::string::npos) << c.what << ": " << b.text;
  }
}

TEST(RuleEngine, CallsOutsideTheHostsCallsAndAfterDeletionAreBreaches) {
  fake_heap heap;
  answering_host host;
  host.useMemory(heap);
  host.judgeLives();
  vorn_client_callback *kept = nullptr;
  host.creating();
  host.attach(component_handle(new scripted(
      &host,
      [&](vorn_client_callback *h, void *, int) -> void * {
        kept = h;
        return nullptr;
      },
      [](vorn_client_callback *) {})));
  host.numberedEvent(1);
  send(kept, "ET 1"); // from outside any call of the host
  ASSERT_FALSE(host.breaches().empty());
  EXPECT_EQ(host.breaches().back().rule, protocol_rule::nesting) << host.breaches().back().text;
  host.destroy();
  const std::size_t before = host.breaches().size();
  EXPECT_EQ(send(kept, "ET 2"), nullptr); // refused: the component is gone
  host.rules().collect("after the deletion");
  ASSERT_EQ(host.breaches().size(), before + 1);
  EXPECT_EQ(host.breaches().back().rule, protocol_rule::nothing_after_deletion)
      << host.breaches().back().text;
}

} // namespace
} // namespace vorn_host
