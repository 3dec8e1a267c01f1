/*
 * Work handed to runApart is called in the caller's own process, so an exception it throws passes
 * straight to the caller and a crash ends the checker too. Only runSelf gives separation: it
 * starts this same executable again, waits for it, and turns its end into either an exit code or a
 * crash text.
 */
#include <windows.h>

#include <cstdio>
#include <vector>

#include "isolation.h"

namespace vorn_host {
namespace check {

bool canRunApart() { return false; }

bool runApart(const std::function<std::string()> &work, std::string &output, std::string &) {
  output = work();
  return true;
}

void discardDebugOutput() {}

void noteActivity(const std::string &) {}

std::string quoteArgument(const std::string &a) {
  // The rules CommandLineToArgvW and the C runtime read a command line by.
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: \" becomes \\\", while the one in a\b stays
    // single.
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Doubled, or a trailing backslash would escape the closing quote.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

bool runSelf(const std::string &arguments, int &exitCode, std::string &crash) {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  // A full buffer means the path was cut short.
  if (n == 0 || n >= sizeof self) {
    crash = "cannot find this program's own file";
    return false;
  }
  std::string line = quoteArgument(self) + " " + arguments;
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // Buffered text goes out before the child writes its own.
  std::fflush(nullptr);
  if (!CreateProcessA(self, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    crash = "cannot start a process (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Codes from here up are NTSTATUS errors, such as 0xC0000005 for an access violation; exitCode
  // is then left untouched.
  if (code >= 0xC0000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    crash = std::string("ended by exception ") + hex;
    return false;
  }
  exitCode = static_cast<int>(code);
  return true;
}

} // namespace check
} // namespace vorn_host
