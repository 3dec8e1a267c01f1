#include "check/guarded_component.h"

#include <cstdlib>
#include <exception>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace vorn_host {
namespace check {

namespace {

// Runs `call`, turning whatever it throws into component_threw.
template <typename Call> auto guard(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::exception &e) {
    throw component_threw(exceptionTypeName(typeid(e)) + ": " + e.what());
  } catch (...) {
    throw component_threw("an exception of a type not derived from std::exception");
  }
}

class guarded_component final : public vorn_client_callback {
public:
  explicit guarded_component(vorn_client_callback *inner) : inner_(inner) {}
  ~guarded_component() override { vorn_client_delete(inner_); }
  guarded_component(const guarded_component &) = delete;
  guarded_component &operator=(const guarded_component &) = delete;
  void *callback(void *data, int type) override {
    return guard([&] { return inner_->callback(data, type); });
  }

private:
  vorn_client_callback *inner_;
};

} // namespace

std::string exceptionTypeName(const std::type_info &type) {
#if defined(__GNUG__)
  int status = 0;
  char *readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (readable != nullptr) {
    std::string out = readable;
    std::free(readable);
    return out;
  }
#endif
  return type.name();
}

vorn_client_callback *createGuarded(const component_library &library, vorn_client_callback *host,
                                    const char *path) {
  vorn_client_callback *inner = guard([&] { return library.create(host, path); });
  return inner == nullptr ? nullptr : new guarded_component(inner);
}

} // namespace check
} // namespace vorn_host
