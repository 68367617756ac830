// Helpers shared by the PROJ.4 readers and writers: the text being written (parts joined by
// blanks, with the length the whole text needs), the marking of objects read from a string,
// and the parameter values of a projected system by code.
#ifndef QO_PROJ4_INTERNAL_H
#define QO_PROJ4_INTERNAL_H

#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/xmlproj4/qo_proj4.h"

namespace proj4 {

constexpr int kStringKind = 0x40000;

// Parameter codes of the library's parameter list.
enum Parm : int {
  kFalseEasting = 100001, kFalseNorthing = 100002, kScaleFactor = 100003, kAzimuth = 100004, kHeight = 100005,
  kCentralMeridian = 100010, kLongitudeOfOrigin = 100011, kLongitudeOfCenter = 100012, kLongitudeOf1st = 100013,
  kLongitudeOf2nd = 100014, kCentralParallel = 100020, kLatitudeOfOrigin = 100021, kLatitudeOfCenter = 100022,
  kLatitudeOf1st = 100023, kLatitudeOf2nd = 100024, kStandardParallel1 = 100025, kStandardParallel2 = 100026,
  kPseudoStandardParallel1 = 100027, kAuxiliarySphereType = 100035, kOption = 100036, kXScale = 100037,
  kYScale = 100038, kXYPlaneRotation = 100039,
};

// The text a writer composes: parts are appended, separated by one blank, while the whole text
// and its terminator fit; len counts every part, so that a text that did not fit tells the size
// it needs.
class Out {
public:
  Out(char* buf, int size) : buf_(buf), size_(size) {
    if (buf_ && size_ > 0) buf_[0] = 0;
  }
  void add(const char* part) {
    if (!part || !*part) return;
    const int n = static_cast<int>(std::strlen(part));
    const int sep = len_ > 0 ? 1 : 0;
    if (fits_ && buf_ && len_ + sep + n < size_) {
      if (sep) buf_[len_] = ' ';
      std::memcpy(buf_ + len_ + sep, part, static_cast<size_t>(n) + 1);
    } else {
      fits_ = false;
    }
    len_ += sep + n;
  }
  int length() const { return len_; }
  // 0 when the whole text is in the buffer, else the size it needs.
  int result() const { return fits_ ? 0 : len_ + 1; }

private:
  char* buf_;
  int size_;
  int len_ = 0;
  bool fits_ = true;
};

// An object made from the numbers of a string: status "string" and the PROJ.4 kind.
inline void mark(void* obj) {
  if (!obj) return;
  qo_header_set_status(obj, QO_STATUS_STRING);
  qo_header_set_str_type(obj, kStringKind);
}

// The parameter held in the slot of a code (whichever parameter of that slot it is).
inline const qo_parameter* slot_parameter(const qo_projcs* pcs, int code) {
  qo_parameter** parms = qo_projcs_parameters_ptr(pcs);
  const int slot = qo_parmlist_index_from_code(code);
  return parms && slot >= 0 ? parms[slot] : nullptr;
}
inline bool has(const qo_projcs* pcs, int code) { return slot_parameter(pcs, code) != nullptr; }
inline double value(const qo_projcs* pcs, int code) { return qo_parameter_value(slot_parameter(pcs, code)); }
// An angle of the system in degrees: the system holds its angles in its geographic system's
// unit, PROJ.4 strings in degrees.
inline double degrees(const qo_projcs* pcs, int code) {
  const double ratio = qo_unit_factor(qo_geogcs_unit(qo_projcs_geogcs(pcs))) / 0.017453292519943295;
  return value(pcs, code) * ratio;
}

// Calls a sub-writer into a part buffer; the part is what the sub-writer wrote.
template <class F>
const char* part(char* buf, F&& writer) {
  buf[0] = 0;
  writer(QO_PROJ4_PART_SIZE, buf);
  return buf;
}

void delete_parameters(qo_parameter** parms);

// Whether a projected string says what the library cannot: a key that changes PROJ's
// projection and that no member honours, or a value PROJ refuses; true after a report (424
// with the token).
bool refused(const qo_token_list* list, const char* proj, qo_errext* err);
// Whether the geographic system read for the projection is a figure PROJ would not project on
// (Krovak keeps Bessel 1841); true after a report (424 with the token that gave the figure).
bool refused_figure(const qo_token_list* list, const char* proj, const qo_geogcs* gcs, qo_errext* err);

// Keeps the first report of a reader that reads on after a failure: the parameters it stores
// afterwards clear the record, which would leave a refused string without its reason.
class FirstReport {
public:
    explicit FirstReport(qo_errext* err) : err_(err) {}
    // The step's result; the record of the first failing step is kept.
    bool note(bool ok)
    {
        if (!ok && err_ && !held_) {
            saved_ = *err_;
            held_ = true;
        }
        return ok;
    }
    bool held() const { return held_; }
    void restore() const
    {
        if (err_ && held_)
            *err_ = saved_;
    }

private:
    qo_errext* err_;
    qo_errext saved_{};
    bool held_ = false;
};

}  // namespace proj4

#endif
