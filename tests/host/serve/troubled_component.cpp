// A component for vorn-host serve's fault reports: it shows panel 1 and then, on numbered event 11,
// makes a bad memory access; on 12, aborts; on 13, never returns; on 14, keeps a TG answer instead
// of handing it back (an ownership rule broken); on 15, ends the process with exit(3); on 16, takes
// 3 s to return; on 17, makes the library's unloading (its static destructor) a bad memory access.
// Every other message is left alone.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/mman.h>

#include "vorn_client_export.h"

namespace {
volatile bool forever = true;
// A page that may not be read: reading it is a bad memory access that no sanitizer reports first.
volatile char *unreadable() {
  static void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<volatile char *>(page);
}

// Runs when the library is unloaded.
struct unload_fault {
  bool armed = false;
  ~unload_fault() {
    if (armed)
      (void)*unreadable();
  }
} onUnload;

class troubled_component : public vorn_client_callback {
public:
  troubled_component(vorn_client_callback *host, const char *path) : host_(host) {
    const std::string show = "PS '1' '" + std::string(path) + "/p1.vorn_ui'";
    send(show.c_str());
  }
  ~troubled_component() override { send("AS"); }
  void *callback(void *data, int type) override {
    if (type != 4)
      return nullptr;
    switch (reinterpret_cast<std::intptr_t>(data)) {
    case 11:
      return reinterpret_cast<void *>(static_cast<std::intptr_t>(*unreadable()));
    case 12:
      std::abort();
    case 13:
      while (forever) {
      }
      break;
    case 14:
      send("TG '1' '11' 'text'"); // the answer is never handed back
      break;
    case 15:
      std::exit(3);
    case 16:
      std::this_thread::sleep_for(std::chrono::seconds(3));
      break;
    case 17:
      onUnload.armed = true;
      break;
    }
    return nullptr;
  }

private:
  void *send(const char *command) { return host_->callback(const_cast<char *>(command), 0); }
  vorn_client_callback *host_;
};
} // namespace

extern "C" VORN_EXPORT_ATTRIBUTE vorn_client_callback *load_vorn_client_script(vorn_client_callback *host,
                                                                               const char *path) {
  return new troubled_component(host, path ? path : "");
}
