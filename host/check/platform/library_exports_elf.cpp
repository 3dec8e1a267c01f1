// ELF: the defined global and weak function and data symbols of the dynamic symbol table, 32- or
// 64-bit, read from the file.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "check/platform/library_exports.h"

namespace vorn_host {
namespace check {

namespace {

// Names the linker adds to every shared object; not the library's own.
bool linkerName(const std::string &n) { return n == "_init" || n == "_fini"; }

template <typename Ehdr, typename Shdr, typename Sym, unsigned char (*bindOf)(unsigned char),
          unsigned char (*typeOf)(unsigned char)>
bool readSymbols(const std::string &image, const std::string &file, std::vector<std::string> &names,
                 std::string &error) {
  auto fits = [&](std::size_t offset, std::size_t size) {
    return offset <= image.size() && size <= image.size() - offset;
  };
  if (!fits(0, sizeof(Ehdr))) {
    error = file + ": truncated ELF header";
    return false;
  }
  Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Shdr) || !fits(eh.e_shoff, std::size_t(eh.e_shnum) * sizeof(Shdr))) {
    error = file + ": unreadable section table";
    return false;
  }
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    std::memcpy(&sh, image.data() + eh.e_shoff + i * sizeof(Shdr), sizeof sh);
    if (sh.sh_type != SHT_DYNSYM)
      continue;
    Shdr strings;
    if (sh.sh_link >= eh.e_shnum || !fits(sh.sh_offset, sh.sh_size)) {
      error = file + ": unreadable dynamic symbol table";
      return false;
    }
    std::memcpy(&strings, image.data() + eh.e_shoff + sh.sh_link * sizeof(Shdr), sizeof strings);
    if (!fits(strings.sh_offset, strings.sh_size)) {
      error = file + ": unreadable dynamic string table";
      return false;
    }
    for (std::size_t at = 0; at + sizeof(Sym) <= sh.sh_size; at += sizeof(Sym)) {
      Sym sym;
      std::memcpy(&sym, image.data() + sh.sh_offset + at, sizeof sym);
      const unsigned bind = bindOf(sym.st_info), type = typeOf(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.sh_size)
        continue;
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE)
        continue;
      if (type != STT_FUNC && type != STT_OBJECT && type != STT_TLS && type != STT_GNU_IFUNC)
        continue;
      const char *name = image.data() + strings.sh_offset + sym.st_name;
      const std::string n(name, strnlen(name, strings.sh_size - sym.st_name));
      if (!linkerName(n))
        names.push_back(n);
    }
    return true;
  }
  error = file + ": no dynamic symbol table; not a shared library";
  return false;
}

unsigned char bind32(unsigned char info) { return ELF32_ST_BIND(info); }
unsigned char type32(unsigned char info) { return ELF32_ST_TYPE(info); }
unsigned char bind64(unsigned char info) { return ELF64_ST_BIND(info); }
unsigned char type64(unsigned char info) { return ELF64_ST_TYPE(info); }

} // namespace

bool exportedNames(const std::string &file, std::vector<std::string> &names, std::string &error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot be read";
    return false;
  }
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  names.clear();
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    error = file + ": not an ELF file";
    return false;
  }
  if (image[EI_CLASS] == ELFCLASS32)
    return readSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, bind32, type32>(image, file, names, error);
  if (image[EI_CLASS] == ELFCLASS64)
    return readSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, bind64, type64>(image, file, names, error);
  error = file + ": unknown ELF class";
  return false;
}

} // namespace check
} // namespace vorn_host
