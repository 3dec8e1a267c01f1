// The host commands: the texts a component sends to the host with type 0, defined once for both sides
// of the boundary. The helper's command builders, the host's parser, its ownership ledger and the
// checker's hosts all take the command words, the fields and the hand-back rule from here.
//
// A command text is its word, then its fields:
//   PS '{panel}' '{file}'[ '{extra}']      answer: tested against null only; stays the host's
//   TP '{property}={value}' '{panel}' '{control}'   answer ignored; stays the host's
//   TG '{panel}' '{control}' '{property}'  answer "{property}={value}" (or every property for "all"),
//                                          handed back with type 5
//   XI '{panel}' '{pattern}'               answer: ids joined with ",", handed back with type 5
//   ET {number}                            answer ignored; stays the host's
//   AS                                     answer ignored; stays the host's; the last message of a life
// Quoted fields stand in single quotes with one space between; nothing inside a field is escaped.
//
// A command text is the component's, valid only during the host's `callback`. A handed-back answer
// (TG, XI) is returned with type 5 before the component sends its next command and before the call
// it was sent from returns, and is never read after that; the other answers are never handed back and
// no pointer to them is kept.
#ifndef VORN_HOST_COMMANDS_H
#define VORN_HOST_COMMANDS_H

// The command words. Builders join them with the field pieces below as literals ("PS" " '").
#define VORN_CMD_PANEL_SHOW "PS"
#define VORN_CMD_TEXT_PUT "TP"
#define VORN_CMD_TEXT_GET "TG"
#define VORN_CMD_CONTROL_LIST "XI"
#define VORN_CMD_SEND_ET "ET"
#define VORN_CMD_SEND_AS "AS"

// Between the word and the first quoted field, and before PS's extra.
#define VORN_CMD_FIELD_OPEN " '"
// Between two quoted fields.
#define VORN_CMD_FIELD_SEPARATOR "' '"
// After the last quoted field.
#define VORN_CMD_FIELD_CLOSE "'"

enum vorn_command {
  vorn_cmd_panel_show,
  vorn_cmd_text_put,
  vorn_cmd_text_get,
  vorn_cmd_control_list,
  vorn_cmd_send_et,
  vorn_cmd_send_as,
  vorn_command_count
};

struct vorn_command_form {
  const char *word;      // the command word, the text's first two bytes
  const char *fields;    // what follows the word, for people and error messages
  bool answerHandedBack; // the answer is the host's text, handed back with type 5
};

// Indexed by vorn_command.
inline constexpr vorn_command_form vorn_command_forms[vorn_command_count] = {
    {VORN_CMD_PANEL_SHOW, "'panel' 'file' with an optional 'extra'", false},
    {VORN_CMD_TEXT_PUT, "'property=value' 'panel' 'control'", false},
    {VORN_CMD_TEXT_GET, "'panel' 'control' 'property'", true},
    {VORN_CMD_CONTROL_LIST, "'panel' 'pattern'", true},
    {VORN_CMD_SEND_ET, "and a decimal number", false},
    {VORN_CMD_SEND_AS, "alone", false},
};

// The command a text begins with (its word, then a space or the end), or vorn_command_count for none.
// Reads at most the first three bytes; `text` may be null.
constexpr vorn_command vorn_command_of(const char *text) {
  if (text == nullptr || text[0] == '\0' || text[1] == '\0' || (text[2] != ' ' && text[2] != '\0'))
    return vorn_command_count;
  for (int c = 0; c < vorn_command_count; ++c)
    if (vorn_command_forms[c].word[0] == text[0] && vorn_command_forms[c].word[1] == text[1])
      return static_cast<vorn_command>(c);
  return vorn_command_count;
}

// True when the answer to `text` is handed back with type 5 (a TG or XI command).
constexpr bool vorn_command_answer_handed_back(const char *text) {
  const vorn_command c = vorn_command_of(text);
  return c != vorn_command_count && vorn_command_forms[c].answerHandedBack;
}

#endif
