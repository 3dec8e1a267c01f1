#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

bool canRunApart() { return false; }

bool runApart(const std::function<std::string()> &work, std::string &output, std::string &, unsigned long) {
  output = work();
  return true;
}

void discardDebugOutput() {}

namespace {
char activity[1024];
char activityFile[MAX_PATH];

LONG WINAPI endOnCrash(EXCEPTION_POINTERS *info) {
  HANDLE f =
      CreateFileA(activityFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(f, activity, static_cast<DWORD>(std::strlen(activity)), &written, nullptr);
    CloseHandle(f);
  }
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string readFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

void noteActivity(const std::string &what) {
  const std::size_t n = what.size() < sizeof activity - 1 ? what.size() : sizeof activity - 1;
  std::memcpy(activity, what.data(), n);
  activity[n] = '\0';
}

void prepareChild(const std::string &resultFile) {
  const std::string name = resultFile + ".activity";
  if (name.size() < sizeof activityFile)
    std::memcpy(activityFile, name.c_str(), name.size() + 1);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(endOnCrash);
}

std::string quoteArgument(const std::string &a) {
  // The rules CommandLineToArgvW and the C runtime read a command line by.
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

bool runSelf(const std::string &arguments, std::string &output, std::string &crash, unsigned long seconds) {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  char folder[MAX_PATH], file[MAX_PATH];
  if (n == 0 || n >= sizeof self || GetTempPathA(sizeof folder, folder) == 0 ||
      GetTempFileNameA(folder, "vck", 0, file) == 0) {
    crash = "cannot find this program's own file or a temporary file";
    return false;
  }
  const std::string resultFile = file, activityFile = resultFile + ".activity";
  std::string line = quoteArgument(self) + " " + arguments + " --result-file " + quoteArgument(resultFile);
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::fflush(nullptr);
  if (!CreateProcessA(self, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    crash = "cannot start a process (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const DWORD wait = seconds == 0 || seconds > 4000000ul ? INFINITE : static_cast<DWORD>(seconds * 1000);
  const bool timedOut = WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT;
  if (timedOut) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  output = readFile(resultFile);
  const std::string last = readFile(activityFile);
  DeleteFileA(resultFile.c_str());
  DeleteFileA(activityFile.c_str());
  if (!timedOut && code == 0 && !output.empty())
    return true;
  char how[64];
  if (timedOut)
    std::snprintf(how, sizeof how, "ran out of time (%lu s) and was killed", seconds);
  else if (code >= 0xC0000000u)
    std::snprintf(how, sizeof how, "ended by exception 0x%08lX", static_cast<unsigned long>(code));
  else
    std::snprintf(how, sizeof how, "ended with status %lu and no result", static_cast<unsigned long>(code));
  crash = how;
  if (!last.empty())
    crash += " while " + last;
  return false;
}

} // namespace check
} // namespace vorn_host
