/* The compressed feature: a shape with the byte string that stores it (the stored form of every
 * geometry in both database layers), optional annotation and CAD records, the signed varints
 * the byte string is built from, and the sizing, encoding, decoding and query operations.
 * Statuses are database error numbers (sg_status_map.h); decoders check every read against the
 * byte string's length, so a damaged or crafted blob answers "Invalid shape" instead of reading
 * past it. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Feature option bits. */
#define JXS_FEATURE_HIGH_PRECISION 0x80
#define JXS_FEATURE_Z 0x10000
#define JXS_FEATURE_M 0x80000
#define JXS_FEATURE_ANNO 0x200000
#define JXS_FEATURE_CAD 0x400000

/* Content bits (header byte 5) and annotation bits (header byte 6). */
#define JXS_CONTENT_Z 0x01
#define JXS_CONTENT_M 0x02
#define JXS_CONTENT_ANNO 0x04
#define JXS_CONTENT_CAD 0x08
#define JXS_CONTENT_FLAGS 0x10

#define JXS_ANNO_SHAPE1 0x01
#define JXS_ANNO_SHAPE1_Z 0x02
#define JXS_ANNO_SHAPE1_M 0x04
#define JXS_ANNO_SHAPE2 0x08
#define JXS_ANNO_SHAPE2_Z 0x10
#define JXS_ANNO_SHAPE2_M 0x20

#define JXS_COMP_HEADER_SIZE 8
/* Bodies must stay below this: the header's 4-byte length field holds a varLONG of 4 bytes. */
#define JXS_COMP_MAX_BODY 134217728
/* The parametric flag of the sizing routine's flag word. */
#define JXS_ALLOC_PARAMETRIC 0x100

/* Database error numbers the codec answers. */
#define JXS_ERR_FAILED (-1)
#define JXS_ERR_INVALID_SHAPE (-27)
#define JXS_ERR_TOO_MANY_POINTS (-36)
#define JXS_ERR_NO_COORDREF (-278)
#define JXS_ERR_NO_MEMORY (-999)

typedef struct comp_feature_anno_extra {
    int32_t word1, word2;
    double values[12];
} comp_feature_anno_extra;

typedef struct comp_feature_anno {
    int32_t anno_word;
    int32_t anno_int1, anno_int2, anno_int3;
    double anno_value1, anno_value2, anno_value3, anno_value4;
    char anno_area[512];
    SgShape* anno_shape1;
    SgShape* anno_shape2;
    comp_feature_anno_extra* anno_extra;
} comp_feature_anno;

typedef struct comp_feature_cad {
    int32_t cad_tag;
    int32_t cad_size;
    int32_t cad_capacity;
    unsigned char* cad_bytes;
} comp_feature_cad;

typedef struct comp_feature {
    SgShape feature_shape;
    int32_t buffer_capacity; /* bytes of buffer; decoders never read beyond it */
    unsigned char* buffer;
    comp_feature_anno* anno;
    comp_feature_cad* cad;
} comp_feature;

/* Precision context of the decoder: converts basic- to high-precision values when flags has 0x8. */
#define JXS_PRECISION_CONVERT 0x8
typedef struct comp_feature_precision {
    const SgCoordRef* high;
    const SgCoordRef* basic;
    int32_t flags;
} comp_feature_precision;

/* Signed varints. The encoders write at most 5 (varLONG) or 10 (varINT64) bytes; the plain
 * decoders trust their input, the _n forms stop at end and answer null when the coding is
 * cut short or too long for the width. */
unsigned char* JXS_encode_varLONG(int32_t v, unsigned char* p);
const unsigned char* JXS_decode_varLONG(const unsigned char* p, int32_t* v);
int32_t JXS_size_varLONG_array(const int32_t* values, int32_t count);
unsigned char* JXS_encode_varINT64(int64_t v, unsigned char* p);
const unsigned char* JXS_decode_varINT64(const unsigned char* p, int64_t* v);
int64_t JXS_size_varINT64_array(const int64_t* values, int32_t count);
const unsigned char* JXS_decode_varLONG_n(const unsigned char* p, const unsigned char* end,
                                          int32_t* v);
const unsigned char* JXS_decode_varINT64_n(const unsigned char* p, const unsigned char* end,
                                           int64_t* v);

/* Sizing */
int JXS_comp_feature_alloc(comp_feature* f, int32_t n, int32_t options, int allocate_arrays);
int JXS_comp_feature_alloc2(comp_feature* f, int32_t n, const struct PARAMETRIC_SHAPE* record,
                            int32_t options, int32_t flag_word, int allocate_arrays);
int JXS_comp_feature_alloc_by_size(comp_feature* f, int32_t options, int32_t size);

/* Coding */
int JXS_feature_compress(comp_feature* f, int32_t options);
/* Both decoders refuse a point count that leaves bytes of a plain point body (no flag word,
 * annotation or CAD record) unread: the count does not match the stored points, or bytes follow
 * them that the body's length counts. */
int JXS_feature_uncompress(int mode, comp_feature* f, const comp_feature_precision* context);
/* As JXS_feature_uncompress, without area room. */
int JXS_feature_uncompress2(int mode, comp_feature* f, const comp_feature_precision* context);
/* Decodes a one-point feature whose byte string holds the point and nothing else (no flag word,
 * annotation or CAD record) into the same shape JXS_feature_uncompress(1, f, null) gives, with
 * none of the general decoder's set-up: the common case of a stored point. Answers 0, or 1 with
 * the shape untouched when the feature is no such point or its bytes are not well formed (the
 * general decoder then decodes it or reports why not). */
int JXS_feature_plain_point(comp_feature* f);
/* Decodes or (null record) skips one annotation block between *cursor and end. */
int JXS_uncompress_anno(int32_t anno_bits, int cad_flag, const unsigned char** cursor,
                        const unsigned char* end, comp_feature_anno* anno);

/* Header queries */
int32_t JXS_get_compressed_buffer_size(const comp_feature* f);
int JXS_get_compressed_anno_cad(const comp_feature* f, const unsigned char** pos, int32_t* size);
int JXS_get_cad_buffer(const comp_feature* f, const unsigned char** pos, int32_t* size);
int JXS_comp_feature_has_anno(const comp_feature* f);
int JXS_comp_feature_has_cad(const comp_feature* f);
int JXS_comp_feature_entity_has_cad(const comp_feature* f);
int JXS_comp_feature_has_3D(const comp_feature* f);
int JXS_comp_feature_has_measure(const comp_feature* f);
int JXS_comp_feature_is_parametric(const comp_feature* f);
int32_t JXS_comp_feature_get_eflags(const comp_feature* f);
int32_t JXS_comp_feature_get_parametric_type(const comp_feature* f);

/* Record changes */
int JXS_feature_convert(comp_feature* f, int32_t options);
void JXS_comp_feature_free(comp_feature* f);

#ifdef __cplusplus
}
#endif
