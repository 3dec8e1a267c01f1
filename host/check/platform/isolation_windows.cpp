// Windows: a job runs in this program started again (check --job NAME --job-input FILE --result-file
// FILE), which writes its framed end to the result file, sealed with a token it asks the checker for
// only once its work is done (through memory shared with the checker: a mapping named after the
// result file); an end without that token is not taken. What a forked job would inherit of the
// run, the inputs explored once for every check, goes with the job's input, so that no job explores
// again. Its standard output and error go to a
// temporary file when captured, read back head and tail. Its last activity and verdict are kept in
// the shared memory too, so that they survive however it ends: a crash, an exit, an abort. It runs in
// a job object killed on close, so nothing it starts outlives the checker or its time.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "check/explore.h"
#include "check/jobs.h"
#include "check/kept_output.h"
#include "check/platform/guarded_pages.h"
#include "check/platform/isolation.h"
#include "check/record_fields.h"

namespace vorn_host {
namespace check {

namespace {
// The shared notes: the last activity, the verdict, then the job's request for its token and the
// token the checker answers with. A job not started by runApart notes into a page of its own.
const std::size_t notesSize = 4096, verdictAt = 3072, requestAt = 3840, answeredAt = 3841, tokenAt = 3848,
                  tokenRoom = 64;
char ownNotes[notesSize];
const int startAttempts = 5;
char *notes = ownNotes;

// The mapping's name, from the job's process id and its result file's name (no backslash may appear
// in it).
std::string notesName(DWORD job, const std::string &resultFile) {
  const std::size_t slash = resultFile.find_last_of("\\/");
  return "Local\\vorn-check-" + std::to_string(job) + "-" +
         resultFile.substr(slash == std::string::npos ? 0 : slash + 1);
}

void putText(std::size_t at, std::size_t room, const char *text, std::size_t n) {
  if (n > room - 1)
    n = room - 1;
  std::memcpy(notes + at, text, n);
  notes[at + n] = '\0';
}

LONG WINAPI endOnCrash(EXCEPTION_POINTERS *info) {
  const EXCEPTION_RECORD *e = info->ExceptionRecord;
  if (e->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e->NumberParameters >= 2)
    if (const char *rule = retiredRule(reinterpret_cast<const void *>(e->ExceptionInformation[1])))
      noteVerdict(rule);
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string readFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The captured output's head and tail, read through in pieces.
std::string readKept(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  kept_output kept;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    kept.add(buffer, static_cast<std::size_t>(in.gcount()));
  return kept.text();
}

// The rules CommandLineToArgvW and the C runtime read a command line by.
std::string quoteArgument(const std::string &a) {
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

std::string temporaryFile() {
  char folder[MAX_PATH], file[MAX_PATH];
  if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "vck", 0, file) == 0)
    return std::string();
  return file;
}
} // namespace

void noteActivity(const std::string &what) { putText(0, verdictAt, what.data(), what.size()); }

void noteVerdict(const char *rule) { putText(verdictAt, requestAt - verdictAt, rule, std::strlen(rule)); }

apart_end runApart(const check_options &o, const apart_job &job, unsigned long seconds, bool capture) {
  apart_end end;
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string inputFile = temporaryFile(), resultFile = temporaryFile(),
                    outputFile = capture ? temporaryFile() : std::string();
  if (n == 0 || n >= sizeof self || inputFile.empty() || resultFile.empty() ||
      (capture && outputFile.empty())) {
    end.words = "could not be started: no file of this program or no temporary file";
    return end;
  }
  std::string input;
  putField(input, job.input);
  if (const input_vocabulary *shared = sharedInputs())
    putField(input, shared->serialize());
  std::ofstream(inputFile, std::ios::binary) << input;
  // The job's notes, made once it exists (its process id names them) and before it runs.
  HANDLE sharedNotes = nullptr;
  char *seen = nullptr;
  std::string line = quoteArgument(self);
  for (const std::string &a : optionArguments(o))
    line += " " + quoteArgument(a);
  line += " --job " + quoteArgument(job.name) + " --job-input " + quoteArgument(inputFile) +
          " --result-file " + quoteArgument(resultFile);
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (capture) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process;
  std::fflush(nullptr);
  // Started suspended, so that the notes it opens by its own process id exist before it runs. A start
  // that fails is tried again a few times: nothing of the job ran, and under wine on a loaded machine
  // a start now and then fails with an internal error (1359) and succeeds the next time.
  bool begun = false;
  DWORD startError = 0;
  for (int attempt = 0; attempt < startAttempts && !begun; ++attempt) {
    if (attempt > 0)
      Sleep(200);
    begun = CreateProcessA(self, buffer.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                           &startup, &process) != 0;
    startError = begun ? 0 : GetLastError();
  }
  if (!begun) {
    end.words = "could not be started (Windows error " + std::to_string(startError) + ", " +
                std::to_string(startAttempts) + " attempts)";
    if (output != INVALID_HANDLE_VALUE)
      CloseHandle(output);
    DeleteFileA(inputFile.c_str());
    DeleteFileA(resultFile.c_str());
    return end;
  }
  // The job and every process it starts belong to a job object that ends them all when its last
  // handle closes: on a timeout, and when the checker itself is killed. Neither breakaway limit is
  // set, so no process in it can start one outside it (CREATE_BREAKAWAY_FROM_JOB is refused).
  HANDLE group = CreateJobObjectA(nullptr, nullptr);
  if (group != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(group, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(group, process.hProcess)) {
      CloseHandle(group);
      group = nullptr;
    }
  }
  sharedNotes = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, notesSize,
                                   notesName(process.dwProcessId, resultFile).c_str());
  if (sharedNotes != nullptr)
    seen = static_cast<char *>(MapViewOfFile(sharedNotes, FILE_MAP_WRITE, 0, 0, notesSize));
  ResumeThread(process.hThread);
  // Waits for the job's end, answering its request for a token when it makes one.
  std::string token;
  bool timedOut = false;
  const ULONGLONG started = GetTickCount64();
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    if (seen != nullptr && token.empty() && seen[requestAt] == 1) {
      token = freshToken();
      std::memcpy(seen + tokenAt, token.data(), token.size());
      MemoryBarrier();
      seen[answeredAt] = 1;
    }
    if (seconds != 0 && GetTickCount64() - started >= static_cast<ULONGLONG>(seconds) * 1000u) {
      timedOut = true;
      break;
    }
  }
  if (timedOut) {
    if (group == nullptr || !TerminateJobObject(group, 1))
      TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (group != nullptr)
    CloseHandle(group); // ends whatever the job started and left running
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (output != INVALID_HANDLE_VALUE)
    CloseHandle(output);
  const std::string framed = readFile(resultFile);
  if (seen != nullptr) {
    end.activity.assign(seen, strnlen(seen, verdictAt));
    end.verdict.assign(seen + verdictAt, strnlen(seen + verdictAt, requestAt - verdictAt));
    UnmapViewOfFile(seen);
  }
  if (sharedNotes != nullptr)
    CloseHandle(sharedNotes);
  if (capture)
    end.captured = readKept(outputFile);
  for (const std::string &f : {inputFile, resultFile, outputFile})
    if (!f.empty())
      DeleteFileA(f.c_str());
  char how[96];
  if (timedOut) {
    end.ended = apart_end::how::timed_out;
    std::snprintf(how, sizeof how, "ran out of time (%lu s) and was killed", seconds);
    end.words = how;
  } else if (code >= 0xC0000000u) {
    end.ended = apart_end::how::signalled;
    end.code = static_cast<int>(code);
    std::snprintf(how, sizeof how, "was ended by exception 0x%08lX", static_cast<unsigned long>(code));
    end.words = how;
  } else if (!(code == 0 && unframe(framed, token, end))) {
    end.ended = apart_end::how::exited;
    end.code = static_cast<int>(code);
    end.words = "ended the process with exit status " + std::to_string(code);
#if !defined(_WIN64)
    // abort's status. On 32-bit Windows a component DLL's C++ runtime unwinds with tables only it
    // knows (DWARF, registered per module), so it cannot pass the host's frames: an exception leaving
    // the DLL ends in that runtime's terminate, then abort. (64-bit unwinding goes through the
    // system's tables and the exception reaches the checker, as on ELF.)
    if (code == 3)
      end.words += " (abort: an exception that left the component ends so here)";
#endif
  }
  return end;
}

int serveJob(const check_options &o) {
  if (HANDLE shared =
          OpenFileMappingA(FILE_MAP_WRITE, FALSE, notesName(GetCurrentProcessId(), o.resultFile).c_str()))
    if (void *view = MapViewOfFile(shared, FILE_MAP_WRITE, 0, 0, notesSize))
      notes = static_cast<char *>(view); // kept mapped until the process ends
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(endOnCrash);
  const std::string input = readFile(o.jobInput);
  std::size_t at = 0;
  apart_job job{o.job, std::string()};
  std::string shared;
  std::size_t sharedAt = 0;
  input_vocabulary inputs;
  std::string framed;
  if (!takeField(input, at, job.input)) {
    putField(framed, "exception");
    putField(framed, "the job's input file " + o.jobInput + " is not whole");
  } else {
    if (takeField(input, at, shared) && inputs.deserialize(shared, sharedAt))
      shareInputs(inputs);
    framed = runJobFramed(o, job);
  }
  std::fflush(nullptr);
  if (notes == ownNotes)
    return 2; // no checker to ask for the token
  // Only now is the token asked for: nothing in this process had it before the work was done.
  notes[requestAt] = 1;
  while (static_cast<volatile char *>(notes)[answeredAt] != 1)
    Sleep(1);
  MemoryBarrier();
  const std::string token(notes + tokenAt, strnlen(notes + tokenAt, tokenRoom));
  std::ofstream out(o.resultFile, std::ios::binary);
  out << sealed(token, framed);
  out.close();
  return out ? 0 : 2;
}

} // namespace check
} // namespace vorn_host
