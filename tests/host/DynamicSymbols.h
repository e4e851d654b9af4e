#pragma once

#include <string>
#include <vector>

// The dynamic symbol table of a 64-bit ELF shared object, as the dynamic linker sees
// it: what the object defines there is what it shows every other object in the process.
struct DynamicSymbol
{
    std::string name;
    unsigned char binding = 0; // STB_LOCAL, STB_GLOBAL, STB_WEAK, STB_GNU_UNIQUE, ...
    bool defined = false;      // false for the object's own references to others
};

// Empty, with error set, when the file is no readable 64-bit ELF object.
std::vector<DynamicSymbol> readDynamicSymbols (const std::string& path, std::string& error);
