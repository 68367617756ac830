// Case-insensitive comparisons of the shape library (prefix-tolerant and bounded forms).
#include "shape/model/sg_strings.h"

#include <cctype>

namespace {

int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

}  // namespace

extern "C" {

int SgsStricmp(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const int d = upper(*a) - upper(*b);
        if (d != 0) return d;
    }
    return 0;
}

int SgsStrnicmp(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const int d = upper(a[i]) - upper(b[i]);
        if (d != 0 || a[i] == '\0') return d;
    }
    return 0;
}

}  // extern "C"
