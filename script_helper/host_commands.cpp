// The host commands: each builds one command text, sends it with type 0 and reads the answer.
// Texts are built verbatim: arguments are inserted unescaped, as the host's protocol defines them.
#include "host_commands.h"
#include "debug_output.h"
#include "message_types.h"
#include "vorn_script_helper.h"

inline void *vorn_script_helper::send(const vorn_string &command) {
  if (host == nullptr)
    return nullptr;
  if (command.failed())
    return refuse();
  life = life_stage::made;
  // The host copies what it keeps of the text; it is ours and valid only during the call.
  return host->callback(const_cast<char *>(command.data()), vorn_msg_command);
}

void *vorn_script_helper::refuse() {
  // Before its first command, a component being made is not whole enough to give to the host at
  // all: it falls silent for good.
  if (life == life_stage::making) {
    life = life_stage::stillborn;
    host = nullptr;
  }
  return nullptr;
}

namespace {
// Hands a "TG" or "XI" answer back to the host with type 5 on leaving scope, also when copying it
// failed: the host gets its text back exactly once, whatever happens.
class answer_hand_back {
public:
  answer_hand_back(vorn_client_callback *host, void *answer) : host_(host), answer_(answer) {}
  ~answer_hand_back() { host_->callback(answer_, vorn_msg_release); }
  answer_hand_back(const answer_hand_back &) = delete;
  answer_hand_back &operator=(const answer_hand_back &) = delete;

private:
  vorn_client_callback *host_;
  void *answer_; // the host's text; never read after the hand-back
};
} // namespace

vorn_string vorn_script_helper::takeAnswer(void *answer) {
  answer_hand_back back(host, answer);
  return vorn_string(static_cast<const char *>(answer));
}

bool vorn_script_helper::panelShow(const vorn_string &id, const vorn_string &file, const vorn_string &extra) {
  if (host == nullptr)
    return true;
  vorn_string command(VORN_CMD_PANEL_SHOW VORN_CMD_FIELD_OPEN);
  command += id;
  command += VORN_CMD_FIELD_SEPARATOR;
  if (path.length() != 0) {
    command += path;
    command += "/";
  }
  command += file;
  command += VORN_CMD_FIELD_CLOSE;
  if (extra.length() != 0) {
    command += VORN_CMD_FIELD_OPEN;
    command += extra;
    command += VORN_CMD_FIELD_CLOSE;
  }
  return send(command) != nullptr;
}

void vorn_script_helper::textPut(const vorn_string &param, const vorn_string &value, const vorn_string &panel,
                                 const vorn_string &control) {
  if (host == nullptr)
    return;
  vorn_string command(VORN_CMD_TEXT_PUT VORN_CMD_FIELD_OPEN);
  command += param;
  command += "=";
  command += value;
  command += VORN_CMD_FIELD_SEPARATOR;
  command += panel;
  command += VORN_CMD_FIELD_SEPARATOR;
  command += control;
  command += VORN_CMD_FIELD_CLOSE;
  send(command);
}

void vorn_script_helper::textGet(const vorn_string &param, const vorn_string &panel,
                                 const vorn_string &control, vorn_string &out) {
  if (host == nullptr) {
    out = "";
    return;
  }
  vorn_string command(VORN_CMD_TEXT_GET VORN_CMD_FIELD_OPEN);
  command += panel;
  command += VORN_CMD_FIELD_SEPARATOR;
  command += control;
  command += VORN_CMD_FIELD_SEPARATOR;
  command += param;
  command += VORN_CMD_FIELD_CLOSE;
  // No answer, and an answer that cannot be copied or split for want of memory, leave `out` empty.
  void *answer = send(command);
  if (answer == nullptr) {
    out = "";
    return;
  }
  vorn_string reply = takeAnswer(answer);
  if (reply.failed()) {
    out = "";
    return;
  }
  if (param == "all") {
    out = static_cast<vorn_string &&>(reply);
    return;
  }
  vorn_string name, value;
  if (reply.split('=', name, value) < 0) {
    out = "";
    return;
  }
  if (name == param) {
    out = static_cast<vorn_string &&>(value);
    return;
  }
  debugPrint("textGet: value returned \"%1\" was not the value requested \"%2\" (value returned was \"%3\" "
             "from control \"%4\", on panel \"%5\")",
             name, param, reply, control, panel);
  out = "";
}

vorn_stringlist vorn_script_helper::controlList(const vorn_string &panel, const vorn_string &pattern) {
  if (host == nullptr)
    return vorn_stringlist();
  const vorn_string command = vorn_string(VORN_CMD_CONTROL_LIST VORN_CMD_FIELD_OPEN
                                          "%1" VORN_CMD_FIELD_SEPARATOR "%2" VORN_CMD_FIELD_CLOSE)
                                  .arg(panel)
                                  .arg(pattern);
  void *answer = send(command);
  if (answer == nullptr)
    return vorn_stringlist();
  const vorn_string ids = takeAnswer(answer);
  if (ids.failed()) // out of memory: no answer
    return vorn_stringlist();
  return vorn_stringlist(ids, ',');
}

void vorn_script_helper::sendEt(int id) {
  if (host == nullptr)
    return;
  // "ET %d": the plain decimal text, built without the cost of a printf.
  vorn_string command(VORN_CMD_SEND_ET " ");
  command += vorn_string(id, 0, 0, 10);
  send(command);
}

void vorn_script_helper::sendAs() {
  if (host == nullptr)
    return;
  char command[] = VORN_CMD_SEND_AS;
  host->callback(command, vorn_msg_command);
}

void vorn_script_helper::debugPrint(const vorn_string &format, const vorn_string &a1, const vorn_string &a2,
                                    const vorn_string &a3, const vorn_string &a4, const vorn_string &a5,
                                    const vorn_string &a6, const vorn_string &a7, const vorn_string &a8,
                                    const vorn_string &a9) {
  // One pass over the format: the lowest placeholder digit present takes a1, the next a2, and so on,
  // as filling one `arg` at a time would. Unlike that, a placeholder inside an argument is not filled
  // again: the "TG" diagnostic echoes the host's answer, and an answer holding many "%3" would
  // otherwise grow the text quadratically (a 40 KB answer took 2 GB and 20 s).
  const vorn_string *const args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
  const char *f = format.data();
  const unsigned n = format.length();
  auto placeholder = [f, n](unsigned i) {
    return i + 1 < n && f[i] == '%' && f[i + 1] >= '0' && f[i + 1] <= '9';
  };
  const vorn_string *byDigit[10] = {};
  for (unsigned i = 0; i < n; ++i)
    if (placeholder(i))
      byDigit[f[i + 1] - '0'] = &a1; // present; the argument is chosen below
  unsigned next = 0;
  for (const vorn_string *&slot : byDigit)
    if (slot != nullptr)
      slot = next < 9 ? args[next++] : nullptr;

  vorn_string text;
  unsigned from = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (!placeholder(i) || byDigit[f[i + 1] - '0'] == nullptr)
      continue;
    text.append(f + from, i - from);
    text += *byDigit[f[i + 1] - '0'];
    from = i + 2;
    ++i;
  }
  text.append(f + from, n - from);
  if (!text.failed()) // out of memory: no diagnostic rather than a cut one
    vorn_debug_output(text.data(), text.length());
}
