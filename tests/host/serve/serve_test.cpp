// vorn-host serve's parts without the HTTP server: the request guard, the event hub, and the driver
// with real components (Vantrel, and one that crashes).
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "serve/action_body.h"
#include "serve/event_hub.h"
#include "serve/panel_driver.h"
#include "serve/request_guard.h"
#include "session/session.h"
#include "session/session_runner.h"
#include "text/display_text.h"
#include "text/json_text.h"

namespace vorn_host {
namespace {

using nlohmann::json;

// Depth is the number of brackets of either kind open at once. {"a":[1,{"b":[]}]} opens an object,
// an array, an object and an array, so it fits in 4 and not in 3. Neighbours such as [], [] do not
// add up, since one closes before the next opens.
TEST(ActionBody, NestingIsCountedOutsideStrings) {
  EXPECT_TRUE(nestingWithin(R"({"op":"step","line":"[[[[[[[["})", 2));
  EXPECT_TRUE(nestingWithin(R"({"a":[1,{"b":[]}]})", 4));
  EXPECT_FALSE(nestingWithin(R"({"a":[1,{"b":[]}]})", 3));
  EXPECT_TRUE(nestingWithin(R"(["\"[[[", [], []])", 2)); // an escaped quote does not end the string
  EXPECT_FALSE(nestingWithin(std::string(5000, '[') + std::string(5000, ']'), 16));
}

// The host must be one of the server's two names with its exact port, and an origin must match in
// scheme and port too; a longer name that begins the same is refused. same-site is refused as
// well, since browsers ignore the port when they decide what one site is. One wrong token differs
// from the good one in its last digit alone, so comparing just the beginning would fail here.
TEST(RequestGuard, ServesOnlyItsOwnPagesWithTheToken) {
  const request_guard guard("0123456789abcdef0123456789abcdef", 4711);
  const std::string good = "0123456789abcdef0123456789abcdef";
  const struct {
    request_facts facts;
    int status; // 0: served
    const char *reason;
  } cases[] = {
      {{"127.0.0.1:4711", "", "", "", good}, 0, ""},
      {{"localhost:4711", "http://localhost:4711", "same-origin", "", good}, 0, ""},
      {{"127.0.0.1:4711", "http://127.0.0.1:4711", "none", "", good}, 0, ""},
      {{"127.0.0.1:4711", "", "", "", std::nullopt}, 403, "token is missing"},
      {{"127.0.0.1:4711", "", "", "", std::string("0123456789abcdef0123456789abcdee")},
       403,
       "token is wrong"},
      {{"127.0.0.1:4711", "", "", "", std::string("")}, 403, "token is wrong"},
      {{"evil.example:4711", "", "", "", good}, 403, "not this server's address"},
      {{"127.0.0.1:4712", "", "", "", good}, 403, "not this server's address"},
      {{"127.0.0.1", "", "", "", good}, 403, "not this server's address"},
      {{"", "", "", "", good}, 403, "not this server's address"},
      {{"127.0.0.1:4711", "http://evil.example", "", "", good}, 403, "cross-origin"},
      {{"127.0.0.1:4711", "https://127.0.0.1:4711", "", "", good}, 403, "cross-origin"},
      {{"127.0.0.1:4711", "null", "", "", good}, 403, "cross-origin"},
      {{"127.0.0.1:4711", "http://127.0.0.1:4711.evil.example", "", "", good}, 403, "cross-origin"},
      {{"127.0.0.1:4711", "", "cross-site", "", good}, 403, "cross-site"},
      {{"127.0.0.1:4711", "", "same-site", "", good}, 403, "cross-site"},
      {{"127.0.0.1:4711", "http://127.0.0.1:4711", "", "websocket", good}, 403, "WebSocket"},
  };
  for (const auto &c : cases) {
    const std::optional<refusal> r = guard.check(c.facts);
    const std::string what = c.facts.host + " " + c.facts.origin + " " + c.facts.secFetchSite;
    if (c.status == 0) {
      // GoogleTest evaluates the streamed message only when the check fails, so r->reason is read
      // only when r holds a refusal.
      EXPECT_FALSE(r) << what << ": " << r->reason;
    } else {
      // This is an ASSERT because the lines after it dereference r.
      ASSERT_TRUE(r) << what;
      EXPECT_EQ(r->status, c.status) << what;
      EXPECT_NE(r->reason.find(c.reason), std::string::npos) << what << ": " << r->reason;
    }
  }
}

// 32 hexadecimal digits can carry 128 bits, so two equal tokens in a row would point to a fixed
// source rather than to chance.
TEST(RequestGuard, TokensAreFreshAndHexadecimal) {
  const std::string a = newToken(), b = newToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// Takes what the hub has for a page at position seq. next() moves seq on, so passing the same
// variable again gives only what came later. With a wait of zero it returns at once, with an empty
// list if nothing is new. It expects true from next(), so it is meant for a hub that is not
// closed.
std::vector<json> drain(event_hub &hub, std::uint64_t &seq) {
  std::vector<std::pair<std::uint64_t, std::string>> raw;
  EXPECT_TRUE(hub.next(seq, raw, std::chrono::milliseconds(0)));
  std::vector<json> out;
  for (const auto &e : raw)
    out.push_back(json::parse(e.second));
  return out;
}

// The property pairs are built with json::array because nlohmann json reads a braced list of pairs
// that start with a string as an object, which would lose their order.
json panelOf(const char *id, const char *control, const char *value) {
  return {{"id", id},
          {"file", "p.vorn_ui"},
          {"controls",
           json::array({{{"id", control}, {"properties", json::array({json::array({"text", value})})}}})}};
}

TEST(EventHub, ANewPageStartsFromTheStateTheEventsAddUpTo) {
  event_hub hub;
  hub.publish({{"kind", "panel"}, {"panel", panelOf("1", "11", "a")}});
  hub.publish({{"kind", "property"}, {"panel", "1"}, {"control", "11"}, {"name", "text"}, {"value", "b"}});
  hub.publish({{"kind", "property"}, {"panel", "1"}, {"control", "11"}, {"name", "new"}, {"value", "c"}});
  hub.publish({{"kind", "lines"}, {"lines", json::array({{{"text", "one"}, {"mark", "step"}}})}});
  hub.publish({{"kind", "status"}, {"status", {{"component", "live"}}}});
  // fresh_page marks a page that has seen nothing yet; it gets one snapshot in place of the five
  // events above.
  std::uint64_t seq = event_hub::fresh_page;
  const std::vector<json> first = drain(hub, seq);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["kind"], "snapshot");
  EXPECT_EQ(first[0]["seq"], 5);
  // The first property event replaced a with b in place and the second appended "new", so the
  // order of properties is kept.
  EXPECT_EQ(first[0]["panels"][0]["controls"][0]["properties"], json::parse(R"([["text","b"],["new","c"]])"));
  EXPECT_EQ(first[0]["lines"][0]["text"], "one");
  EXPECT_EQ(first[0]["status"]["component"], "live");
  EXPECT_EQ(first[0]["hang"]["hung"], false);

  // Then every event after it, in order.
  hub.publish({{"kind", "panels"}, {"panels", json::array()}});
  hub.publish({{"kind", "lines"}, {"lines", json::array({{{"text", "two"}, {"mark", "out"}}})}});
  const std::vector<json> next = drain(hub, seq);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0]["seq"], 6);
  EXPECT_EQ(next[0]["kind"], "panels");
  EXPECT_EQ(next[1]["seq"], 7);
  // The snapshot stood at 5, so the two later events are 6 and 7 with no gap or repeat, and seq
  // ends at the last one handed out.
  EXPECT_EQ(seq, 7u);
  EXPECT_TRUE(drain(hub, seq).empty());
}

TEST(EventHub, APageTooFarBehindGetsASnapshotAndAClosedHubEndsEveryWait) {
  event_hub hub(4, 3);
  std::uint64_t seq = event_hub::fresh_page;
  // Moves seq off fresh_page. Without this the snapshot below would come from the page being new
  // and would say nothing about falling behind.
  drain(hub, seq);
  // The log has room for 4 events, so after six it holds numbers 3 to 6 while the page still needs
  // number 1, and the gap forces a snapshot. Of the lines "0" to "5" the limit of 3 keeps "3", "4"
  // and "5".
  for (int i = 0; i < 6; ++i)
    hub.publish({{"kind", "lines"}, {"lines", json::array({{{"text", std::to_string(i)}, {"mark", "in"}}})}});
  const std::vector<json> caught = drain(hub, seq);
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0]["kind"], "snapshot");
  EXPECT_EQ(caught[0]["lines"].size(), 3u); // the line limit
  EXPECT_EQ(caught[0]["linesDropped"], 3);
  EXPECT_EQ(caught[0]["lines"][0]["text"], "3");

  // Closes the hub while the test's thread waits in next(). That wait may last 10 s, so a return
  // within 5 s shows that close() ended it and not the timeout.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hub.close();
  });
  std::vector<std::pair<std::uint64_t, std::string>> none;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(hub.next(seq, none, std::chrono::seconds(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  // Destroying a std::thread that was not joined ends the process, and the lambda refers to the
  // hub on this stack.
  closer.join();
}

TEST(EventHub, KeepsItsLogAndLinesWithinTheirBytes) {
  // Room for any number of events and lines, but 10 KB of log and 4 KB of lines.
  event_hub hub(1000000, 1000000, 10 * 1000, 4 * 1000);
  std::uint64_t seq = event_hub::fresh_page;
  drain(hub, seq);
  const std::string big(1000, 'x');
  // Each text is 1001 or 1002 bytes. Ten of them pass the log's 10000, so the first events are
  // gone when the page asks. The last three lines make 3006 bytes and a fourth would pass 4000,
  // hence 3 kept and 97 dropped.
  for (int i = 0; i < 100; ++i)
    hub.publish(
        {{"kind", "lines"}, {"lines", json::array({{{"text", big + std::to_string(i)}, {"mark", "in"}}})}});
  // A page that far behind gets a snapshot: the last lines that fit, and how many went before them.
  const std::vector<json> caught = drain(hub, seq);
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0]["kind"], "snapshot");
  EXPECT_EQ(caught[0]["lines"].size(), 3u);
  EXPECT_EQ(caught[0]["linesDropped"], 97);
  EXPECT_EQ(caught[0]["lines"][2]["text"], big + "99");
  // A page close behind still gets the events themselves: the log holds the last ones.
  for (int i = 0; i < 5; ++i)
    hub.publish({{"kind", "lines"}, {"lines", json::array({{{"text", big}, {"mark", "in"}}})}});
  // Five texts of 1000 bytes fit in the log with their JSON around them, and the page stands right
  // before the first, so it gets events and no snapshot.
  EXPECT_EQ(drain(hub, seq).size(), 5u);
  // One event larger than the whole log is still kept, alone.
  hub.publish(
      {{"kind", "lines"}, {"lines", json::array({{{"text", std::string(20000, 'y')}, {"mark", "in"}}})}});
  EXPECT_EQ(drain(hub, seq).size(), 1u);
}

// The driver on the test's thread, with a component library; what it publishes is read back.
class PanelDriverTest : public ::testing::Test {
protected:
  // Declared before the driver, which works on this hub and both streams: members are destroyed in
  // reverse order, so the driver goes first.
  event_hub hub;
  std::ostringstream terminal, errors;
  std::unique_ptr<panel_driver> driver;
  std::string library, path;

  // Replaces the driver but not the hub, so what an earlier driver published stays there and the
  // event numbers go on. dir may be the member path itself, as assigning a string to itself leaves
  // it unchanged.
  void load(const std::string &lib, const std::string &dir, std::size_t recordBytes = 8 * 1024 * 1024) {
    library = lib;
    path = dir;
    // Ends the old driver first. The assignment alone would build the new one while the old one
    // was still alive.
    driver.reset();
    driver = std::make_unique<panel_driver>(hub, terminal, errors, library, path, -1, -1, recordBytes);
    ASSERT_TRUE(driver->start()) << errors.str();
  }
  void SetUp() override {
    load(VANTREL_LIBRARY, std::filesystem::path(VANTREL_LIBRARY).parent_path().string());
  }
  job_result act(const std::string &action) { return driver->perform(json::parse(action)); }
  // Asks as a new page each time, so it gets one whole snapshot of the present state, whatever was
  // read before.
  json snapshot() {
    std::uint64_t seq = event_hub::fresh_page;
    return drain(hub, seq).at(0);
  }
  // Looks in the first panel only. "(none)" keeps a missing control or property apart from one
  // that is there without text.
  std::string property(const std::string &control, const std::string &name) {
    const json s = snapshot();
    for (const json &c : s["panels"][0]["controls"])
      if (c["id"] == control)
        for (const json &p : c["properties"])
          if (p[0] == name)
            return p[1];
    return "(none)";
  }
  // The saved session, replayed by a fresh runner as `vorn-host run` would.
  run_summary replay(std::string &transcript) {
    std::ostringstream text, replayErrors;
    text_transcript sink(text);
    session_runner runner(sink, replayErrors);
    std::vector<std::string> bad;
    // path is handed in so that ${path} in the saved text stands for the component's directory
    // again.
    const std::vector<session_step> steps = parseSession(driver->savedSession(), "saved.session", path, bad);
    EXPECT_TRUE(bad.empty()) << bad.at(0) << "\n" << driver->savedSession();
    EXPECT_TRUE(runner.start(library, path));
    for (const session_step &s : steps)
      runner.run(s, "saved.session:" + std::to_string(s.line));
    // finish() comes before the text is collected, so whatever is written while the run ends is
    // part of the transcript.
    const run_summary summary = runner.finish();
    transcript = text.str() + replayErrors.str();
    return summary;
  }
};

TEST_F(PanelDriverTest, ClicksAndTypingChangeThePanelAndSaveAsAPassingSession) {
  EXPECT_TRUE(act(R"({"op":"event","panel":"1","control":"1","text":"click"})").ok);
  EXPECT_EQ(property("11", "text"), "Hello from Parent");
  // Quotes, a byte above 0x7f (UTF-8 on the page) and the component's directory, saved as ${path}.
  const std::string typedText = " it's \"mine\" \xC3\xA9 " + path + " ";
  const job_result typed =
      driver->perform({{"op", "type"}, {"panel", "1"}, {"control", "11"}, {"value", typedText}});
  ASSERT_TRUE(typed.ok) << typed.error;
  // The component copies what is typed into 11 to 21, and a click on 2 copies 11 to 22, so both
  // comparisons follow the text into the component and back to the page.
  EXPECT_EQ(property("21", "text"), typedText);
  EXPECT_TRUE(act(R"({"op":"event","panel":"1","control":"2"})").ok);
  EXPECT_EQ(property("22", "text"), property("11", "text"));
  const job_result reply = act(R"({"op":"request","text":"myParam=42"})");
  EXPECT_TRUE(reply.ok);
  const job_result asked = act(R"({"op":"request","text":"return=myParam"})");
  EXPECT_EQ(asked.value["reply"], "myParam=42");
  EXPECT_TRUE(act(R"({"op":"numbered","number":-7})").ok);
  EXPECT_TRUE(act(R"({"op":"step","line":"raw 6"})").ok);

  const std::string saved = driver->savedSession();
  EXPECT_NE(saved.find("expect sent PS '1' '${path}/p1.vorn_ui'"), std::string::npos) << saved;
  EXPECT_NE(saved.find("expect reply myParam=42"), std::string::npos) << saved;
  EXPECT_NE(saved.find("expect sent ET -7"), std::string::npos) << saved;
  // The accented letter came from the page as the two bytes C3 A9 and is saved as the single byte
  // E9. The outer spaces are written as \x20 and the double quotes with a backslash.
  EXPECT_NE(saved.find("set 1 11 text=\\x20it's \\\"mine\\\" \xE9 ${path}\\x20\n"), std::string::npos)
      << saved;
  std::string transcript;
  const run_summary s = replay(transcript);
  EXPECT_TRUE(s.passed()) << transcript << saved;
  EXPECT_EQ(s.expectations, 17); // every command sent, each step's nothing-else and both replies
}

TEST_F(PanelDriverTest, WhatIsSavedIsExactlyWhatRan) {
  // A typed text that holds "${", a line feed and a line of its own: the component copies it into a
  // command, and both the step and the command it sent are saved as single lines that check it.
  const std::string typedText = "${x}\nevent 1 1 click\n";
  ASSERT_TRUE(driver->perform({{"op", "type"}, {"panel", "1"}, {"control", "11"}, {"value", typedText}}).ok);
  ASSERT_TRUE(act(R"({"op":"event","panel":"1","control":"2"})").ok);
  EXPECT_EQ(property("22", "text"), typedText);
  // Once the JSON is decoded the line holds \${path}, which is literal text, and ${path}, which
  // stands for the directory. The saved step has to keep the two apart; the three spaces after
  // request become one.
  ASSERT_TRUE(act(R"({"op":"step","line":"request   \\${path} ${path}"})").ok);
  const std::string saved = driver->savedSession();
  EXPECT_EQ(saved.find("\nevent 1 1 click"), std::string::npos) << saved; // no click the page never sent
  EXPECT_EQ(saved.find("not checked"), std::string::npos) << saved;
  EXPECT_NE(saved.find("set 1 11 text=\\${x}\\nevent 1 1 click\\n\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nrequest \\${path} ${path}\n"), std::string::npos) << saved;
  std::string transcript;
  const run_summary s = replay(transcript);
  EXPECT_TRUE(s.passed()) << transcript << saved;
  // PS, then set+event (TP 21, nothing else), click (TG, TP 22, nothing else), request (nothing else,
  // no reply): every one checked.
  EXPECT_EQ(s.expectations, 10) << saved;
}

// A field shown as UTF-8 stays UTF-8 when the person types into it; one holding other bytes is sent
// back a byte a character, so what was not edited keeps its bytes either way.
TEST_F(PanelDriverTest, TypingKeepsTheBytesOfTheFieldsText) {
  // In the first case the held bytes C2 B0 are valid UTF-8, so the typed text is sent unchanged.
  // In the second the lone byte E9 is not, so the typed pair C3 A9 is sent as the one byte E9.
  const struct {
    const char *held; // as a session step writes it
    // The literals in the table are split before the C because a C++ hex escape takes every hex
    // digit that follows, and \xB0C would be read as one escape.
    const char *typed, *sent;
  } cases[] = {
      {"\"20 \\xC2\\xB0C\"",
       "20 \xC2\xB0"
       "C!",
       "20 \xC2\xB0"
       "C!"},
      {"caf\\xE9", "caf\xC3\xA9!", "caf\xE9!"},
      {"", "\xC2\xB0", "\xB0"},
  };
  for (const auto &c : cases) {
    const job_result set =
        driver->perform({{"op", "step"}, {"line", std::string("set 1 11 text=") + c.held}});
    ASSERT_TRUE(set.ok) << set.error;
    const job_result typed =
        driver->perform({{"op", "type"}, {"panel", "1"}, {"control", "11"}, {"value", c.typed}});
    ASSERT_TRUE(typed.ok) << typed.error;
    EXPECT_EQ(property("21", "text"), displayText(c.sent)) << c.held; // the page shows what it received
    const std::string saved = driver->savedSession();                 // the bytes it received
    EXPECT_NE(saved.find(std::string("event 1 11 changed=") + c.sent + "\n"), std::string::npos) << saved;
  }
}

TEST_F(PanelDriverTest, TheSavedRecordIsCutAtItsBytesAndSaysSoAndStillReplays) {
  // Starts over with a record of 1500 bytes, which the 40 clicks below overrun.
  load(VANTREL_LIBRARY, path, 1500);
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(act(R"({"op":"event","panel":"1","control":"1","text":"click"})").ok);
  const std::string saved = driver->savedSession();
  EXPECT_LT(saved.size(), 1500u + 600u) << saved; // the limit, and the head and the cut's own lines
  const std::size_t kept = std::count(saved.begin(), saved.end(), '\n');
  EXPECT_NE(saved.find("# Cut here: the record is kept to 1500 bytes; the "), std::string::npos) << saved;
  EXPECT_NE(saved.find(" steps done after these "), std::string::npos) << saved;
  // A cut that threw away nearly everything could still replay without a failure, so more than ten
  // lines have to remain.
  EXPECT_GT(kept, 10u);
  std::string transcript;
  EXPECT_TRUE(replay(transcript).passed()) << transcript << saved; // what is kept is a whole beginning
  // The page was told once, as the first step was left out.
  std::uint64_t seq = event_hub::fresh_page;
  // The lines are copied while the drained list, a temporary, still exists; a reference into it
  // would be left dangling.
  const json lines = drain(hub, seq).at(0)["lines"];
  int told = 0;
  // Adds 1 for each line that holds the notice, so a notice repeated for every step left out would
  // give a larger sum.
  for (const json &line : lines)
    told += line["text"].get<std::string>().find("the saved session is full") != std::string::npos;
  EXPECT_EQ(told, 1);
}

TEST_F(PanelDriverTest, BadInputIsRefusedWithItsReasonAndChangesNothing) {
  // A number has to fit a 32-bit int: 2147483648 is one above the highest, -2147483649 one below
  // the lowest, and 18446744073709551615 has all 64 bits set, so a plain cast would make it -1. A
  // character above U+00FF has no single byte to be sent as, and a NUL would end a C string early.
  const struct {
    const char *action;
    const char *reason;
  } cases[] = {
      {R"([1, 2])", "\"op\""},
      {R"({"panel":"1"})", "\"op\""},
      {R"({"op":"fly"})", "unknown action \"fly\""},
      {R"({"op":"event","panel":"1","control":"99","text":"click"})", "panel 1 has no control 99"},
      {R"({"op":"event","panel":"7","control":"1"})", "no panel 7 is shown"},
      {R"({"op":"event","control":"1"})", "needs \"panel\""},
      {R"({"op":"event","panel":1,"control":"1"})", "\"panel\" must be a text"},
      {R"({"op":"type","panel":"1","control":"11"})", "needs \"value\""},
      {R"({"op":"event","panel":"1","control":"1","text":"\u0100"})", "above U+00FF"},
      {R"({"op":"request","text":"a\u0000b"})", "NUL"},
      {R"({"op":"step","line":"event 1 1 click\nevent 1 2 click"})", "control byte"},
      {R"({"op":"numbered","number":"5"})", "whole number"},
      {R"({"op":"numbered","number":2147483648})", "whole number"},
      {R"({"op":"numbered","number":18446744073709551615})", "whole number"}, // not -1
      {R"({"op":"numbered","number":-2147483649})", "whole number"},
      {R"({"op":"numbered","number":1.5})", "whole number"},
      {R"({"op":"step","line":"fly away"})", "unknown step"},
      {R"({"op":"step","line":"expect nothing-else"})", "only steps that act"},
      {R"({"op":"step","line":"# a comment"})", "empty or a comment"},
      {R"({"op":"step","line":"raw 2"})", "record"},
      {R"({"op":"create"})", "the component is there"},
  };
  // Both values are taken before the first bad action and compared after the last, so one event or
  // saved line from any case would show.
  const std::uint64_t before = hub.lastSeq();
  const std::string saved = driver->savedSession();
  for (const auto &c : cases) {
    const job_result r = act(c.action);
    EXPECT_FALSE(r.ok) << c.action;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.action << ": " << r.error;
  }
  EXPECT_EQ(hub.lastSeq(), before); // nothing published: no step ran
  EXPECT_EQ(driver->savedSession(), saved);
}

TEST_F(PanelDriverTest, DeletedCreatedAgainAndReloadedTheComponentSavesItsLastLife) {
  EXPECT_TRUE(act(R"({"op":"event","panel":"1","control":"1","text":"click"})").ok);
  EXPECT_TRUE(act(R"({"op":"delete"})").ok);
  EXPECT_EQ(snapshot()["status"]["component"], "deleted");
  const job_result refused = act(R"({"op":"numbered","number":1})");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("deleted"), std::string::npos);
  // The component sends AS while it is being deleted, and the record checks that command like the
  // others.
  EXPECT_NE(driver->savedSession().find("delete\nexpect sent AS\n"), std::string::npos);

  ASSERT_TRUE(act(R"({"op":"create"})").ok);
  EXPECT_EQ(snapshot()["status"]["component"], "live");
  EXPECT_EQ(property("11", "text"), ""); // a fresh panel
  // This step belongs to the second life: SetUp made the first, create the second and reload makes
  // the third. The saved text therefore says 3 times and must not hold this step.
  EXPECT_TRUE(act(R"({"op":"numbered","number":3})").ok);
  ASSERT_TRUE(act(R"({"op":"reload"})").ok);
  EXPECT_TRUE(act(R"({"op":"event","panel":"1","control":"11","text":"changed=x"})").ok);
  const std::string saved = driver->savedSession();
  EXPECT_NE(saved.find("created 3 times"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("numbered 3"), std::string::npos) << saved; // an earlier life
  std::string transcript;
  EXPECT_TRUE(replay(transcript).passed()) << transcript;
}

// Runs the same fixture with a component that fails on request. It shows p1.vorn_ui from the
// directory it is given, so it gets the layout directory instead of its own library's.
class TroubledDriverTest : public PanelDriverTest {
protected:
  void SetUp() override { load(TROUBLED_LIBRARY, VANTREL_LAYOUT_DIR); }
};

TEST_F(TroubledDriverTest, ACrashIsReportedAndTheComponentAbandonedUntilReloaded) {
  // Number 11 makes the component read a page it may not read and 12 makes it abort, which raise
  // different signals. Each round ends with a reload, without which the second fault would be
  // refused before it reached the component.
  for (const char *fault : {R"({"op":"numbered","number":11})", R"({"op":"numbered","number":12})"}) {
    const job_result crashed = act(fault);
    EXPECT_FALSE(crashed.ok);
    EXPECT_NE(crashed.error.find("crashed"), std::string::npos) << crashed.error;
    const json s = snapshot();
    EXPECT_EQ(s["status"]["component"], "crashed");
    EXPECT_EQ(s["lines"].back()["mark"], "fault");
    EXPECT_NE(errors.str().find("the component crashed: SIG"), std::string::npos) << errors.str();
    // After a crash even a plain click is refused instead of being passed to the component, and
    // the error names the way out.
    const job_result after = act(R"({"op":"event","panel":"1","control":"1"})");
    EXPECT_FALSE(after.ok);
    EXPECT_NE(after.error.find("reload the library"), std::string::npos);
    EXPECT_NE(driver->savedSession().find("# the component crashed here"), std::string::npos);
    ASSERT_TRUE(act(R"({"op":"reload"})").ok);
    EXPECT_EQ(snapshot()["status"]["component"], "live");
  }
  // Reloading makes the component live again but does not wipe out the crash: the driver's result
  // stays failed.
  EXPECT_FALSE(driver->passed());
}

TEST_F(TroubledDriverTest, ABrokenOwnershipRuleIsMarkedInTheTranscript) {
  // The component asks for a property and keeps the answer. The step itself still counts as ok,
  // and the broken rule is told through a transcript line marked breach.
  EXPECT_TRUE(act(R"({"op":"numbered","number":14})").ok);
  bool marked = false;
  // The snapshot is kept in a variable because the loop walks a part of it; before C++23 a
  // temporary would be destroyed ahead of the first round.
  const json s = snapshot();
  for (const json &line : s["lines"])
    marked = marked || (line["mark"] == "breach" &&
                        line["text"].get<std::string>().find("ownership rule broken") != std::string::npos);
  EXPECT_TRUE(marked);
}

} // namespace
} // namespace vorn_host
