// Version text of the coordinate-system library and its four numbers. The numbers are parsed
// from the text on first use; a race between two first calls writes the same values.
#include "crs/core/qo_version.h"

namespace {

qo_version_info g_version = {"11.1.0.1238", 0, 0, 0, 0};

// Decimal digits from *p; advances past them.
int read_number(const char*& p) {
  int v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  return v;
}

const qo_version_info& parsed() {
  if (g_version.major == 0) {
    const char* p = g_version.text;
    int* fields[] = {&g_version.major, &g_version.minor, &g_version.release, &g_version.buildno};
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && *p != 0) ++p;
      *fields[i] = read_number(p);
    }
  }
  return g_version;
}

}  // namespace

extern "C" const char* qo_version(void) { return "Tolv Quorvane version 11.1.0.1238"; }
extern "C" const char* qo_version_string(void) { return g_version.text; }
extern "C" int qo_version_major(void) { return parsed().major; }
extern "C" int qo_version_minor(void) { return parsed().minor; }
extern "C" int qo_version_release(void) { return parsed().release; }
extern "C" int qo_version_buildno(void) { return parsed().buildno; }
