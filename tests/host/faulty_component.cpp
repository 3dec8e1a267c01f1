// A component library that breaks the protocol on purpose, for the host's error reporting: it keeps a
// "TG" answer instead of handing it back, sends a command the host does not know, and sends "AS"
// twice when deleted.
#include <string>

#include "vorn_client_export.h"

namespace {
class faulty_component : public vorn_client_callback {
public:
  faulty_component(vorn_client_callback *host, const char *path) : host_(host) {
    const std::string show = "PS '1' '" + std::string(path) + "/p1.vorn_ui'";
    send(show.c_str());
  }
  ~faulty_component() override {
    send("AS");
    send("AS");
  }
  void *callback(void *, int type) override {
    if (type == 2) {
      send("TG '1' '11' 'text'"); // the answer is never handed back
      send("ZZ '1'");
    }
    return nullptr;
  }

private:
  void *send(const char *command) {
    return host_ ? host_->callback(const_cast<char *>(command), 0) : nullptr;
  }
  vorn_client_callback *host_;
};
} // namespace

extern "C" VORN_EXPORT_ATTRIBUTE vorn_client_callback *load_vorn_client_script(vorn_client_callback *host,
                                                                               const char *path) {
  return new faulty_component(host, path ? path : "");
}
