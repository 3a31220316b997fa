// Small text checks shared by the harnesses.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

// True when s begins with prefix (given in lower case), ASCII letters of s in either case.
inline bool startsWithIgnoringCase(const std::string& s, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}
