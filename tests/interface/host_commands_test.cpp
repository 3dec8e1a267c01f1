// The grammar of the host commands: a text is recognised by its word alone (then a space or the end),
// and only the TG and XI answers come back.
#include <gtest/gtest.h>

#include "host_commands.h"

namespace {

TEST(HostCommands, ATextIsKnownByItsWordThenASpaceOrTheEnd) {
  struct {
    const char *text;
    vorn_command expected;
  } const cases[] = {
      {"PS '1' 'p1.vorn_ui'", vorn_cmd_panel_show},
      {"TP 'text=a' '1' '11'", vorn_cmd_text_put},
      {"TG '1' '11' 'text'", vorn_cmd_text_get},
      {"XI '1' 'alm_'", vorn_cmd_control_list},
      {"ET -5", vorn_cmd_send_et},
      {"AS", vorn_cmd_send_as},
      {"ASX", vorn_command_count}, // a longer word is another word
      {"as", vorn_command_count},  // words are case-sensitive
      {"T", vorn_command_count},
      {"", vorn_command_count},
      {nullptr, vorn_command_count},
  };
  for (const auto &c : cases)
    EXPECT_EQ(vorn_command_of(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(HostCommands, OnlyTextAnswersComeBack) {
  for (int c = 0; c < vorn_command_count; ++c) {
    const bool textAnswer = c == vorn_cmd_text_get || c == vorn_cmd_control_list;
    EXPECT_EQ(vorn_command_forms[c].answerHandedBack, textAnswer) << vorn_command_forms[c].word;
  }
  EXPECT_TRUE(vorn_command_answer_handed_back("TG '1' '2' 'all'"));
  EXPECT_FALSE(vorn_command_answer_handed_back("TGX '1'"));
  EXPECT_FALSE(vorn_command_answer_handed_back("AS"));
}

} // namespace
