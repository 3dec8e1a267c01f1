/*
 * Checks parseCommand, which turns the text of one component command into a host_command, from
 * three sides. One table pairs texts that must parse with the value expected in every field, a
 * single test compares addresses to show that fields point into the caller's text, and a second
 * table pairs texts that must be refused with the start of their error. The tests share no state:
 * each case parses into a new host_command and error string, so nothing left by an earlier row can
 * make a later one pass.
 */
#include <gtest/gtest.h>

#include "link/command_text.h"

namespace vorn_host {
namespace {

// One row of the accepted table, filled by position, so the order of the members must match the
// rows. A field the command does not carry is expected as "" or 0, which also catches text landing
// in the wrong field.
struct Accepted {
  const char *text;
  command_kind kind;
  const char *panel, *control, *property, *value, *pattern, *file, *extra;
  int number;
};

TEST(CommandText, AcceptsEachCommandAndFindsItsFields) {
  // Quotes are not escaped, so the rows pin down how ambiguous text is divided. In TP 'text=a' 'b'
  // '1' '21' the last two quoted fields are panel 1 and control 21, and the value keeps the rest,
  // a' 'b. The first "=" ends the property, so text=x=y gives the value x=y.
  const Accepted cases[] = {
      {"PS '1' 'D/p1.vorn_ui'", command_kind::panel_show, "1", "", "", "", "", "D/p1.vorn_ui", "", 0},
      {"PS '1' 'p1.vorn_ui' 'E'", command_kind::panel_show, "1", "", "", "", "", "p1.vorn_ui", "E", 0},
      {"PS '1' 'it's/p1.vorn_ui'", command_kind::panel_show, "1", "", "", "", "", "it's/p1.vorn_ui", "", 0},
      {"PS '1' 'f' 'a' 'b'", command_kind::panel_show, "1", "", "", "", "", "f", "a' 'b",
       0}, // extra is free text
      {"TP 'text=abc' '1' '22'", command_kind::text_put, "1", "22", "text", "abc", "", "", "", 0},
      // A value holding quotes, "=" and the separator still lands in the control named last.
      {"TP 'text=it's' '1' '21'", command_kind::text_put, "1", "21", "text", "it's", "", "", "", 0},
      {"TP 'text=a' 'b' '1' '21'", command_kind::text_put, "1", "21", "text", "a' 'b", "", "", "", 0},
      {"TP 'text=x=y' '1' '21'", command_kind::text_put, "1", "21", "text", "x=y", "", "", "", 0},
      {"TP 'text=' '1' '22'", command_kind::text_put, "1", "22", "text", "", "", "", "", 0},
      {"TG '1' '11' 'text'", command_kind::text_get, "1", "11", "text", "", "", "", "", 0},
      {"TG '1' 'alm_x' 'all'", command_kind::text_get, "1", "alm_x", "all", "", "", "", "", 0},
      {"XI '1' 'alm_'", command_kind::control_list, "1", "", "", "", "alm_", "", "", 0},
      {"XI '1' ''", command_kind::control_list, "1", "", "", "", "", "", "", 0},
      {"ET 5", command_kind::send_et, "", "", "", "", "", "", "", 5},
      {"ET -2147483648", command_kind::send_et, "", "", "", "", "", "", "", -2147483647 - 1},
      {"AS", command_kind::send_as, "", "", "", "", "", "", "", 0},
  };
  for (const Accepted &c : cases) {
    host_command out;
    std::string error;
    // A refused text ends the whole test here, since its fields would mean nothing; the field
    // checks below carry on after a mismatch.
    ASSERT_TRUE(parseCommand(c.text, out, error)) << c.text << ": " << error;
    EXPECT_EQ(out.kind, c.kind) << c.text;
    EXPECT_EQ(out.panel, c.panel) << c.text;
    EXPECT_EQ(out.control, c.control) << c.text;
    EXPECT_EQ(out.property, c.property) << c.text;
    EXPECT_EQ(out.value, c.value) << c.text;
    EXPECT_EQ(out.pattern, c.pattern) << c.text;
    EXPECT_EQ(out.file, c.file) << c.text;
    EXPECT_EQ(out.extra, c.extra) << c.text;
    EXPECT_EQ(out.number, c.number) << c.text;
  }
}

TEST(CommandText, FieldsAreViewsIntoTheText) {
  const std::string text = "TP 'text=abc' '1' '22'";
  host_command out;
  std::string error;
  ASSERT_TRUE(parseCommand(text, out, error));
  // Offset 9 is the "a" of abc, after TP, a space, the quote and text=; offset 19 is the first
  // digit of 22. A copied field would hold equal characters at another address.
  EXPECT_EQ(out.value.data(), text.data() + 9);
  EXPECT_EQ(out.control.data(), text.data() + 19);
}

TEST(CommandText, RejectsWhatIsNotExactlyAProtocolCommand) {
  const struct {
    const char *text, *error;
  } cases[] = {
      {"", "unknown command \"\""},
      {"ZZ '1'", "unknown command \"ZZ\""},
      {"tp 'text=a' '1' '2'", "unknown command \"tp\""},
      {"TPX 'a=b' '1' '2'", "unknown command \"TPX\""},
      {"T\nP 'a=b' '1' '2'", "unknown command \"T\\nP\""}, // the component's bytes, escaped on one line
      {"TP 'text=a' '1'", "malformed TP command"},         // a field missing
      {"TP 'text' '1' '2'", "malformed TP command"},       // no "="
      {"TP '=a' '1' '2'", "malformed TP command"},         // no property name
      {"TP 'text=a' '' '2'", "malformed TP command"},      // empty panel
      {"TP 'text=a' '1' ''", "malformed TP command"},      // empty control
      {"TP  'text=a' '1' '2'", "malformed TP command"},    // two spaces
      {"TP 'text=a' '1' '2' ", "malformed TP command"},    // trailing space
      {"TP 'text=a' '1' '2", "malformed TP command"},      // unclosed
      {"TG '1' '11'", "malformed TG command"},
      {"TG '1' '11' ''", "malformed TG command"},
      {"TG '1' '1'1' 'text'", "malformed TG command"}, // a quote inside an id
      {"XI '1'", "malformed XI command"},
      {"XI '' 'alm_'", "malformed XI command"},
      {"PS '1'", "malformed PS command"},
      {"PS '1' ''", "malformed PS command"},
      {"PS '1' 'f' ''", "malformed PS command"}, // an empty extra is never sent
      {"ET", "malformed ET command"},
      {"ET ", "malformed ET command"},
      {"ET 5x", "malformed ET command"},
      {"ET +5", "malformed ET command"},
      {"ET 2147483648", "malformed ET command"},
      {"AS ", "malformed AS command"},
      {"AS x", "malformed AS command"},
  };
  for (const auto &c : cases) {
    host_command out;
    std::string error;
    EXPECT_FALSE(parseCommand(c.text, out, error)) << c.text;
    // Only the start of the error is compared, so a message may go on after the expected words.
    EXPECT_EQ(error.compare(0, std::string(c.error).size(), c.error), 0) << c.text << " gave: " << error;
  }
}

} // namespace
} // namespace vorn_host
