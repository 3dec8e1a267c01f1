/*
 * Wraps a component so that whatever it throws, at creation or in a callback, reaches the caller
 * as one exception type whose text describes the original. Both paths run through the same
 * template, which catches, describes and throws anew.
 */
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
    // Through a reference to std::exception, typeid still gives the thrown object's own type, so
    // the text names the derived class.
    throw component_threw(exceptionTypeName(typeid(e)) + ": " + e.what());
  } catch (...) {
    throw component_threw("an exception of a type not derived from std::exception");
  }
}

class guarded_component final : public vorn_client_callback {
public:
  explicit guarded_component(component_handle inner) : inner_(std::move(inner)) {}
  void *callback(void *data, int type) override {
    return guard([&] { return inner_->callback(data, type); });
  }

private:
  component_handle inner_; // deleted with this wrapper
};

} // namespace

std::string exceptionTypeName(const std::type_info &type) {
#if defined(__GNUG__)
  int status = 0;
  // The demangled name is a malloc block that the caller must free; null means demangling failed,
  // and the raw name is returned.
  char *readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (readable != nullptr) {
    std::string out = readable;
    std::free(readable);
    return out;
  }
#endif
  return type.name();
}

component_handle createGuarded(const component_library &library, vorn_client_callback *host,
                               const char *path) {
  component_handle inner = guard([&] { return library.create(host, path); });
  if (inner == nullptr)
    return nullptr;
  return component_handle(new guarded_component(std::move(inner)));
}

} // namespace check
} // namespace vorn_host
