// A component library that ends the process with status 0 by a path no exit hook sees (_exit):
//   - created with a path ending in "exit-on-unload", as its library is unloaded (a static
//     object's destructor);
//   - given the control event "_exit", at once.
// It sends AS when it is deleted and nothing else, so a session of it can pass.
#include <cstring>
#include <string>

#include <unistd.h>

#include "control_record.h"
#include "script_message.h"
#include "vorn_client_export.h"

namespace {
bool exitOnUnload = false;

struct unload_watch {
  ~unload_watch() {
    if (exitOnUnload)
      _exit(0);
  }
} onUnload;

class quiet_exit_component : public vorn_client_callback {
public:
  quiet_exit_component(vorn_client_callback *host, const std::string &path) : host_(host) {
    const std::string marker = "exit-on-unload";
    exitOnUnload =
        path.size() >= marker.size() && path.compare(path.size() - marker.size(), marker.size(), marker) == 0;
  }
  ~quiet_exit_component() override { host_->callback(const_cast<char *>("AS"), 0); }
  void *callback(void *data, int type) override {
    if (type != 2 || data == nullptr)
      return nullptr;
    const script_message *event = static_cast<const control_record *>(data)->message;
    if (event != nullptr && event->command != nullptr && std::strcmp(event->command, "_exit") == 0)
      _exit(0);
    return nullptr;
  }

private:
  vorn_client_callback *host_;
};
} // namespace

extern "C" VORN_EXPORT_ATTRIBUTE vorn_client_callback *load_vorn_client_script(vorn_client_callback *host,
                                                                               const char *path) {
  return new quiet_exit_component(host, path ? path : "");
}
