/* Pieces shared by the encoder and the decoder of the compressed feature: a bounded byte cursor
 * over a body, delta coding of a shape's arrays in place, and the big-endian form of the
 * parametric record that a parametric feature stores as its geometry. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "shape/model/comp_feature.h"
#include "shape/model/sg_parametric.h"

namespace jxs {

/* Reads varints and raw bytes between pos and end; any read past end sets ok to false and
 * every later read then fails too. */
struct BodyReader {
    const unsigned char* pos;
    const unsigned char* end;
    bool ok = true;

    bool i32(int32_t& v);
    bool i64(int64_t& v);
    bool raw(void* out, size_t n);
    bool skip(size_t n);
    size_t left() const { return static_cast<size_t>(end - pos); }
};

/* Turns values into differences to their predecessor (first value unchanged), and back. */
void to_differences(int64_t* v, int32_t n);
void from_differences(int64_t* v, int32_t n);
void points_to_differences(SgSimpleIntPoint* p, int32_t n);
void points_from_differences(SgSimpleIntPoint* p, int32_t n);

/* Bytes of the XDR form of a record: -1 for a kind beyond 3, 76 for null. */
int32_t param_form_size(const PARAMETRIC_SHAPE* record);
/* Writes the form into room bytes at p; false for a bad kind or too little room. */
bool param_form_write(const PARAMETRIC_SHAPE& record, unsigned char* p, size_t room, size_t& used);
/* Reads the form from room bytes at p; false for a bad kind or a form cut short. */
bool param_form_read(const unsigned char* p, size_t room, PARAMETRIC_SHAPE& record, size_t& used);

}  // namespace jxs
