/* Version of the coordinate-system library: the text and its numbers, parsed once. */
#ifndef QO_VERSION_H
#define QO_VERSION_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  char text[24];
  int major;
  int minor;
  int release;
  int buildno;
} qo_version_info;

const char* qo_version(void);
const char* qo_version_string(void);
int qo_version_major(void);
int qo_version_minor(void);
int qo_version_release(void);
int qo_version_buildno(void);

#ifdef __cplusplus
}
#endif

#endif
