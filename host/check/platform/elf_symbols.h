// ELF: the symbols of a library file and what code lies at an address of a loaded one, the one place
// the checker reads them (its exports, the functions its coverage counts, where a block was
// allocated). Read by elfutils (libelf, libdw) where the build has it; without it (a target where it is
// not installed) by a plain reader of the file's symbol tables, and addresses named by the dynamic
// symbol alone.
#ifndef VORN_HOST_CHECK_PLATFORM_ELF_SYMBOLS_H
#define VORN_HOST_CHECK_PLATFORM_ELF_SYMBOLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vorn_host {
namespace check {

// The table read: every symbol the link kept (.symtab, gone from a stripped file), or those the
// loader sees (.dynsym).
enum class symbol_table { full, dynamic };

struct elf_symbol {
  std::uint64_t value = 0, size = 0; // as in the file: an address before the load bias is added
  unsigned char type = 0, bind = 0;  // STT_*, STB_*
  bool defined = false;              // in a section of the file, not to be found elsewhere
  std::string name;                  // as in the file (mangled)
};

// The symbols of `which` table of the ELF file `file`, 32- or 64-bit. False with the reason, naming the
// file, when it cannot be read, is no ELF file or has no such table.
bool elfSymbols(const std::string &file, symbol_table which, std::vector<elf_symbol> &symbols,
                std::string &error);

// The function (demangled) and "source:line" of the code at `address` of the library `file` loaded at
// `base`, as far as its symbols and debug information tell; false when they tell nothing. Both stay
// empty without elfutils.
bool codeAt(const std::string &file, std::uintptr_t base, std::uintptr_t address, std::string &function,
            std::string &place);

// A symbol's name as its source writes it; the name itself when it is no C++ name.
std::string demangledName(const std::string &name);

} // namespace check
} // namespace vorn_host

#endif
