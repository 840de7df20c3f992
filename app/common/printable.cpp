/*
 * Builds a new string byte by byte, escaping DEL as well as the codes below 0x20.
 */
#include "app/common/printable.h"

#include <cstdio>

std::string Printable(const std::string& text)
{
    std::string shown;
    for (const char c : text)
    {
        // As a signed char, 0xC3 would be negative, fall below 0x20 and be escaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
        {
            shown += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return shown;
}
