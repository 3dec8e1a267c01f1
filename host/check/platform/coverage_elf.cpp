// ELF: the sanitizer coverage callbacks, the comparisons a component calls, and the library's places
// and functions read from its file. Nothing here allocates while the component runs: the tables are
// fixed, so the heap the checks measure is the component's alone.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "check/coverage.h"
#include "check/platform/elf_symbols.h"

namespace vorn_host {
namespace check {

namespace {

// Distinct places reached: return addresses (trace-pc) or guard addresses (trace-pc-guard).
const std::size_t placeSlots = 1u << 17;
std::uintptr_t places[placeSlots];
std::size_t placeCount = 0;

// The library watched: its executable range and load bias.
std::uintptr_t textLow = 0, textHigh = 0, loadBias = 0;
bool ranCode = false;          // an instrumented callback has come
std::uintptr_t callTarget = 0; // what trace-pc's call instructions call (the PLT stub or GOT slot)
bool callThroughSlot = false;  // the call is "call *slot(%rip)"
const std::uintptr_t *pcTable = nullptr, *pcTableEnd = nullptr; // clang's pc-table: every place

bool inLibrary(std::uintptr_t pc) { return pc >= textLow && pc < textHigh; }

// The slot holding `pc`, or the empty one where it would go.
std::size_t slotOf(std::uintptr_t pc) {
  std::size_t i = (pc * 0x9e3779b97f4a7c15ull) >> 47 & (placeSlots - 1);
  while (places[i] != 0 && places[i] != pc)
    i = (i + 1) & (placeSlots - 1);
  return i;
}

void addPlace(std::uintptr_t pc) {
  const std::size_t i = slotOf(pc);
  if (places[i] != 0 || placeCount + 1 >= placeSlots) // known, or full: no more places told apart
    return;
  places[i] = pc;
  ++placeCount;
}

bool hasPlace(std::uintptr_t pc) { return places[slotOf(pc)] == pc; }

// Comparison features: (place, distance of the operands), in a table of their own.
const std::size_t featureSlots = 1u << 16;
std::uint64_t features[featureSlots];
std::size_t featureTotal = 0;

// The library's code that is not its own (the kit's inline functions, the standard library's
// templates compiled into it), as sorted [start, end) offsets from its load bias, read when it is
// watched. Their comparisons are of the kit's work (lengths of the texts it is given, the path
// among them), not what the component tests for.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> otherCode;

// Whether a comparison at `pc` (a return address) is the component's own. None is before the
// library is watched.
bool ownPlace(std::uintptr_t pc) {
  if (textHigh == 0)
    return false;
  const std::uintptr_t offset = pc - loadBias - 1;
  auto it = std::upper_bound(
      otherCode.begin(), otherCode.end(), offset,
      [](std::uintptr_t o, const std::pair<std::uintptr_t, std::uintptr_t> &r) { return o < r.first; });
  return it == otherCode.begin() || offset >= (it - 1)->second;
}

// Far from any count or limit a component holds: at least 2^27 away from 0.
bool addressLike(long long v) { return v >= (1ll << 27) || v <= -(1ll << 27); }

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] void noteFeature(std::uintptr_t pc, long long a, long long b) {
  if (featureTotal * 2 >= featureSlots)
    return;
  const unsigned long long up = static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b);
  unsigned long long d = a > b ? up : 0 - up; // |a - b|, with no signed overflow
  // Two operands that look like addresses: only whether they are equal, since how far apart two
  // blocks lie is the allocator's layout, which differs with the build and the path given.
  if (addressLike(a) && addressLike(b) && d != 0)
    d = 1024;
  const std::uint64_t f = static_cast<std::uint64_t>(pc) << 7 | (d < 64 ? d : d < 1024 ? 64 : 65);
  std::size_t i = (f * 0x9e3779b97f4a7c15ull) >> 48 & (featureSlots - 1);
  while (features[i] != 0) {
    if (features[i] == f)
      return;
    i = (i + 1) & (featureSlots - 1);
  }
  features[i] = f;
  ++featureTotal;
}

// Numbers compared against in the component's own code, each kept once; `pending` holds those not
// yet taken.
const std::size_t numberSlots = 1u << 12;
long long numberTable[numberSlots];
bool numberUsed[numberSlots];
std::size_t numberCount = 0;
long long pendingNumbers[1024];
std::size_t pendingNumberCount = 0;

// How many numbers each comparison place gave: a loop's test of its counter against a length gives
// a new number on every turn, and beyond the first few they tell nothing (the counts and limits
// the component holds come from places that compare few values).
const std::size_t siteSlots = 1u << 12, numbersPerSite = 6;
std::uintptr_t sitePlace[siteSlots];
unsigned char siteNumbers[siteSlots];

bool siteFull(std::uintptr_t pc) {
  std::size_t i = (pc * 0x9e3779b97f4a7c15ull) >> 52 & (siteSlots - 1);
  for (std::size_t probes = 0; sitePlace[i] != 0 && sitePlace[i] != pc; ++probes) {
    if (probes == siteSlots)
      return false; // the table is full: no place is limited
    i = (i + 1) & (siteSlots - 1);
  }
  sitePlace[i] = pc;
  return siteNumbers[i] == numbersPerSite || (++siteNumbers[i], false);
}

// `n` compared at `pc`; `limited`: counted against the place's share (constants are not: a switch
// over many cases tests for each).
void noteNumber(long long n, std::uintptr_t pc, bool limited = true) {
  if (!ownPlace(pc) || n > INT_MAX || n < INT_MIN || numberCount * 2 >= numberSlots)
    return;
  std::size_t i = static_cast<std::size_t>(n * 0x9e3779b97f4a7c15ull >> 52) & (numberSlots - 1);
  while (numberUsed[i]) {
    if (numberTable[i] == n)
      return;
    i = (i + 1) & (numberSlots - 1);
  }
  if (limited && siteFull(pc))
    return;
  numberUsed[i] = true;
  numberTable[i] = n;
  ++numberCount;
  if (pendingNumberCount < sizeof pendingNumbers / sizeof *pendingNumbers)
    pendingNumbers[pendingNumberCount++] = n;
}

// Constants the component's own code compares against, each kept once, in the order first seen.
long long constants[1024];
std::size_t constantCount = 0, constantsTaken = 0;

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] void noteConstant(long long n, std::uintptr_t pc) {
  noteNumber(n, pc, false);
  if (!ownPlace(pc) || n > INT_MAX || n < INT_MIN || constantCount == sizeof constants / sizeof *constants)
    return;
  for (std::size_t i = 0; i < constantCount; ++i)
    if (constants[i] == n)
      return;
  constants[constantCount++] = n;
}

// Texts compared against (up to 64 bytes), each kept once.
const std::size_t textSlots = 512, textBytes = 64;
char texts[textSlots][textBytes];
unsigned char textLength[textSlots];
std::size_t textCount = 0, textsTaken = 0;

void noteText(const void *p, std::size_t n) {
  if (p == nullptr || n == 0 || n > textBytes || textCount == textSlots)
    return;
  for (std::size_t i = 0; i < textCount; ++i)
    if (textLength[i] == n && std::equal(texts[i], texts[i] + n, static_cast<const char *>(p)))
      return;
  std::copy(static_cast<const char *>(p), static_cast<const char *>(p) + n, texts[textCount]);
  textLength[textCount++] = static_cast<unsigned char>(n);
}

std::size_t boundedLength(const char *s, std::size_t max) {
  std::size_t n = 0;
  while (n <= max && s[n] != '\0')
    ++n;
  return n;
}

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] void noteTexts(std::uintptr_t caller, const void *a, const void *b, std::size_t n) {
  if (!inLibrary(caller))
    return;
  noteText(a, n);
  noteText(b, n);
}

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] void noteStrings(std::uintptr_t caller, const char *a, const char *b, std::size_t max) {
  if (!inLibrary(caller) || a == nullptr || b == nullptr)
    return;
  noteText(a, boundedLength(a, std::min(max, textBytes)));
  noteText(b, boundedLength(b, std::min(max, textBytes)));
}

// The C library's memcmp, found when the program starts: this file's memcmp takes its place in the
// whole process, the host's own comparisons of lent texts included (megabytes a check), and the
// library's is many times faster than a loop of ours. Null until found: compareBytes then.
using compare_bytes = int (*)(const void *, const void *, std::size_t);
compare_bytes libraryMemcmp = nullptr;
[[maybe_unused]] __attribute__((constructor)) void findLibraryMemcmp() {
  libraryMemcmp = reinterpret_cast<compare_bytes>(dlsym(RTLD_NEXT, "memcmp"));
}

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] int compareBytes(const void *a, const void *b, std::size_t n) {
  if (libraryMemcmp != nullptr)
    return libraryMemcmp(a, b, n);
  const unsigned char *x = static_cast<const unsigned char *>(a), *y = static_cast<const unsigned char *>(b);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) { // a word at a time up to the first difference
    std::uint64_t u, v;
    __builtin_memcpy(&u, x + i, 8);
    __builtin_memcpy(&v, y + i, 8);
    if (u != v)
      break;
  }
  for (; i < n; ++i)
    if (x[i] != y[i])
      return x[i] < y[i] ? -1 : 1;
  return 0;
}

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] int compareStrings(const char *a, const char *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
    if (x == 0)
      return 0;
  }
  return 0;
}

// The first trace-pc call tells what its call instructions look like, for counting them.
// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] void learnCall(std::uintptr_t ret) {
#if defined(__x86_64__) || defined(__i386__)
  const unsigned char *r = reinterpret_cast<const unsigned char *>(ret);
  std::int32_t rel = 0;
  if (r[-5] == 0xE8) {
    std::memcpy(&rel, r - 4, 4);
    callTarget = ret + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(rel));
  } else if (r[-6] == 0xFF && r[-5] == 0x15) {
    std::memcpy(&rel, r - 4, 4);
    callTarget = ret + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(rel));
    callThroughSlot = true;
  }
#else
  (void)ret;
#endif
}

// Used by the callbacks below, which a sanitizer build leaves to its own runtime.
[[maybe_unused]] void reached(std::uintptr_t pc) {
  ranCode = true;
  addPlace(pc);
}

// The library's executable segment and load bias, from the loader's list.
struct find_library {
  std::string real;
  bool found = false;
};

int visit(dl_phdr_info *info, std::size_t, void *data) {
  find_library *f = static_cast<find_library *>(data);
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
    return 0;
  char *real = realpath(info->dlpi_name, nullptr);
  const bool same = real != nullptr && f->real == real;
  std::free(real);
  if (!same)
    return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto &ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0) {
      textLow = info->dlpi_addr + ph.p_vaddr;
      textHigh = textLow + ph.p_memsz;
      loadBias = info->dlpi_addr;
      f->found = true;
      return 1;
    }
  }
  return 0;
}

// The instrumented places of the library: every call of the trace-pc callback in its code, as the
// return address the callback sees (x86: direct and slot calls), or clang's pc-table.
std::vector<std::uintptr_t> allPlaces() {
  std::vector<std::uintptr_t> out;
  if (pcTable != nullptr) {
    for (const std::uintptr_t *p = pcTable; p + 1 < pcTableEnd + 1 && p < pcTableEnd; p += 2)
      out.push_back(p[0]);
    return out;
  }
#if defined(__x86_64__) || defined(__i386__)
  if (callTarget == 0)
    return out;
  const unsigned char *code = reinterpret_cast<const unsigned char *>(textLow);
  const std::size_t size = textHigh - textLow;
  const std::size_t length = callThroughSlot ? 6 : 5;
  for (std::size_t i = 0; i + length <= size; ++i) {
    if (callThroughSlot ? (code[i] != 0xFF || code[i + 1] != 0x15) : code[i] != 0xE8)
      continue;
    std::int32_t rel = 0;
    std::memcpy(&rel, code + i + length - 4, 4);
    const std::uintptr_t ret = textLow + i + length;
    if (ret + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(rel)) == callTarget)
      out.push_back(ret);
  }
#endif
  return out;
}

struct function_symbol {
  std::uintptr_t start = 0, size = 0;
  std::string name;
};

// The library's functions with their code (sized), demangled, by their start in the file.
std::vector<function_symbol> functionsOf(const std::string &file) {
  std::vector<function_symbol> out;
  std::vector<elf_symbol> symbols;
  std::string error;
  if (!elfSymbols(file, symbol_table::full, symbols, error))
    return out; // a stripped library: its places are counted, its functions are not known
  for (const elf_symbol &s : symbols)
    if (s.type == STT_FUNC && s.size != 0)
      out.push_back(
          {static_cast<std::uintptr_t>(s.value), static_cast<std::uintptr_t>(s.size), demangledName(s.name)});
  std::sort(out.begin(), out.end(),
            [](const function_symbol &a, const function_symbol &b) { return a.start < b.start; });
  return out;
}

// Code the component's sources compile from headers that are not the component's: the standard
// library's templates and the kit's inline functions. Not counted as its own.
bool ownCode(const std::string &name) {
  // The kit's names all begin with "vorn_" (its strings, its helper class, its byte copies).
  static const char *const others[] = {
      "std::", "__gnu_cxx::",      "__cxxabiv1::",    "operator new",    "operator delete",
      "vorn_", "control_notice::", "parent_notice::", "record_notice::", "script_message"};
  for (const char *o : others)
    if (name.compare(0, std::strlen(o), o) == 0)
      return false;
  return true;
}

} // namespace

namespace coverage {

void watch(const std::string &file) {
  char *real = realpath(file.c_str(), nullptr);
  find_library f;
  f.real = real ? real : file;
  std::free(real);
  dl_iterate_phdr(visit, &f);
  otherCode.clear();
  for (const function_symbol &fn : functionsOf(file))
    if (!ownCode(fn.name))
      otherCode.emplace_back(fn.start, fn.start + fn.size);
}

bool instrumented() { return ranCode; }
std::size_t reachedCount() { return placeCount; }
std::size_t featureCount() { return featureTotal; }

std::vector<long long> takeNumbers() {
  std::vector<long long> out(pendingNumbers, pendingNumbers + pendingNumberCount);
  pendingNumberCount = 0;
  return out;
}

std::vector<long long> takeConstants() {
  std::vector<long long> out(constants + constantsTaken, constants + constantCount);
  constantsTaken = constantCount;
  return out;
}

std::vector<std::string> takeTexts() {
  std::vector<std::string> out;
  for (; textsTaken < textCount; ++textsTaken)
    out.emplace_back(texts[textsTaken], textLength[textsTaken]);
  return out;
}

coverage_summary summarize(const std::string &file) {
  coverage_summary s;
  s.instrumented = ranCode;
  if (!ranCode) {
    s.why = "the library is not built for checking (no sanitizer coverage callback was called; "
            "vorn_add_check_test builds an instrumented copy)";
    return s;
  }
  std::vector<std::uintptr_t> all = allPlaces();
  // Functions: those holding an instrumented place, and of them those with a place reached.
  const std::vector<function_symbol> functions = functionsOf(file);
  std::map<std::size_t, bool> touched; // function index: reached
  auto functionAt = [&](std::uintptr_t pc) -> long {
    const std::uintptr_t offset = pc - loadBias - 1; // a return address follows its call
    auto it = std::upper_bound(functions.begin(), functions.end(), offset,
                               [](std::uintptr_t o, const function_symbol &f) { return o < f.start; });
    if (it == functions.begin())
      return -1;
    --it;
    return offset < it->start + it->size ? static_cast<long>(it - functions.begin()) : -1;
  };
  std::vector<std::uintptr_t> own;
  for (std::uintptr_t pc : all) {
    const long f = functionAt(pc);
    if (f >= 0 && !ownCode(functions[static_cast<std::size_t>(f)].name))
      continue;
    own.push_back(pc);
    if (f >= 0)
      touched[static_cast<std::size_t>(f)] |= hasPlace(pc);
  }
  s.sites = own.size();
  for (std::uintptr_t pc : own)
    s.reached += hasPlace(pc) ? 1 : 0;
  if (all.empty())
    s.reached = placeCount;
  s.functions = touched.size();
  std::set<std::string> never;
  for (const auto &t : touched) {
    if (t.second)
      ++s.functionsReached;
    else
      never.insert(functions[t.first].name);
  }
  s.neverReached.assign(never.begin(), never.end());
  if (all.empty())
    s.why = "the number of instrumented places is not known on this processor";
  return s;
}

} // namespace coverage

} // namespace check
} // namespace vorn_host

using namespace vorn_host::check;

// The callbacks an instrumented component library calls. Under a sanitizer build of this program the
// sanitizer runtime defines them (and the string comparisons) itself.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_SANITIZER_RUNTIME 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_SANITIZER_RUNTIME 1
#endif
#ifndef VORN_SANITIZER_RUNTIME
extern "C" {

__attribute__((visibility("default"))) void __sanitizer_cov_trace_pc() {
  const std::uintptr_t ret = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  if (callTarget == 0 && !ranCode)
    learnCall(ret);
  reached(ret);
}

__attribute__((visibility("default"))) void __sanitizer_cov_trace_pc_guard_init(std::uint32_t *start,
                                                                                std::uint32_t *stop) {
  for (std::uint32_t *g = start; g < stop; ++g)
    *g = 1;
}

__attribute__((visibility("default"))) void __sanitizer_cov_trace_pc_guard(std::uint32_t *guard) {
  if (*guard == 0)
    return;
  *guard = 0;
  reached(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

__attribute__((visibility("default"))) void __sanitizer_cov_pcs_init(const std::uintptr_t *begin,
                                                                     const std::uintptr_t *end) {
  pcTable = begin;
  pcTableEnd = end;
}

// A comparison's operands; in the const_ forms the first is a constant, what the code tests for.
#define VORN_CMP(name, T, noteFirst)                                                                         \
  __attribute__((visibility("default"))) void name(T a, T b) {                                               \
    const long long x = static_cast<long long>(static_cast<std::make_signed<T>::type>(a));                   \
    const long long y = static_cast<long long>(static_cast<std::make_signed<T>::type>(b));                   \
    const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));                 \
    noteFirst(x, pc);                                                                                        \
    noteNumber(y, pc);                                                                                       \
    noteFeature(pc, x, y);                                                                                   \
  }
VORN_CMP(__sanitizer_cov_trace_cmp1, std::uint8_t, noteNumber)
VORN_CMP(__sanitizer_cov_trace_cmp2, std::uint16_t, noteNumber)
VORN_CMP(__sanitizer_cov_trace_cmp4, std::uint32_t, noteNumber)
VORN_CMP(__sanitizer_cov_trace_cmp8, std::uint64_t, noteNumber)
VORN_CMP(__sanitizer_cov_trace_const_cmp1, std::uint8_t, noteConstant)
VORN_CMP(__sanitizer_cov_trace_const_cmp2, std::uint16_t, noteConstant)
VORN_CMP(__sanitizer_cov_trace_const_cmp4, std::uint32_t, noteConstant)
VORN_CMP(__sanitizer_cov_trace_const_cmp8, std::uint64_t, noteConstant)
#undef VORN_CMP
#undef VORN_CMP

__attribute__((visibility("default"))) void __sanitizer_cov_trace_cmpf(float a, float b) {
  const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  noteNumber(static_cast<long long>(a), pc);
  noteNumber(static_cast<long long>(b), pc);
}
__attribute__((visibility("default"))) void __sanitizer_cov_trace_cmpd(double a, double b) {
  const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  if (a > INT_MIN && a < INT_MAX)
    noteNumber(static_cast<long long>(a), pc);
  if (b > INT_MIN && b < INT_MAX)
    noteNumber(static_cast<long long>(b), pc);
}

__attribute__((visibility("default"))) void __sanitizer_cov_trace_switch(std::uint64_t value,
                                                                         std::uint64_t *cases) {
  const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  noteNumber(static_cast<long long>(value), pc);
  for (std::uint64_t i = 0; i < cases[0]; ++i)
    noteConstant(cases[1] == 64 ? static_cast<long long>(cases[2 + i])
                                : static_cast<long long>(static_cast<std::int32_t>(cases[2 + i])),
                 pc);
}

__attribute__((visibility("default"))) void __sanitizer_cov_trace_div4(std::uint32_t) {}
__attribute__((visibility("default"))) void __sanitizer_cov_trace_div8(std::uint64_t) {}
__attribute__((visibility("default"))) void __sanitizer_cov_trace_gep(std::uintptr_t) {}

// The comparisons of bytes and texts: carried out here, their operands kept when the component called.
__attribute__((visibility("default"))) int memcmp(const void *a, const void *b, std::size_t n) noexcept {
  noteTexts(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), a, b, n);
  return compareBytes(a, b, n);
}
__attribute__((visibility("default"))) int bcmp(const void *a, const void *b, std::size_t n) noexcept {
  noteTexts(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), a, b, n);
  return compareBytes(a, b, n);
}
__attribute__((visibility("default"))) int strcmp(const char *a, const char *b) noexcept {
  noteStrings(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), a, b, textBytes);
  return compareStrings(a, b, SIZE_MAX);
}
__attribute__((visibility("default"))) int strncmp(const char *a, const char *b, std::size_t n) noexcept {
  noteStrings(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), a, b, n);
  return compareStrings(a, b, n);
}

} // extern "C"
#endif
