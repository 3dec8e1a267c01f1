/*
 * Turns one JSON action from the page into session steps, or into a create or reload request.
 * readAction picks the branch by "op", textField and numberField read and check the fields, and
 * findControl makes sure the target exists in the panels. makeStep and lineStep append the
 * finished steps to the output. Errors pass back through one string, and each helper returns false
 * or null as soon as it sets it, so the steps count only when readAction returns true.
 */
#include "serve/action_steps.h"

#include <cstdint>

#include "session/session_format.h"
#include "text/display_text.h"
#include "text/text_escape.h"

namespace vorn_host {

using nlohmann::json;

namespace {
// Only spaces and tabs are looked for, since they would split an id into two words in a session
// line.
bool isWord(const std::string &s) { return !s.empty() && s.find_first_of(" \t") == std::string::npos; }

// The text field `name` of an action, as bytes (text/display_text.h: as Latin-1 where it can be, or
// as UTF-8 when `shownFrom`, the text the person edited, was shown as UTF-8). An absent optional
// field is empty.
bool textField(const json &action, const char *name, bool required, std::string &out, std::string &error,
               std::string_view shownFrom = {}) {
  out.clear();
  const auto found = action.find(name);
  if (found == action.end()) {
    if (required)
      error = std::string("the action needs \"") + name + "\"";
    // An absent field succeeds only when it is optional, with out already cleared to empty.
    return !required;
  }
  if (!found->is_string()) {
    error = std::string("\"") + name + "\" must be a text";
    return false;
  }
  if (!bytesFromTyped(found->get_ref<const std::string &>(), shownFrom, out, error)) {
    error = std::string("\"") + name + "\": " + error;
    return false;
  }
  return true;
}

// The control the action names, or null with the reason in `error`.
const control *findControl(const json &action, const panel_model &panels, std::string &panelId,
                           std::string &controlId, std::string &error) {
  if (!textField(action, "panel", true, panelId, error) ||
      !textField(action, "control", true, controlId, error))
    return nullptr;
  std::string missing;
  const control *c = panels.findControl(panelId, controlId, missing);
  // The first lookup used the ids converted to bytes; this second one uses them exactly as the
  // page sent them. at() cannot throw here, because textField has already found both fields to be
  // texts. On success the raw forms replace the converted ones, so the step names the control that
  // was found.
  if (c == nullptr) { // an id shown as UTF-8 comes back as UTF-8
    const std::string panelUtf8 = action.at("panel").get<std::string>();
    const std::string controlUtf8 = action.at("control").get<std::string>();
    if ((c = panels.findControl(panelUtf8, controlUtf8, missing)) != nullptr)
      panelId = panelUtf8, controlId = controlUtf8;
  }
  if (c == nullptr) {
    error = displayText(missing); // the page's texts are UTF-8, the host's 8-bit
    return nullptr;
  }
  if (!isWord(panelId) || !isWord(controlId)) {
    error = "an id with a space cannot be written in a session line";
    return nullptr;
  }
  return c;
}

// A step of `kind` with its fields, its source its session line.
bool makeStep(step_kind kind, const std::string &panel, const std::string &control, const std::string &name,
              const std::string &text, int number, const std::string &path, std::vector<session_step> &out,
              std::string &error) {
  session_step s;
  s.kind = kind;
  s.panel = panel;
  s.control = control;
  s.name = name;
  s.text = text;
  s.number = number;
  // Runs after the fields are filled in, because the source line is written from them. A step that
  // cannot be written as a line is refused and never appended.
  if (!formatStep(s, path, s.source, error)) {
    error = "cannot be written as a session line: " + displayText(error);
    return false;
  }
  out.push_back(std::move(s));
  return true;
}

// The "number" of an action: JSON keeps a whole number as signed or unsigned 64 bits, each compared
// as what it is.
bool numberField(const json &action, int &out) {
  const auto n = action.find("number");
  // The unsigned case is tested first and compared unsigned: 18446744073709551615 read as signed
  // 64 bits would become -1 and seem to be in range. A fraction or a number written as 1.0 is
  // neither kind of integer and is refused.
  const bool inRange =
      n != action.end() &&
      (n->is_number_unsigned() ? n->get<std::uint64_t>() <= INT32_MAX
                               : n->is_number_integer() && n->get<std::int64_t>() >= INT32_MIN &&
                                     n->get<std::int64_t>() <= INT32_MAX);
  // Within the range, the signed read gives the same value for both storage kinds.
  if (inRange)
    out = static_cast<int>(n->get<std::int64_t>());
  return inRange;
}

// The page's "step": a line as a session file holds it.
bool lineStep(const std::string &line, const std::string &path, bool deleted, std::vector<session_step> &out,
              std::string &error) {
  session_parser parser(path);
  session_step step;
  bool isStep = false;
  std::string why;
  if (!parser.parseLine(line, 1, step, isStep, why)) {
    error = "not a step: " + displayText(why);
    return false;
  }
  if (!isStep) {
    error = "not a step: the line is empty or a comment";
    return false;
  }
  if (isExpectation(step.kind) || step.kind == step_kind::show) {
    error = "only steps that act can be sent; the saved session gets the expectations";
    return false;
  }
  // Asked after parsing, because only the step's kind tells whether it needs a living component;
  // other steps pass even when it is deleted.
  if (reachesComponent(step.kind) && deleted) {
    error = "the component is deleted; create it again first";
    return false;
  }
  out.push_back(std::move(step));
  return true;
}
} // namespace

bool readAction(const json &action, const panel_model &panels, const std::string &path, bool deleted,
                page_action &out, std::string &error) {
  // Resets the result so that steps from an earlier action cannot remain in it.
  out = page_action();
  // The order of these tests matters: contains and at are reached only for an object that has the
  // field.
  if (!action.is_object() || !action.contains("op") || !action.at("op").is_string()) {
    error = "an action is an object with an \"op\" text";
    return false;
  }
  const std::string &op = action.at("op").get_ref<const std::string &>();
  // These carry no steps, only the kind in what, and come before the deleted checks so that a
  // deleted component can be created again.
  if (op == "create" || op == "reload") {
    out.what = op == "create" ? page_action::kind::create : page_action::kind::reload;
    return true;
  }
  // "step" and "delete" are left out because they do their own check: a step line may not need the
  // component, and a second delete has its own message.
  const bool message = op == "event" || op == "type" || op == "request" || op == "numbered";
  if (message && deleted) {
    error = "the component is deleted; create it again first";
    return false;
  }
  std::string panelId, controlId, text;
  if (op == "event" || op == "type") {
    const control *target = findControl(action, panels, panelId, controlId, error);
    // The control's current text is what the person edited, so for typing it tells textField how
    // the new value is to be encoded. Without a "text" property, an empty view is passed.
    const std::string *shown = target ? target->find("text") : nullptr;
    if (target == nullptr ||
        !textField(action, op == "event" ? "text" : "value", op == "type", text, error,
                   shown && op == "type" ? std::string_view(*shown) : std::string_view()))
      return false;
    // An event gives one step. Typing "abc" gives two, in this order: set "text" to abc, then the
    // event "changed=abc", so the property already holds the new value when the event is raised.
    // If the second cannot be written, the first is already in out.steps, though the call returns
    // false.
    if (op == "event")
      return makeStep(step_kind::event, panelId, controlId, "", text, 0, path, out.steps, error);
    // Typing sets the field's text, and the field raises "changed=VALUE".
    return makeStep(step_kind::set, panelId, controlId, "text", text, 0, path, out.steps, error) &&
           makeStep(step_kind::event, panelId, controlId, "", "changed=" + text, 0, path, out.steps, error);
  }
  if (op == "request")
    return textField(action, "text", false, text, error) &&
           makeStep(step_kind::request, "", "", "", text, 0, path, out.steps, error);
  if (op == "numbered") {
    int number = 0;
    if (!numberField(action, number)) {
      error = "\"number\" must be a whole number from -2147483648 to 2147483647";
      return false;
    }
    return makeStep(step_kind::numbered, "", "", "", "", number, path, out.steps, error);
  }
  if (op == "delete") {
    if (deleted) {
      error = "the component is deleted already";
      return false;
    }
    // The component is not touched here; the remove step is only queued for whoever runs the
    // steps.
    return makeStep(step_kind::remove, "", "", "", "", 0, path, out.steps, error);
  }
  // The field is read first, so lineStep gets the line as bytes, in the form the session parser is
  // given.
  if (op == "step")
    return textField(action, "line", true, text, error) && lineStep(text, path, deleted, out.steps, error);
  error = "unknown action " + quote(op) +
          "; known are event, type, request, numbered, step, delete, create and reload";
  return false;
}

} // namespace vorn_host
