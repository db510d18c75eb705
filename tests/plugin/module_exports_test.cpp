// The module shows the host one symbol, its entry point, and nothing of what it is built from.

#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plugin {
namespace {

// The names of the symbols the module defines in its dynamic symbol table.
std::vector<std::string> definedDynamicSymbols(const std::string& file) {
    // Reads the whole file into memory; a file that cannot be opened gives no bytes, so the result
    // is an empty list and the test fails.
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    Elf64_Ehdr header;
    // A file shorter than an ELF header, or one that is not a 64-bit ELF file, yields an empty
    // list.
    if (bytes.size() < sizeof header)
        return names;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;

    // Copies section header number index out of the section header table at e_shoff, whose entries
    // are e_shentsize bytes apart.
    auto section = [&](size_t index) {
        Elf64_Shdr s;
        std::memcpy(&s, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // The sh_link of a dynamic symbol section is the index of its string table, and st_name is
        // an offset into that table.
        const Elf64_Shdr strings = section(symbols.sh_link);
        // Starts at 1 because entry 0 of an ELF symbol table is the reserved null symbol.
        for (size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + k * sizeof symbol,
                        sizeof symbol);
            // Undefined entries are symbols the module imports, not ones it defines, so they are
            // skipped.
            if (symbol.st_shndx == SHN_UNDEF)
                continue;
            names.emplace_back(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

TEST(Module, ExportsPluginMainAndNothingElse) {
    // ElementsAre demands exactly one defined symbol, so any further exported name fails the test.
    EXPECT_THAT(definedDynamicSymbols(PLUGIN_MODULE), ::testing::ElementsAre("PluginMain"));
}

TEST(Module, LiesInTheExtensionsFolderUnderItsReleaseName) {
    const std::string path = PLUGIN_MODULE;
    EXPECT_THAT(path, ::testing::EndsWith("/app/Extensions/tessaly-2021.aip"));
}

}  // namespace
}  // namespace plugin
