// A component library that ends the host's process, crashes or hangs when a control event asks it
// to, for the host's reports of where that happened. The event text picks what it does:
//   exit=N   calls exit(N)        crash   writes to an address never mapped (the first page)
//   abort    calls abort()        hang    never returns
// Any other event sends one "TP" so that there is something checked before the fault.
// Created with a path ending in "crash-on-create", it crashes while it is created.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "control_record.h"
#include "script_message.h"
#include "vorn_client_export.h"

namespace {
// Not null, which the undefined-behaviour sanitizer would stop first: an address in the first page.
int *volatile nowhere = reinterpret_cast<int *>(16);

class ending_component : public vorn_client_callback {
public:
  ending_component(vorn_client_callback *host, const char *path) : host_(host) {
    const std::string where = path;
    const std::string crashOnCreate = "crash-on-create";
    if (where.size() >= crashOnCreate.size() &&
        where.compare(where.size() - crashOnCreate.size(), crashOnCreate.size(), crashOnCreate) == 0)
      *nowhere = 1;
    const std::string show = "PS '1' '" + std::string(path) + "/p1.vorn_ui'";
    send(show.c_str());
  }
  ~ending_component() override { send("AS"); }
  void *callback(void *data, int type) override {
    if (type != 2 || data == nullptr)
      return nullptr;
    const script_message *event = static_cast<const control_record *>(data)->message;
    const char *text = event && event->command ? event->command : "";
    if (std::strcmp(text, "exit") == 0)
      std::exit(std::atoi(event->value ? event->value : "0"));
    if (std::strcmp(text, "abort") == 0)
      std::abort();
    if (std::strcmp(text, "crash") == 0)
      *nowhere = 1;
    if (std::strcmp(text, "hang") == 0)
      for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    send("TP 'text=seen' '1' '22'");
    return nullptr;
  }

private:
  void *send(const char *command) { return host_->callback(const_cast<char *>(command), 0); }
  vorn_client_callback *host_;
};
} // namespace

extern "C" VORN_EXPORT_ATTRIBUTE vorn_client_callback *load_vorn_client_script(vorn_client_callback *host,
                                                                               const char *path) {
  return new ending_component(host, path ? path : "");
}
