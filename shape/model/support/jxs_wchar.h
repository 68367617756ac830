// The UTF-16 code unit of the quillet support library. Shared by the mutex, code-page
// and UTF-16 string headers so none of them has to include another only for this type.
#pragma once
#include <unicode/umachine.h>

typedef UChar WChar;
