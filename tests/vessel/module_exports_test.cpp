// The built module must export exactly its two entry points: a simulator finds
// them by their plain names, and nothing else of the module may leak into the
// simulator's symbol space.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Names of the symbols that the shared object defines and exports (global or
// weak binding, default or protected visibility, not undefined).
std::vector<std::string> exportedSymbols(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
        *error = "cannot read " + path;
        return {};
    }
    Elf64_Ehdr eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) {
        *error = "not a 64-bit ELF file";
        return {};
    }
    auto section = [&](size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, bytes.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    std::vector<std::string> names;
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr strtab = section(sh.sh_link);
        for (size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, bytes.data() + sh.sh_offset + off, sizeof sym);
            int bind = ELF64_ST_BIND(sym.st_info);
            int vis = ELF64_ST_VISIBILITY(sym.st_other);
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
            if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
            if (vis != STV_DEFAULT && vis != STV_PROTECTED) continue;
            names.emplace_back(bytes.data() + strtab.sh_offset + sym.st_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ModuleExports, ExactlyTheTwoEntryPoints) {
    std::string error;
    std::vector<std::string> names = exportedSymbols(KARVEX_MODULE_FILE, &error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> expected = {"ovcExit", "ovcInit"};
    EXPECT_EQ(names, expected) << "exported: " << ::testing::PrintToString(names);
}

}  // namespace
