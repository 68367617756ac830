// Writing NTv2 grids in the binary form (chosen byte order, padded integer records) or the
// text form, from the retained header images (repaired first) and the loaded node values;
// sub-grids go out depth first, each parent followed by its children. Also the text form of
// numbers: 15 or 16 significant digits without needless zeros.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crs/core/qo_unicode.h"
#include "crs/transformations/ntv2_internal.h"

namespace ntv2 {

// Each key is exactly 8 characters, padded with blanks, because repair_keys compares and copies 8
// bytes. The position in the array is the record number in the header image, so the order must not
// change.
const char *const kOverviewKeys[11] = {"NUM_OREC", "NUM_SREC", "NUM_FILE", "GS_TYPE ", "VERSION ", "SYSTEM_F",
                                       "SYSTEM_T", "MAJOR_F ", "MINOR_F ", "MAJOR_T ", "MINOR_T "};
const char *const kSubfileKeys[11] = {"SUB_NAME", "PARENT  ", "CREATED ", "UPDATED ", "S_LAT   ", "N_LAT   ",
                                      "E_LONG  ", "W_LONG  ", "LAT_INC ", "LONG_INC", "GS_COUNT"};

namespace {

// A header image is 11 records of 16 bytes, with the key in bytes 0 to 7 and the value in bytes 8
// to 15. The repair is made in the grid's own image, so it outlasts the write.
void repair_keys(unsigned char *img, const char *const *keys)
{
  for (int rec = 0; rec < 11; ++rec)
    if (std::memcmp(img + rec * 16, keys[rec], 8) != 0) std::memcpy(img + rec * 16, keys[rec], 8);
}

void repair_strings(ntv2_grid *g, unsigned char *img, int first, int last)
{
  for (int rec = first; rec <= last; ++rec) {
    char clean[8];
    // The last argument is true only for GS_TYPE: the overview's range starts at record 3, while a
    // sub-grid's starts at 0, so its record 3 (UPDATED) is not flagged.
    ntv2_cleanup_str(g, clean, reinterpret_cast<const char *>(img + rec * 16 + 8), rec == 3 && first == 3);
    if (std::memcmp(clean, img + rec * 16 + 8, 8) != 0) std::memcpy(img + rec * 16 + 8, clean, 8);
  }
}

struct Writer {
  FILE *fp;
  bool reverse;

  void raw(const void *p, size_t n) { std::fwrite(p, 1, n, fp); }
  // The image's 16-byte record with its number put out in the chosen order.
  void rec_int(const unsigned char *img, int rec)
  {
    // The swap is done in a copy, so the retained image keeps its byte order for later reads and
    // writes.
    unsigned char buf[16];
    std::memcpy(buf, img + rec * 16, 16);
    if (reverse) ntv2_swap_int(reinterpret_cast<int32_t *>(buf + 8), 1);
    // The integer fills only bytes 8 to 11; the padding after it is zeroed whatever the image held
    // there.
    std::memset(buf + 12, 0, 4);
    raw(buf, 16);
  }
  void rec_dbl(const unsigned char *img, int rec)
  {
    unsigned char buf[16];
    std::memcpy(buf, img + rec * 16, 16);
    if (reverse) {
      double d;
      std::memcpy(&d, buf + 8, 8);
      ntv2_swap_dbl(&d, 1);
      std::memcpy(buf + 8, &d, 8);
    }
    raw(buf, 16);
  }
  void rec_str(const unsigned char *img, int rec) { raw(img + rec * 16, 16); }
};

std::string stripped(const unsigned char *img, int rec)
{
  std::string s(reinterpret_cast<const char *>(img + rec * 16 + 8), 8);
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Each stored pair is turned round for output: node 3 takes shifts[7] and then shifts[6], and its
// accuracies likewise. A grid without accuracies gives zeros.
void node(const ntv2_rec *rec, int k, float out[4])
{
  out[0] = rec->shifts[2 * k + 1];
  out[1] = rec->shifts[2 * k];
  out[2] = rec->accuracies ? rec->accuracies[2 * k + 1] : 0.0f;
  out[3] = rec->accuracies ? rec->accuracies[2 * k] : 0.0f;
}

void write_sf_bin(ntv2_grid *g, const ntv2_rec *rec, Writer &w)
{
  // Returning here also leaves out all descendants of an inactive sub-grid, since the child loop
  // is never reached.
  if (!rec->active) return;
  ntv2_validate_sf(g, rec->index);
  const unsigned char *sf = g->sf_headers + rec->index * NTV2_HEADER_SIZE;
  for (int r = 0; r < 4; ++r)
    w.rec_str(sf, r);
  for (int r = 4; r < 10; ++r)
    w.rec_dbl(sf, r);
  w.rec_int(sf, 10);
  for (int k = 0; k < rec->gs_count; ++k) {
    float v[4] = {};
    // Without shifts the node is still written, as four zeros, so gs_count records follow the
    // header in either case.
    if (rec->shifts) node(rec, k, v);
    if (w.reverse) ntv2_swap_flt(v, 4);
    w.raw(v, sizeof v);
  }
  for (const ntv2_rec *c = rec->child; c; c = c->next)
    write_sf_bin(g, c, w);
}

void write_sf_asc(ntv2_grid *g, const ntv2_rec *rec, FILE *fp)
{
  if (!rec->active) return;
  ntv2_validate_sf(g, rec->index);
  const unsigned char *sf = g->sf_headers + rec->index * NTV2_HEADER_SIZE;
  char buf[4][64];
  std::fprintf(fp, "\nSUB_NAME %s\nPARENT   %s\nCREATED  %s\nUPDATED  %s\n", stripped(sf, 0).c_str(),
               stripped(sf, 1).c_str(), stripped(sf, 2).c_str(), stripped(sf, 3).c_str());
  static const char *const labels[6] = {"S_LAT    ", "N_LAT    ", "E_LONG   ", "W_LONG   ", "LAT_INC  ", "LONG_INC "};
  for (int r = 4; r < 10; ++r)
    std::fprintf(fp, "%s%s\n", labels[r - 4], ntv2_dtoa(ntv2_image_dbl(sf, r), buf[0]));
  std::fprintf(fp, "GS_COUNT %d\n\n", ntv2_image_int(sf, 10));
  for (int k = 0; k < rec->gs_count; ++k) {
    float v[4] = {};
    if (rec->shifts) node(rec, k, v);
    // Columns of 16 characters; a number that fills its column still gets one blank after
    // it, or it would run into the next one and the line could not be read back.
    for (int j = 0; j < 3; ++j) {
      // The float is widened to double, so 0.1f comes out as 0.1000000014901161, which is 18
      // characters and overruns its column.
      ntv2_dtoa(v[j], buf[j]);
      std::fprintf(fp, "%-16s%s", buf[j], std::strlen(buf[j]) >= 16 ? " " : "");
    }
    std::fprintf(fp, "%s\n", ntv2_dtoa(v[3], buf[3]));
  }
  for (const ntv2_rec *c = rec->child; c; c = c->next)
    write_sf_asc(g, c, fp);
}

bool host_big_endian()
{
  // A big-endian host stores the high byte of 1 first, and that byte is 0.
  const uint16_t one = 1;
  unsigned char b;
  std::memcpy(&b, &one, 1);
  return b == 0;
}

int write_binary(ntv2_grid *g, const char *path, int byte_order)
{
  // 1 asks for big-endian, 2 for little-endian and 3 for the host's own order; any other value
  // follows g->swapped. On a little-endian host, 1 therefore reverses and 2 does not.
  bool reverse;
  if (byte_order == 1)
    reverse = !host_big_endian();
  else if (byte_order == 2)
    reverse = host_big_endian();
  else if (byte_order == 3)
    reverse = false;
  else
    reverse = g->swapped != 0;
  FILE *fp = std::fopen(path, "wb");
  if (!fp) return NTV2_ERR_CANNOT_OPEN_FILE;
  Writer w{fp, reverse};
  ntv2_validate_ov(g);
  for (int r = 0; r < 3; ++r)
    w.rec_int(g->ov_header, r);
  for (int r = 3; r < 7; ++r)
    w.rec_str(g->ov_header, r);
  for (int r = 7; r < 11; ++r)
    w.rec_dbl(g->ov_header, r);
  for (const ntv2_rec *p = g->first_parent; p; p = p->next)
    write_sf_bin(g, p, w);
  // The eight bytes not listed are zero-initialised, which fills the record to 16.
  static const unsigned char end[16] = {'E', 'N', 'D', ' ', ' ', ' ', ' ', ' '};
  w.raw(end, 16);
  // The error flag has to be read before fclose ends the stream. fclose stands first in the test
  // below, so it runs in either case, and its own result catches a failed final flush.
  const bool bad = std::ferror(fp) != 0;
  return (std::fclose(fp) != 0 || bad) ? NTV2_ERR_IOERR : 0;
}

int write_text(ntv2_grid *g, const char *path)
{
  FILE *fp = std::fopen(path, "w");
  if (!fp) return NTV2_ERR_CANNOT_OPEN_FILE;
  ntv2_validate_ov(g);
  const unsigned char *ov = g->ov_header;
  char buf[64];
  std::fprintf(fp, "NUM_OREC %d\nNUM_SREC %d\nNUM_FILE %d\n", ntv2_image_int(ov, 0), ntv2_image_int(ov, 1),
               ntv2_image_int(ov, 2));
  std::fprintf(fp, "GS_TYPE  %s\nVERSION  %s\nSYSTEM_F %s\nSYSTEM_T %s\n", stripped(ov, 3).c_str(),
               stripped(ov, 4).c_str(), stripped(ov, 5).c_str(), stripped(ov, 6).c_str());
  static const char *const labels[4] = {"MAJOR_F  ", "MINOR_F  ", "MAJOR_T  ", "MINOR_T  "};
  for (int r = 7; r < 11; ++r)
    std::fprintf(fp, "%s%s\n", labels[r - 7], ntv2_dtoa(ntv2_image_dbl(ov, r), buf));
  for (const ntv2_rec *p = g->first_parent; p; p = p->next)
    write_sf_asc(g, p, fp);
  std::fprintf(fp, "\nEND\n");
  const bool bad = std::ferror(fp) != 0;
  return (std::fclose(fp) != 0 || bad) ? NTV2_ERR_IOERR : 0;
}

// Drops trailing zeros after the decimal point, keeping one digit after it.
void trim_zeros(std::string &s, char dp)
{
  // Without a decimal point the zeros belong to the integer, so 100 must stay as it is. With one,
  // 12.500 becomes 12.5, and 3.000 shrinks to "3." and then gets its zero back.
  if (s.find(dp) == std::string::npos) return;
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == dp) s.push_back('0');
}

std::string trim_blanks(const char *s)
{
  std::string t(s);
  const size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

}  // namespace

void ntv2_validate_ov(ntv2_grid *g)
{
  if (!g->ov_header) return;
  repair_keys(g->ov_header, kOverviewKeys);
  repair_strings(g, g->ov_header, 3, 6);
}

// The index i is not range-checked, so the caller must pass that of an existing sub-grid. Only
// records 0 to 3 hold text; the numeric values are left alone.
void ntv2_validate_sf(ntv2_grid *g, int i)
{
  if (!g->sf_headers) return;
  unsigned char *sf = g->sf_headers + i * NTV2_HEADER_SIZE;
  repair_keys(sf, kSubfileKeys);
  repair_strings(g, sf, 0, 3);
}

}  // namespace ntv2

extern "C" {

// The caller's buffer must hold 64 bytes. A first print in exponent form gives the decimal
// exponent e and the digits that decide the precision p; the number is then printed again in fixed
// or general form.
char *ntv2_dtoa(double d, char *out)
{
  const char dp = qo_get_decimal_point_char();
  char buf[128];
  if (!std::isfinite(d)) {
    std::snprintf(out, 64, "%g", d);
    return out;
  }
  std::snprintf(buf, sizeof buf, "%*.*e", 23, 15, d);
  const char *epos = std::strpbrk(buf, "eE");
  const int e = epos ? std::atoi(epos + 1) : 0;
  int p = 16;
  if (e <= 11) {
    // The 14th and 15th significant digits of the 16-digit text.
    std::string digits;
    // Stopping at the exponent keeps its digits out of the count, and skipping non-digits drops
    // the sign, the blanks and whatever decimal point the locale uses.
    for (const char *c = buf; c != epos && *c; ++c)
      if (*c >= '0' && *c <= '9') digits.push_back(*c);
    if (digits.size() >= 15) {
      const std::string two = digits.substr(13, 2);
      // A 00 or 99 here suggests rounding noise, which one digit less removes: 434.99999999999994
      // has 99, is printed with 15 digits as 435.000000000000 and ends as 435.0.
      if (two == "00" || two == "99") p = 15;
    }
  }
  std::string s;
  // Decimals needed for p significant digits: with p = 15 and e = 2 that is 12.
  const int dec = p - 1 - e;
  if (e >= 0) {
    // More integer digits than p, as for 1e20 (dec = -5), so the general form is used.
    if (dec < 0) {
      std::snprintf(buf, sizeof buf, "%*.*g", p + 8, p, d);
      s = buf;
    } else {
      std::snprintf(buf, sizeof buf, "%*.*f", p + 2, dec, d);
      s = ntv2::trim_blanks(buf);
      // With dec = 0 printf writes no point, so 1234567890123456 gets ".0" added.
      if (s.find(dp) == std::string::npos) {
        s.push_back(dp);
        s.push_back('0');
      }
      ntv2::trim_zeros(s, dp);
    }
  } else if (dec + 3 > 63) {
    std::snprintf(buf, sizeof buf, "%*.*g", p + 8, p, d);
    s = buf;
  } else {
    std::snprintf(buf, sizeof buf, "%*.*f", dec + 3, dec, d);
    s = ntv2::trim_blanks(buf);
    ntv2::trim_zeros(s, dp);
    // A positive number with 16 digits at e = -7 takes 24 characters and stays fixed; at e = -8 it
    // takes 25 and changes to the general form.
    if (s.size() > 24 || e < -9) {
      std::snprintf(buf, sizeof buf, "%*.*g", p + 8, p, d);
      s = buf;
    }
  }
  s = ntv2::trim_blanks(s.c_str());
  std::snprintf(out, 64, "%s", s.c_str());
  return out;
}

int ntv2_write_file(ntv2_grid *g, const char *path, int byte_order)
{
  if (!g) return NTV2_ERR_NULL_HDR;
  if (!path || !*path) return NTV2_ERR_NULL_PATH;
  if (g->num_subfiles == 0) return NTV2_ERR_HDRS_NOT_READ;
  if (!g->keep_headers || !g->ov_header || !g->sf_headers) return NTV2_ERR_ORIG_DATA_NOT_KEPT;
  // Only the first parent is checked for node values; other sub-grids lacking them are written as
  // zeros.
  if (!g->first_parent || !g->first_parent->shifts) return NTV2_ERR_DATA_NOT_READ;
  // All refusals come before a file is opened, so an existing file at path is left untouched by
  // them. byte_order matters only for the binary form.
  switch (ntv2_filetype(path)) {
  case 1:
    return ntv2::write_binary(g, path, byte_order);
  case 2:
    return ntv2::write_text(g, path);
  default:
    return NTV2_ERR_UNKNOWN_FILETYPE;
  }
}

}  // extern "C"
