// Writes the engine's effect-order table as JSON, one array of effect ids per row, for
// the page test that checks the page's own table against it row by row.
//   write_effect_orders <file>
#include "effects/EffectChain.h"

#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: write_effect_orders <file>\n";
        return 2;
    }
    std::ofstream out (argv[1], std::ios::trunc);
    out << "[";
    const char* rowSeparator = "";
    for (const auto& row : effectOrderTable())
    {
        out << rowSeparator << "[";
        const char* separator = "";
        for (const auto id : row)
        {
            out << separator << id;
            separator = ",";
        }
        out << "]";
        rowSeparator = ",";
    }
    out << "]\n";
    return out.good() ? 0 : 1;
}
