// Vantrel.dll as a host process sees it: loading it and living one component through it starts no
// thread and puts no exception handler in front of the host's own; and with the DLL's malloc, calloc
// and realloc failing from the Nth call on, for every N up to what a creation needs, the export
// returns null and sends nothing until it is given enough, then creates a whole component.
// Usage: dll_in_process_test DLL. Exit code 0 when every check holds.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check/platform/import_table.h"
#include "message_types.h"
#include "vorn_client_export.h"

namespace {

int failures = 0;
void check(bool ok, const char *what, long n = -1) {
  if (n >= 0)
    std::printf("%s  %s (%ld)\n", ok ? "ok  " : "FAIL", what, n);
  else
    std::printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
  failures += ok ? 0 : 1;
}

// The DLL's allocations: counted while armed; the one numbered failFrom and every later one fail.
bool armed = false;
long failFrom = 0;
long counted = 0;
void *(*realMalloc)(size_t) = nullptr;
void *(*realCalloc)(size_t, size_t) = nullptr;
void *(*realRealloc)(void *, size_t) = nullptr;
bool fails() { return armed && counted++ >= failFrom; }
void *dllMalloc(size_t size) { return fails() ? nullptr : realMalloc(size); }
void *dllCalloc(size_t count, size_t size) { return fails() ? nullptr : realCalloc(count, size); }
void *dllRealloc(void *block, size_t size) { return fails() ? nullptr : realRealloc(block, size); }

// Counts what the component sends; the host's own work allocates nothing of the DLL's.
class counting_host : public vorn_client_callback {
public:
  void *callback(void *data, int type) override {
    if (type == vorn_msg_command && data != nullptr) {
      ++commands;
      last_is_as = std::strcmp(static_cast<const char *>(data), "AS") == 0;
      return accepted;
    }
    ++others;
    return nullptr;
  }
  int commands = 0;
  int others = 0;
  bool last_is_as = false;
  char accepted[3] = {'o', 'k', '\0'};
};

long threadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return -1;
  long n = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId())
      ++n;
  CloseHandle(snapshot);
  return n;
}

// The thread-naming exception debuggers use: a process's first handler must still see it.
const DWORD thread_naming = 0x406D1388;
bool ourHandlerSawIt = false;
LONG CALLBACK firstHandler(EXCEPTION_POINTERS *info) {
  if (info->ExceptionRecord->ExceptionCode != thread_naming)
    return EXCEPTION_CONTINUE_SEARCH;
  ourHandlerSawIt = true;
  return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dll_in_process_test DLL\n");
    return 2;
  }
  void *ours = AddVectoredExceptionHandler(1, firstHandler);
  const long threadsBefore = threadsOfThisProcess();
  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll == nullptr) {
    std::fprintf(stderr, "%s: cannot be loaded (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  vorn_client_load_function *load = reinterpret_cast<vorn_client_load_function *>(
      reinterpret_cast<void *>(GetProcAddress(dll, vorn_client_export_name)));
  if (load == nullptr) {
    std::fprintf(stderr, "%s: no export %s\n", argv[1], vorn_client_export_name);
    return 2;
  }

  {
    counting_host host;
    vorn_client_callback *component = load(&host, "panels");
    check(component != nullptr && host.commands == 1, "a component is created and shows its panel");
    if (component != nullptr) {
      component->callback(reinterpret_cast<void *>(5), vorn_msg_numbered_event);
      vorn_client_delete(component);
    }
    check(host.last_is_as, "and says goodbye last");
  }
  check(threadsOfThisProcess() == threadsBefore, "loading the DLL and a life through it start no thread");
  ourHandlerSawIt = false;
  RaiseException(thread_naming, 0, 0, nullptr);
  check(ourHandlerSawIt, "the host's first vectored handler still sees the thread-naming exception");
  RemoveVectoredExceptionHandler(ours);

  realMalloc = reinterpret_cast<void *(*)(size_t)>(
      vorn_host::check::replaceImport(dll, "msvcrt.dll", "malloc", reinterpret_cast<void *>(dllMalloc)));
  realCalloc = reinterpret_cast<void *(*)(size_t, size_t)>(
      vorn_host::check::replaceImport(dll, "msvcrt.dll", "calloc", reinterpret_cast<void *>(dllCalloc)));
  realRealloc = reinterpret_cast<void *(*)(void *, size_t)>(
      vorn_host::check::replaceImport(dll, "msvcrt.dll", "realloc", reinterpret_cast<void *>(dllRealloc)));
  check(realMalloc != nullptr, "the DLL's malloc import is replaced");
  if (realMalloc == nullptr)
    return 1;
  if (realCalloc == nullptr)
    realCalloc = calloc;
  if (realRealloc == nullptr)
    realRealloc = realloc;

  // A path long enough that its copy and the panel command need the heap.
  char path[300];
  std::memset(path, 'p', sizeof path - 1);
  path[sizeof path - 1] = '\0';
  long needed = 0;
  {
    counting_host host;
    counted = 0;
    failFrom = 1L << 30;
    armed = true;
    vorn_client_callback *component = load(&host, path);
    armed = false;
    needed = counted;
    check(component != nullptr, "with every allocation granted the component is created");
    if (component != nullptr)
      vorn_client_delete(component);
  }
  check(needed >= 3, "a creation with a long path allocates the object, the path and the command", needed);
  bool allNull = true, allSilent = true;
  for (long n = 0; n < needed; ++n) {
    counting_host host;
    counted = 0;
    failFrom = n;
    armed = true;
    vorn_client_callback *component = load(&host, path);
    armed = false;
    allNull = allNull && component == nullptr;
    allSilent = allSilent && host.commands == 0 && host.others == 0;
    if (component != nullptr)
      vorn_client_delete(component);
  }
  check(allNull, "allocations failing from any one before the last: the export returns null", needed);
  check(allSilent, "and nothing is sent", needed);
  {
    counting_host host;
    counted = 0;
    failFrom = needed;
    armed = true;
    vorn_client_callback *component = load(&host, path);
    armed = false;
    check(component != nullptr && host.commands == 1, "given all it needs the creation completes");
    if (component != nullptr)
      vorn_client_delete(component);
  }
  return failures == 0 ? 0 : 1;
}
