// ELF: the defined global and weak function and data symbols of the dynamic symbol table, 32- or
// 64-bit, read from the file.
#include <elf.h>

#include "check/platform/elf_symbols.h"
#include "check/platform/library_exports.h"

namespace vorn_host {
namespace check {

namespace {

// Names the linker adds to every shared object; not the library's own.
bool linkerName(const std::string &n) { return n == "_init" || n == "_fini"; }

} // namespace

bool exportedNames(const std::string &file, std::vector<std::string> &names, std::string &error) {
  names.clear();
  std::vector<elf_symbol> symbols;
  if (!elfSymbols(file, symbol_table::dynamic, symbols, error))
    return false;
  for (const elf_symbol &s : symbols) {
    if (!s.defined || (s.bind != STB_GLOBAL && s.bind != STB_WEAK && s.bind != STB_GNU_UNIQUE))
      continue;
    if (s.type != STT_FUNC && s.type != STT_OBJECT && s.type != STT_TLS && s.type != STT_GNU_IFUNC)
      continue;
    if (!linkerName(s.name))
      names.push_back(s.name);
  }
  return true;
}

} // namespace check
} // namespace vorn_host
