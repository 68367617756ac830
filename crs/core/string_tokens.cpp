// Tokenizer and logical-line reader of the coordinate-system library. The tokenizer cuts
// database lists, data-home lists and comma-separated definition lines into
// trimmed tokens, double quotes protecting separators; the line reader joins lines that
// end in a backslash.
#include "crs/core/qo_string.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool is_separator(char c, const char* separators) {
  if (*separators == 0) {
    return is_space(c);
  }
  return std::strchr(separators, c) != nullptr;
}

char* skip_space(char* p) {
  while (is_space(*p)) {
    ++p;
  }
  return p;
}

// Removes a pair of equal enclosing quotes (' or ") and the white space inside them.
char* unquote(char* token) {
  std::size_t n = std::strlen(token);
  if (n == 0 || (token[0] != '"' && token[0] != '\'') || token[n - 1] != token[0]) {
    return token;
  }
  if (n == 1) {
    token[0] = 0;
    return token;
  }
  token[n - 1] = 0;
  return qo_str_trim(token + 1);
}

// Cuts list->text in place; returns the number of tokens (at most max).
int cut_tokens(qo_token_list* list, const char* separators, int max) {
  int count = 1;
  list->tokens[0] = list->text;
  bool quoted = false;
  for (char* p = list->text; *p != 0 && count < max; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || !is_separator(*p, separators)) {
      continue;
    }
    *p = 0;
    qo_str_strip(list->tokens[count - 1]);
    char* next = skip_space(p + 1);
    list->tokens[count++] = next;
    quoted = false;
    p = next - 1;
  }
  return count;
}

}  // namespace

extern "C" int qo_str_tokenize(qo_token_list* list, const char* s, const char* separators, int max) {
  if (list == nullptr) {
    return -1;
  }
  std::memset(list, 0, sizeof *list);
  if (max <= 0 || max > QO_TOKEN_MAX) {
    max = QO_TOKEN_MAX;
  }
  if (s == nullptr) {
    s = "";
  }
  if (separators == nullptr) {
    separators = "";
  }
  std::size_t len = std::strlen(s);
  if (len >= QO_TOKEN_TEXT_SIZE) {
    return -1;
  }
  std::memcpy(list->text, s, len + 1);
  qo_str_trim_buf(list->text);
  if (list->text[0] == 0) {
    return 0;
  }
  int count = cut_tokens(list, separators, max);
  for (int i = 0; i < count; ++i) {
    list->tokens[i] = unquote(list->tokens[i]);
  }
  // Unused slots up to max point at the empty string that ends the text area.
  char* empty = list->text + QO_TOKEN_TEXT_SIZE - 1;
  for (int i = count; i < max; ++i) {
    list->tokens[i] = empty;
  }
  list->count = count;
  return count;
}

extern "C" const char* qo_str_token_get(const qo_token_list* list, int i, const char* fallback) {
  if (list == nullptr || i < 0 || i >= list->count) {
    return fallback;
  }
  return list->tokens[i];
}

// Reads one logical line: physical lines ending in a backslash continue on the next one,
// joined by one space. Returns the physical lines read, or -1 at the end of the file.
extern "C" int qo_str_readline(FILE* file, char* buf, int size) {
  if (file == nullptr || buf == nullptr || size < 2) {
    return -1;
  }
  buf[0] = 0;
  int lines = 0;
  std::size_t pos = 0;
  for (;;) {
    int room = size - static_cast<int>(pos);
    if (lines > 0 && room < 2) {  // no room left for a continuation
      qo_str_strip(buf);
      return lines;
    }
    if (std::fgets(buf + pos, room, file) == nullptr) {
      return -1;
    }
    ++lines;
    qo_str_trim_buf(buf + pos);
    std::size_t len = std::strlen(buf);
    if (len == pos || buf[len - 1] != '\\') {
      qo_str_strip(buf);
      return lines;
    }
    buf[len - 1] = ' ';
    qo_str_strip(buf);
    len = std::strlen(buf);
    buf[len] = ' ';
    buf[len + 1] = 0;
    pos = len + 1;
  }
}
