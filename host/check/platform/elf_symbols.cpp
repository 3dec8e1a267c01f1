/*
 * Reads an ELF file's symbol table into plain records and names the code at a loaded address. The
 * build picks one of two implementations of the same two functions: libelf and libdwfl behind an
 * owning handle, or a parser that loads the whole file into memory and bounds-checks what it
 * reads. Either way, elfSymbols finds sections by type, follows each one's link to its string
 * table and copies the names out, so the results outlive the open file. Name demangling and the
 * wording for an absent table are shared.
 */
#include "check/platform/elf_symbols.h"

#include <cxxabi.h>

#include <cstdlib>

#if defined(VORN_HAVE_LIBDW)
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>
#else
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#endif

namespace vorn_host {
namespace check {

std::string demangledName(const std::string &name) {
  int status = 0;
  // The demangler allocates the result with malloc, so it is copied into a string before being
  // freed. For a name that is not mangled the status is nonzero and the input is returned
  // unchanged.
  char *readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && readable != nullptr ? readable : name;
  std::free(readable);
  return out;
}

namespace {
const char *missingTable(symbol_table which) {
  return which == symbol_table::full ? ": no symbol table (a stripped file)"
                                     : ": no dynamic symbol table; not a shared library";
}
} // namespace

#if defined(VORN_HAVE_LIBDW)

namespace {

// An ELF file open for reading, closed with its descriptor.
class elf_file {
public:
  explicit elf_file(const std::string &file) : fd_(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    // libelf requires the version handshake before elf_begin. If either fails, elf_ stays null
    // while opened() is true, which lets the caller tell an unreadable file from one that is not
    // ELF.
    if (fd_ >= 0 && elf_version(EV_CURRENT) != EV_NONE)
      elf_ = elf_begin(fd_, ELF_C_READ_MMAP, nullptr);
  }
  ~elf_file() {
    // The handle ends before its descriptor closes; elf_end accepts null.
    elf_end(elf_);
    if (fd_ >= 0)
      close(fd_);
  }
  // A copy would end the same handle and close the same descriptor twice.
  elf_file(const elf_file &) = delete;
  elf_file &operator=(const elf_file &) = delete;
  bool opened() const { return fd_ >= 0; }
  Elf *elf() const { return elf_; }

private:
  int fd_;
  Elf *elf_ = nullptr;
};

} // namespace

bool elfSymbols(const std::string &file, symbol_table which, std::vector<elf_symbol> &symbols,
                std::string &error) {
  // Cleared before anything can fail, so a failed read never leaves a previous file's symbols
  // behind.
  symbols.clear();
  const elf_file f(file);
  if (!f.opened()) {
    error = file + ": cannot be read";
    return false;
  }
  // elf_begin also accepts archives and unrecognised data, so the kind is checked as well.
  if (f.elf() == nullptr || elf_kind(f.elf()) != ELF_K_ELF) {
    error = file + ": not an ELF file";
    return false;
  }
  const Elf64_Word wanted = which == symbol_table::full ? SHT_SYMTAB : SHT_DYNSYM;
  bool found = false;
  for (Elf_Scn *section = elf_nextscn(f.elf(), nullptr); section != nullptr;
       section = elf_nextscn(f.elf(), section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != wanted)
      continue;
    Elf_Data *data = elf_getdata(section, nullptr);
    // A zero entry size would make the division in the loop below divide by zero.
    if (data == nullptr || header.sh_entsize == 0) {
      error = file + ": unreadable symbol table (" + elf_errmsg(-1) + ")";
      return false;
    }
    found = true;
    for (std::size_t i = 0; i < header.sh_size / header.sh_entsize; ++i) {
      GElf_Sym s;
      if (gelf_getsym(data, static_cast<int>(i), &s) == nullptr)
        break;
      // For a symbol table, sh_link is the section index of the string table holding its names.
      const char *name = elf_strptr(f.elf(), header.sh_link, s.st_name);
      if (name == nullptr)
        continue;
      symbols.push_back({s.st_value, s.st_size, static_cast<unsigned char>(GELF_ST_TYPE(s.st_info)),
                         static_cast<unsigned char>(GELF_ST_BIND(s.st_info)), s.st_shndx != SHN_UNDEF, name});
    }
  }
  if (!found)
    error = file + missingTable(which);
  return found;
}

// The module is reported from the file itself (this process may have a PID of its own namespace, which
// /proc does not show).
bool codeAt(const std::string &file, std::uintptr_t base, std::uintptr_t address, std::string &function,
            std::string &place) {
  // Static because the session keeps a pointer to the callbacks.
  static const Dwfl_Callbacks callbacks = {nullptr, dwfl_standard_find_debuginfo, nullptr, nullptr};
  Dwfl *dwfl = dwfl_begin(&callbacks);
  if (dwfl == nullptr)
    return false;
  bool found = false;
  Dwfl_Module *module = dwfl_report_elf(dwfl, file.c_str(), file.c_str(), -1, base, false);
  // Reporting must be finished before the module can be queried.
  if (module != nullptr && dwfl_report_end(dwfl, nullptr, nullptr) == 0) {
    // Function and line are looked up independently: a file with symbols but no line information
    // still yields the function, and place is left as passed in.
    if (const char *name = dwfl_module_addrname(module, address)) {
      function = demangledName(name);
      found = true;
    }
    if (Dwfl_Line *line = dwfl_module_getsrc(module, address)) {
      int number = 0;
      if (const char *source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
        place = std::string(source) + ":" + std::to_string(number);
        found = true;
      }
    }
  }
  dwfl_end(dwfl);
  return found;
}

#else

namespace {

// The 32- and 64-bit structures share field names but differ in layout, so one body serves both.
template <typename Ehdr, typename Shdr, typename Sym>
bool readTable(const std::string &image, const std::string &file, unsigned wanted,
               std::vector<elf_symbol> &symbols, std::string &error) {
  // Subtracting after the first test avoids overflow: in a 100-byte image, offset 90 with size 20
  // fails because 20 exceeds 10.
  auto fits = [&](std::size_t offset, std::size_t size) {
    return offset <= image.size() && size <= image.size() - offset;
  };
  Ehdr eh;
  if (!fits(0, sizeof eh)) {
    error = file + ": truncated ELF header";
    return false;
  }
  // Copied rather than cast, since file offsets need not suit the structure's alignment.
  std::memcpy(&eh, image.data(), sizeof eh);
  // The header copies below step by sizeof(Shdr), so they rely on this match and on the whole
  // table being inside the image.
  if (eh.e_shentsize != sizeof(Shdr) || !fits(eh.e_shoff, std::size_t(eh.e_shnum) * sizeof(Shdr))) {
    error = file + ": unreadable section table";
    return false;
  }
  bool found = false;
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Shdr sh, strings;
    std::memcpy(&sh, image.data() + eh.e_shoff + i * sizeof(Shdr), sizeof sh);
    if (sh.sh_type != wanted)
      continue;
    // sh_link is checked before it is used as an index into the section table.
    if (sh.sh_link >= eh.e_shnum || sh.sh_entsize != sizeof(Sym) || !fits(sh.sh_offset, sh.sh_size)) {
      error = file + ": unreadable symbol table";
      return false;
    }
    std::memcpy(&strings, image.data() + eh.e_shoff + sh.sh_link * sizeof(Shdr), sizeof strings);
    if (!fits(strings.sh_offset, strings.sh_size)) {
      error = file + ": unreadable symbol names";
      return false;
    }
    found = true;
    // A trailing partial entry is ignored: with 24-byte entries, 50 bytes give those at 0 and 24.
    for (std::size_t at = 0; at + sizeof(Sym) <= sh.sh_size; at += sizeof(Sym)) {
      Sym s;
      std::memcpy(&s, image.data() + sh.sh_offset + at, sizeof s);
      if (s.st_name >= strings.sh_size)
        continue;
      const char *name = image.data() + strings.sh_offset + s.st_name;
      // st_info packs binding above type: 0x12 gives type 2 and binding 1. strnlen stops at the
      // string table's end if a name has no terminator.
      symbols.push_back({s.st_value, s.st_size, static_cast<unsigned char>(s.st_info & 0xf),
                         static_cast<unsigned char>(s.st_info >> 4), s.st_shndx != SHN_UNDEF,
                         std::string(name, strnlen(name, strings.sh_size - s.st_name))});
    }
  }
  if (!found)
    error = file + missingTable(wanted == SHT_SYMTAB ? symbol_table::full : symbol_table::dynamic);
  return found;
}

} // namespace

bool elfSymbols(const std::string &file, symbol_table which, std::vector<elf_symbol> &symbols,
                std::string &error) {
  symbols.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot be read";
    return false;
  }
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test comes first, so the magic and the class byte read below are inside the image.
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    error = file + ": not an ELF file";
    return false;
  }
  const unsigned wanted = which == symbol_table::full ? SHT_SYMTAB : SHT_DYNSYM;
  if (image[EI_CLASS] == ELFCLASS32)
    return readTable<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(image, file, wanted, symbols, error);
  if (image[EI_CLASS] == ELFCLASS64)
    return readTable<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(image, file, wanted, symbols, error);
  error = file + ": unknown ELF class";
  return false;
}

bool codeAt(const std::string &, std::uintptr_t, std::uintptr_t, std::string &, std::string &) {
  return false;
}

#endif

} // namespace check
} // namespace vorn_host
