// The one reader of a library's ELF symbols: both tables of a component library, a stripped copy, files
// that are no library, and the code at an address.
#include <elf.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "check/platform/elf_symbols.h"
#include "scratch_file.h"
#include "vorn_client_export.h"

namespace vorn_host {
namespace check {
namespace {

// Checks elfSymbols, codeAt and demangledName against a component library, a stripped one and
// files that cannot be read as ELF. Tests read a symbol table into a vector and look symbols up
// through named, which compares demangled names and gives null when none matches. The pointer it
// returns points into the vector passed in, so that vector must stay alive and unchanged while the
// pointer is used. The symbol vorn_client_export_name is the fixed point: it is compared across
// tables, and its address range is used to judge local functions and to query codeAt.
const elf_symbol *named(const std::vector<elf_symbol> &symbols, const std::string &name) {
  auto it = std::find_if(symbols.begin(), symbols.end(),
                         [&](const elf_symbol &s) { return demangledName(s.name) == name; });
  return it == symbols.end() ? nullptr : &*it;
}

TEST(ElfSymbols, TheFullTableHoldsTheLocalFunctionsTheDynamicOneLeavesOut) {
  std::vector<elf_symbol> full, dynamic;
  std::string error;
  ASSERT_TRUE(elfSymbols(VANTREL_LIBRARY, symbol_table::full, full, error)) << error;
  ASSERT_TRUE(elfSymbols(VANTREL_LIBRARY, symbol_table::dynamic, dynamic, error)) << error;

  const elf_symbol *exported = named(dynamic, vorn_client_export_name);
  ASSERT_NE(exported, nullptr);
  EXPECT_TRUE(exported->defined);
  EXPECT_EQ(exported->type, STT_FUNC);
  EXPECT_EQ(exported->bind, STB_GLOBAL);
  EXPECT_NE(exported->size, 0u);
  const elf_symbol *same = named(full, vorn_client_export_name);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->value, exported->value);
  EXPECT_EQ(same->size, exported->size);

  // Functions with internal linkage: in the full table only, sized, none overlapping the export.
  std::size_t locals = 0;
  for (const elf_symbol &s : full) {
    if (s.type != STT_FUNC || s.bind != STB_LOCAL || !s.defined || s.size == 0)
      continue;
    ++locals;
    EXPECT_EQ(named(dynamic, demangledName(s.name)), nullptr) << s.name;
    // Ranges are half-open, so touching is allowed: with an export at 0x100 of size 0x20, a local
    // starting at 0x120 passes and one at 0x11f fails.
    EXPECT_TRUE(s.value + s.size <= exported->value || exported->value + exported->size <= s.value) << s.name;
  }
  // Without a single local the loop would have passed while checking nothing.
  EXPECT_GT(locals, 0u);
}

TEST(ElfSymbols, AStrippedLibraryHasItsDynamicTableOnly) {
  std::vector<elf_symbol> symbols;
  std::string error;
  EXPECT_FALSE(elfSymbols(STRIPPED_LIBRARY, symbol_table::full, symbols, error));
  EXPECT_NE(error.find(STRIPPED_LIBRARY), std::string::npos) << error;
  EXPECT_NE(error.find("stripped"), std::string::npos) << error;
  ASSERT_TRUE(elfSymbols(STRIPPED_LIBRARY, symbol_table::dynamic, symbols, error)) << error;
  EXPECT_NE(named(symbols, vorn_client_export_name), nullptr);
}

TEST(ElfSymbols, AFileThatIsNoLibraryIsNamedWithTheReason) {
  const std::string text = vorn_test::scratchFile("elf_symbols_plain.txt");
  // The temporary stream is closed at the end of the statement, so the text is on disk before
  // elfSymbols reads it.
  std::ofstream(text) << "plain text\n";
  const std::string truncated = vorn_test::scratchFile("elf_symbols_truncated.so");
  // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
  // escape. The seven bytes end inside the 16-byte ELF identification.
  std::ofstream(truncated, std::ios::binary) << "\x7f"
                                                "ELF\x02\x01\x01";
  // An empty reason is found in every string, so for the truncated file only the path prefix of
  // the message is checked.
  const struct {
    std::string file, reason;
  } cases[] = {{text, "not an ELF file"}, {"no/such/library.so", "cannot be read"}, {truncated, ""}};
  for (const auto &c : cases)
    for (symbol_table which : {symbol_table::full, symbol_table::dynamic}) {
      std::vector<elf_symbol> symbols;
      std::string error;
      EXPECT_FALSE(elfSymbols(c.file, which, symbols, error)) << c.file;
      EXPECT_TRUE(symbols.empty()) << c.file;
      EXPECT_EQ(error.compare(0, c.file.size() + 2, c.file + ": "), 0) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ElfSymbols, CodeAtAnAddressIsNamedWithItsSourceLine) {
  std::vector<elf_symbol> symbols;
  std::string error;
  ASSERT_TRUE(elfSymbols(VANTREL_LIBRARY, symbol_table::full, symbols, error)) << error;
  const elf_symbol *exported = named(symbols, vorn_client_export_name);
  ASSERT_NE(exported, nullptr);
  std::string function, place;
  // The file as if loaded at 0: its addresses are the symbols' values.
  const bool known = codeAt(VANTREL_LIBRARY, 0, exported->value + exported->size / 2, function, place);
#if defined(VORN_HAVE_LIBDW)
  // The address asked for lies halfway into the export, so a lookup matching only symbol starts
  // would fail here.
  ASSERT_TRUE(known);
  EXPECT_EQ(function, vorn_client_export_name);
  EXPECT_TRUE(std::regex_search(place, std::regex("\\.(cpp|h):[0-9]+$"))) << place;
  function.clear();
  place.clear();
  EXPECT_FALSE(codeAt("no/such/library.so", 0, exported->value, function, place));
#else
  EXPECT_FALSE(known); // without elfutils, only the dynamic symbol names a place (dladdr)
#endif
  EXPECT_EQ(demangledName("_ZN11vorn_string4takeERS_"), "vorn_string::take(vorn_string&)");
  // A name that is not mangled comes back unchanged, which lets named find C symbols too.
  EXPECT_EQ(demangledName("load_vorn_client_script"), "load_vorn_client_script");
}

} // namespace
} // namespace check
} // namespace vorn_host
