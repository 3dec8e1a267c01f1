// vorn_script_helper: the base class of every script component.
//
// It keeps the link to the host, routes each host message to a virtual handler with a typed view of
// its data, turns a parent request's reply into a block the host can take and frees it when handed
// back, builds and sends the host commands, and (when switched on) fans alarm states out to the
// panel's indicators. A component overrides the handlers and its destructor, never `callback`.
//
// Nothing here throws, and nothing needs the exception machinery: out of memory, a command whose text
// could not be built whole is not sent, a reply that could not be built is answered with null, and
// a text read from the host that could not be copied counts as no answer (see vorn_string). The
// component itself is allocated with malloc, so a failed allocation gives null, not an exception.
#ifndef VORN_SCRIPT_HELPER_H
#define VORN_SCRIPT_HELPER_H

#include "script_notices.h"
#include "vorn_client_callback.h"
#include "vorn_string.h"
#include "vorn_stringlist.h"

class vorn_script_helper : public vorn_client_callback {
public:
  // `host` may be null (then no command is ever sent); it is not owned and must outlive this object.
  // `path` is copied; null is taken as empty.
  vorn_script_helper(vorn_client_callback *host, const char *path);
  // Sends "AS" to the host, the last message of the component's life.
  ~vorn_script_helper() override;
  vorn_script_helper(const vorn_script_helper &) = delete;
  vorn_script_helper &operator=(const vorn_script_helper &) = delete;

  // Components live in malloc blocks: a `new` that cannot allocate yields null and runs no
  // constructor, without an exception.
  static void *operator new(decltype(sizeof 0) size) noexcept;
  static void operator delete(void *block) noexcept;

  // Ends the component's making; the export calls it once the constructors have run. False when the
  // component ran out of memory while it was made, before it sent anything (its path could not be
  // copied, or its first command could not be built): it has then sent nothing and sends nothing
  // more, not even "AS", and the export deletes it and returns null (vorn_component_export.h). True
  // otherwise: from then on running out of memory drops only the texts it could not build. A
  // component made without the export is made once it has sent a command or received a message.
  bool finishCreation();

  // The dispatcher: every host message comes in here (types in message_types.h).
  void *callback(void *data, int type) override;

  // Handler slots, in order.
  virtual void controlEvent(control_notice *notice) = 0;        // type 2
  virtual int event1(record_notice *notice) = 0;                // type 1; result ignored
  virtual vorn_string parentRequest(parent_notice *notice) = 0; // type 3; the reply, empty for none
  virtual void event7(record_notice *notice);                   // type 7; does nothing
  virtual void numberedEvent(int id) = 0;                       // type 4
  virtual void event6(record_notice *notice);                   // type 6; does nothing

  // Host commands. Each sends one command text with type 0; none sends anything when `host` is null.
  // PS '{id}' '{path}/{file}'[ '{extra}']. True when the host's answer is not null, or when there is no host.
  bool panelShow(const vorn_string &id, const vorn_string &file, const vorn_string &extra);
  // TP '{param}={value}' '{panel}' '{control}'.
  void textPut(const vorn_string &param, const vorn_string &value, const vorn_string &panel,
               const vorn_string &control);
  // TG '{panel}' '{control}' '{param}'. `out` receives the property's value, the whole answer for
  // "all", or empty for no answer or an answer naming another property (after a diagnostic).
  void textGet(const vorn_string &param, const vorn_string &panel, const vorn_string &control,
               vorn_string &out);
  // XI '{panel}' '{pattern}'. The ids the host lists, empty for no answer.
  vorn_stringlist controlList(const vorn_string &panel, const vorn_string &pattern);
  // ET {id}.
  void sendEt(int id);
  // AS. Sent by the destructor only.
  void sendAs();

  // Fills the placeholders of `format`, lowest first, with a1 to a9 (an argument's own placeholders stay as
  // they are) and writes it to the debug output, no line end added.
  void debugPrint(const vorn_string &format, const vorn_string &a1 = vorn_string(),
                  const vorn_string &a2 = vorn_string(), const vorn_string &a3 = vorn_string(),
                  const vorn_string &a4 = vorn_string(), const vorn_string &a5 = vorn_string(),
                  const vorn_string &a6 = vorn_string(), const vorn_string &a7 = vorn_string(),
                  const vorn_string &a8 = vorn_string(), const vorn_string &a9 = vorn_string());

  // Sets every "alm_" indicator of panel 1 to `state` and applies its level (see alarm_actions.cpp).
  void alarmAction(const vorn_string &state);

protected:
  vorn_client_callback *host; // the host's object, or null; never owned
  vorn_string path;           // directory the panel files are named relative to
  bool handleAlarms; // control events pass the alarm interception first; false until a component sets it

private:
  enum class life_stage : unsigned char {
    making,   // being constructed, nothing sent yet
    made,     // handed over, spoken or called: nothing that fails changes what is sent
    stillborn // out of memory while making, before anything was sent: `host` is cleared, so that
              // nothing is ever sent
  };
  life_stage life;

  // Sends `command` with type 0 and returns the host's answer (null without a host). A failed text is
  // not sent and answers null; while the component is being made, before anything was sent, it
  // leaves the component stillborn.
  void *send(const vorn_string &command);
  void *refuse(); // the out-of-memory part of `send`, apart so that `send` stays small
  // Copies a non-null "TG" or "XI" answer and hands the host's text back with type 5, before anything
  // else is sent and also when the copy fails (the result is then failed, and the callers take it as
  // no answer); the host's text is never read again.
  vorn_string takeAnswer(void *answer);
  // The alarm interception: takes "ActionAll"/"AckAll" events, passes the rest to controlEvent.
  void interceptAlarm(control_notice *notice);
};

#endif
