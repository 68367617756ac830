// Reading the text form of NTv2 grids (".gsa"): the header lines in the order of the binary
// records, then one node line per node (latitude shift, longitude shift and optionally the two
// accuracies), then "END". Numbers use '.' whatever the locale.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crs/core/qo_unicode.h"
#include "crs/transformations/ntv2_internal.h"

namespace ntv2 {

namespace {

constexpr int kMaxLine = 255;

std::string strip(const std::string &s)
{
  const size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

std::string unquote(std::string s)
{
  s = strip(s);
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  return s;
}

// The next non-empty line (comments cut), split into at most max tokens, the last taking
// the rest; white space inside double quotes does not split. -1 at end of file.
int read_toks(FILE *fp, std::string *toks, int max)
{
  char buf[kMaxLine + 2];
  std::string line;
  for (;;) {
    if (!std::fgets(buf, sizeof buf, fp)) return -1;
    line = buf;
    if (!line.empty() && line.back() != '\n') {  // over-long line: drop its rest
      int c;
      while ((c = std::fgetc(fp)) != EOF && c != '\n') {
      }
    }
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = strip(line);
    if (!line.empty()) break;
  }
  int n = 0;
  size_t pos = 0;
  while (pos < line.size() && n < max) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
      ++pos;
    if (pos >= line.size()) break;
    if (n == max - 1) {
      toks[n++] = unquote(line.substr(pos));
      break;
    }
    size_t end = pos;
    bool quoted = false;
    while (end < line.size() && (quoted || !std::isspace(static_cast<unsigned char>(line[end])))) {
      if (line[end] == '"') quoted = !quoted;
      ++end;
    }
    toks[n++] = unquote(line.substr(pos, end - pos));
    pos = end;
  }
  for (int i = n; i < max; ++i)
    toks[i].clear();
  return n;
}

double atod(const std::string &s)
{
  if (s.empty()) return 0.0;
  std::string t = s;
  if (const size_t dot = t.find('.'); dot != std::string::npos) t[dot] = qo_get_decimal_point_char();
  return std::strtod(t.c_str(), nullptr);
}

// Reads one header of 11 lines into an image; types: 'i' int, 's' string, 'd' double.
int read_header(FILE *fp, unsigned char *img, const char *types)
{
  std::string toks[2];
  for (int rec = 0; rec < 11; ++rec) {
    if (read_toks(fp, toks, 2) < 0) return NTV2_ERR_UNEXPECTED_EOF;
    ntv2_image_set_key(img, rec, toks[0].c_str());
    switch (types[rec]) {
    case 'i':
      ntv2_image_set_int(img, rec, static_cast<int>(std::strtol(toks[1].c_str(), nullptr, 10)));
      break;
    case 'd':
      ntv2_image_set_dbl(img, rec, atod(toks[1]));
      break;
    default:
      ntv2_image_set_str(img, rec, toks[1].c_str());
    }
  }
  return 0;
}

}  // namespace

int ntv2_load_text(ntv2_grid *g, int load_values)
{
  unsigned char ov[NTV2_HEADER_SIZE] = {};
  if (int rc = read_header(g->fp, ov, "iiissssdddd")) return rc;
  if (ntv2_image_int(ov, 0) != 11) return NTV2_ERR_INVALID_NUM_OREC;
  if (ntv2_image_int(ov, 1) != 11) return NTV2_ERR_INVALID_NUM_SREC;
  if (ntv2_image_int(ov, 2) < 1) return NTV2_ERR_INVALID_NUM_FILE;
  g->num_subfiles = ntv2_image_int(ov, 2);
  // Each sub-file takes at least its 11 header lines, each a word and a line end.
  if (!ntv2_file_holds(g, g->num_subfiles, 22, 1)) return NTV2_ERR_INVALID_NUM_FILE;
  char raw[8];
  std::memcpy(raw, ov + 3 * 16 + 8, 8);
  ntv2_cleanup_str(g, g->gs_type, raw, true);
  g->gs_type[8] = 0;
  if (std::memcmp(g->gs_type, "SECONDS ", 8) == 0) {
    g->to_degrees = 1.0 / 3600.0;
    g->to_seconds = 1.0;
  } else if (std::memcmp(g->gs_type, "MINUTES ", 8) == 0) {
    g->to_degrees = 1.0 / 60.0;
    g->to_seconds = 60.0;
  } else if (std::memcmp(g->gs_type, "DEGREES ", 8) == 0) {
    g->to_degrees = 1.0;
    g->to_seconds = 3600.0;
  } else {
    return NTV2_ERR_INVALID_GS_TYPE;
  }
  const size_t n = static_cast<size_t>(g->num_subfiles);
  g->recs = static_cast<ntv2_rec *>(ntv2_memalloc(sizeof(ntv2_rec) * n));
  if (!g->recs) return NTV2_ERR_NO_MEMORY;
  std::memset(g->recs, 0, sizeof(ntv2_rec) * n);
  if (g->keep_headers) {
    g->ov_header = static_cast<unsigned char *>(ntv2_memalloc(NTV2_HEADER_SIZE));
    g->sf_headers = static_cast<unsigned char *>(ntv2_memalloc(NTV2_HEADER_SIZE * n));
    if (!g->ov_header || !g->sf_headers) return NTV2_ERR_NO_MEMORY;
    std::memcpy(g->ov_header, ov, NTV2_HEADER_SIZE);
  }
  for (int i = 0; i < g->num_subfiles; ++i) {
    unsigned char sf[NTV2_HEADER_SIZE] = {};
    if (int rc = read_header(g->fp, sf, "ssssddddddi")) return rc;
    if (g->keep_headers) std::memcpy(g->sf_headers + i * NTV2_HEADER_SIZE, sf, NTV2_HEADER_SIZE);
    const int count = ntv2_image_int(sf, 10);
    // Every node line takes at least a character and a line end: a count the rest of the file
    // cannot hold is refused before its values are allocated.
    if (count >= 1 && !ntv2_file_holds(g, count, 2, 1)) return NTV2_ERR_INVALID_GS_COUNT;
    if (count >= 1) {
      if (int rc = ntv2_sf_to_rec(g, i, sf, 0)) return rc;
    } else {
      ntv2_rec *rec = &g->recs[i];  // no nodes: a record without node values
      ntv2_cleanup_str(g, rec->name, reinterpret_cast<const char *>(sf + 8), false);
      ntv2_cleanup_str(g, rec->parent_name, reinterpret_cast<const char *>(sf + 24), false);
      rec->active = 1;
      rec->index = i;
      continue;
    }
    ntv2_rec *rec = &g->recs[i];
    if (load_values) {
      rec->shifts = static_cast<float *>(ntv2_memalloc(sizeof(float) * 2 * static_cast<size_t>(count)));
      if (!rec->shifts) return NTV2_ERR_NO_MEMORY;
      if (g->keep_headers) {
        rec->accuracies = static_cast<float *>(ntv2_memalloc(sizeof(float) * 2 * static_cast<size_t>(count)));
        if (!rec->accuracies) return NTV2_ERR_NO_MEMORY;
      }
    }
    std::string toks[4];
    for (int k = 0; k < count; ++k) {
      const int nt = read_toks(g->fp, toks, 4);
      if (nt < 0) return NTV2_ERR_UNEXPECTED_EOF;
      if (nt != 2 && nt != 4) return NTV2_ERR_INVALID_LINE;
      if (!load_values) continue;
      rec->shifts[2 * k] = static_cast<float>(atod(toks[1]));
      rec->shifts[2 * k + 1] = static_cast<float>(atod(toks[0]));
      if (rec->accuracies) {
        rec->accuracies[2 * k] = static_cast<float>(atod(toks[3]));
        rec->accuracies[2 * k + 1] = static_cast<float>(atod(toks[2]));
      }
    }
  }
  std::string end[1];
  if (read_toks(g->fp, end, 1) < 0 || ntv2_strcmp_i(end[0].c_str(), "END") != 0)
    g->fix_flags |= NTV2_FIX_END_REC_NOT_FOUND;
  return ntv2_fix_ptrs(g);
}

}  // namespace ntv2
