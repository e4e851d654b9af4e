/*
 * Reads the ELF header, then the section headers it points to, then each dynamic symbol section
 * with the string table linked to it, gathering the entries into one list. Offsets and sizes come
 * from the file, so each read must succeed before its data is used. A failure at any step returns
 * an empty list, dropping symbols already gathered, with the reason in error.
 */
#include "DynamicSymbols.h"

#include <elf.h>
#include <fstream>

namespace
{
// A short read sets the stream's failbit, so true means all count elements arrived.
template <typename T>
bool readAt (std::ifstream& in, std::uint64_t offset, T* into, std::size_t count = 1)
{
    in.seekg ((std::streamoff) offset);
    in.read (reinterpret_cast<char*> (into), (std::streamsize) (sizeof (T) * count));
    return (bool) in;
}
} // namespace

std::vector<DynamicSymbol> readDynamicSymbols (const std::string& path, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    Elf64_Ehdr header {};
    if (! readAt (in, 0, &header) || std::string (reinterpret_cast<const char*> (header.e_ident), 4) != ELFMAG
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof (Elf64_Shdr))
    {
        error = "not a 64-bit ELF file";
        return {};
    }

    std::vector<Elf64_Shdr> sections (header.e_shnum);
    if (! readAt (in, header.e_shoff, sections.data(), sections.size()))
    {
        error = "unreadable section headers";
        return {};
    }

    std::vector<DynamicSymbol> symbols;
    for (const auto& section : sections)
    {
        if (section.sh_type != SHT_DYNSYM)
            continue;
        if (section.sh_link >= sections.size() || section.sh_entsize != sizeof (Elf64_Sym))
        {
            error = "malformed dynamic symbol table";
            return {};
        }
        const auto& strings = sections[section.sh_link];
        // The extra zero byte ends a last name the file leaves unterminated: with sh_size 10, a
        // name at offset 9 stops at index 10 at the latest.
        std::vector<char> names (strings.sh_size + 1, '\0');
        std::vector<Elf64_Sym> entries (section.sh_size / sizeof (Elf64_Sym));
        if (! readAt (in, strings.sh_offset, names.data(), strings.sh_size)
            || ! readAt (in, section.sh_offset, entries.data(), entries.size()))
        {
            error = "unreadable dynamic symbol table";
            return {};
        }
        // Entry 0 is the reserved null symbol.
        for (std::size_t i = 1; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            if (e.st_name >= strings.sh_size)
            {
                error = "symbol name outside its string table";
                return {};
            }
            symbols.push_back ({ names.data() + e.st_name, (unsigned char) ELF64_ST_BIND (e.st_info),
                                 e.st_shndx != SHN_UNDEF });
        }
    }
    // Reached without a failure when no dynamic symbol section exists or each holds only its null
    // entry.
    if (symbols.empty())
        error = "no dynamic symbols";
    return symbols;
}
