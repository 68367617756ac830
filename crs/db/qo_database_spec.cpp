// Start-up of the definition databases: the database-list grammar type[@path][(options)], the
// list of databases opened from QODATABASE or a host's database list, the start-up routines of
// the built-in driver kinds, extra languages (QODBLANG), the language databases of an
// installation, and the object-edit home (QOOBJEDITHOME). A language keeps 7 characters under
// QUILLET_MORVANE_REVISION, 63 otherwise (qo_database_language_units).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "crs/core/qo_header.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_run_once.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_synonym.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_database_internal.h"
#include "crs/db/qo_db_objedit.h"
#include "crs/db/qo_db_xmledit.h"

// Turns text from a host, the environment or a locale into calls of qo_database_open. Each list
// entry is parsed into a zeroed descriptor, and the defaults of the start fill the object and
// record types that its options leave unset. The ordinary start opens the checked built-in kinds
// first and the listed entries after them, while a geometry start may choose a language directory
// instead. The language list and the object-edit home are file-level state, read from the
// environment on first use unless a setter ran earlier. Starting and ending the layer both happen
// under the start lock.
extern "C" const qo_db_vector* qo_db_builtin_vector(void);

namespace {

// The factory's start: once per process under the start lock; nothing re-arms it.
constinit qo::RunOnce g_factory;
// Kept apart from the list itself because an empty list is a valid setting: testing the buffer
// instead would send the next caller back to QODBLANG.
bool g_lang_init = false;
char g_lang_buf[128] = "";
qo_token_list g_lang_toks;
// Raised by both setters even when they reject their input, so a refused directory leaves the home
// empty and the environment is not consulted afterwards.
bool g_objedit_init = false;
// The home is held in two encodings that the setters rewrite together. A path of 255 UTF-16 units
// needs at most 3 UTF-8 bytes each, 765 in all, so 768 bytes hold it with its terminator.
char g_objedit_dir[768] = "";
qo_uchar g_objedit_dir_u[256] = {0};

// ---- Option and type lists ----------------------------------------------------------------

bool significant(unsigned char c) {
  // This set has to agree with what qo_strncmp_ci2 ignores: after_keyword trusts that call for the
  // match and this test to find where the match ends in the option.
  switch (c) {
    case '(': case ')': case '-': case '/': case '\\': case '_':
      return false;
    default:
      return qo_isspace(c) == 0;
  }
}

// When option begins with keyword under the name comparison, the text after the keyword.
const char* after_keyword(const char* option, const char* keyword) {
  if (qo_strncmp_ci2(option, keyword) != 0) return nullptr;
  const char* p = option;
  // Counts off the keyword's significant characters in the option, passing over separators on
  // either side. For "lang_uage=fr" and "language=", nine characters are stepped over and the
  // underscore is skipped, which leaves the pointer at "fr".
  for (const char* k = keyword; *k != 0; ++k) {
    if (!significant(static_cast<unsigned char>(*k))) continue;
    while (*p != 0 && !significant(static_cast<unsigned char>(*p))) ++p;
    if (*p != 0) ++p;
  }
  return p;
}

// Walks a list of signed words; word_bits answers the bits of one word (0: ignored).
template <class WordBits>
int parse_word_list(const char* list, int everything, WordBits word_bits) {
  if (list == nullptr) list = "";
  // A list that is empty or opens with a minus starts from everything and takes away; any other
  // list starts from nothing and adds. So "-mda" means all but that word, while "mda" means that
  // word alone.
  int mask = (list[0] == 0 || list[0] == '-') ? everything : 0;
  const char* p = list;
  while (*p != 0 && *p != ',') {
    char sign = 0;
    // Any character that is not a letter is taken as the sign, but only a minus removes; a plus or
    // a blank adds. Of two in a row only the second counts, because the first is followed by a
    // word of no length.
    if (!qo_isalpha(static_cast<unsigned char>(*p))) sign = *p++;
    const char* start = p;
    while (qo_isalpha(static_cast<unsigned char>(*p))) ++p;
    const std::size_t len = static_cast<std::size_t>(p - start);
    // Skipping here cannot loop for ever, since each round has already consumed a sign or at least
    // one letter.
    if (len == 0 || len > 22) continue;
    const std::string word(start, len);
    const int bits = word_bits(word.c_str(), sign == '-');
    // Words apply from left to right, so a later one overrides an earlier one: "all-mda" keeps
    // everything except the bits of mda, whereas "-mda+all" ends with everything.
    mask = sign == '-' ? (mask & ~bits) : (mask | bits);
  }
  return mask;
}

int parse_rectypes(const char* list) {
  return parse_word_list(list, QO_DB_ALL_RECTYPES, [](const char* word, bool) {
    return qo_strcmp_ci(word, "all") == 0 ? QO_DB_ALL_RECTYPES : qo_database_recabbr_to_rectype(word);
  });
}

void copy_field(char* dst, const char* src, int size) { qo_strncpy(dst, src, size); }

// Applies one option to the descriptor; returns whether any option word was recognised.
void apply_option(qo_database_desc* desc, const char* option, int* include, int* exclude) {
  struct Flag { const char* word; int bit; };
  static const Flag kFlags[] = {{"loaddata", QO_DB_MODE_LOADDATA}, {"loadlazy", QO_DB_MODE_LOADLAZY},
                                {"restrict", QO_DB_MODE_RESTRICT}, {"nounload", QO_DB_MODE_NOUNLOAD},
                                {"useoldver", QO_DB_MODE_USEOLDVER}};
  // Flags are only ever added to the mode that the caller of the parser passed in; no option word
  // clears one.
  for (const Flag& f : kFlags) {
    if (after_keyword(option, f.word) != nullptr) desc->mode |= f.bit;
  }
  // Keywords with a value; the value is then tested against the later keywords.
  const char* cur = option;
  const char* v;
  // The room for a language depends on the build, so the size comes from the same call that the
  // other writers of this field use.
  if ((v = after_keyword(cur, "language=")) != nullptr) copy_field(desc->language, cur = v, qo_database_language_units());
  if ((v = after_keyword(cur, "useropts=")) != nullptr) copy_field(desc->useropts, cur = v, 256);
  // Record types implied by object-type words are gathered in include and exclude rather than
  // applied here, because a rectypes= option later in the list would overwrite them.
  if ((v = after_keyword(cur, "objtypes=")) != nullptr) desc->objtypes = qo_database_objtypes_parse(cur = v, include, exclude);
  if ((v = after_keyword(cur, "tables=")) != nullptr) desc->objtypes = qo_database_objtypes_parse(cur = v, include, exclude);
  if ((v = after_keyword(cur, "rectypes=")) != nullptr) desc->rectypes = parse_rectypes(cur = v);
  if ((v = after_keyword(cur, "status=")) != nullptr) desc->status = qo_string_to_status(cur = v);
  if ((v = after_keyword(cur, "authname=")) != nullptr) copy_field(desc->authname, cur = v, 80);
  if ((v = after_keyword(cur, "authver=")) != nullptr) copy_field(desc->authver, cur = v, 24);
}

void open_with_languages(const qo_database_desc& desc) {
  // The entry is opened as written before its language variants. An entry that names its own
  // language gets no variants, and a failed open does not stop the ones after it.
  qo_database_open(&desc, nullptr);
  if (desc.language[0] != 0) return;
  for (int i = 0; i < g_lang_toks.count; ++i) {
    // Each language is written into a fresh copy, so all variants share the entry's path, types
    // and options and differ in the language alone.
    qo_database_desc d = desc;
    qo_strncpy(d.language, g_lang_toks.tokens[i], qo_database_language_units());
    qo_database_open(&d, nullptr);
  }
}

#ifndef QUILLET_MORVANE_REVISION
// A path that cannot be examined counts as no directory, which sends the locale search on to a
// shorter language name.
bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

qo_database_desc make_desc(const char* type, const char* path, const char* language, int objtypes, int rectypes) {
  qo_database_desc d;
  // Clearing the whole descriptor leaves the mode, status, user options and authority fields at
  // zero or empty, so callers need to set only what they pass here.
  std::memset(&d, 0, sizeof d);
  qo_strncpy(d.type, type, sizeof d.type);
  qo_strncpy(d.path, path, sizeof d.path);
  qo_strncpy(d.language, language, qo_database_language_units());
  d.objtypes = objtypes;
  d.rectypes = rectypes;
  return d;
}

// The language databases of an installation: built-in without area info, the XML-file database
// of the language, built-in area info when that one lacks it, and the object-edit home.
void open_language_databases(const std::string& dir, const char* language) {
  qo_database_desc b = make_desc("builtin", "builtin", "", QO_DB_ALL_OBJTYPES, 0x1EFF);
  qo_database_open(&b, nullptr);
  qo_database_desc x = make_desc("xmledit", dir.c_str(), language, QO_DB_ALL_OBJTYPES, QO_DB_ALL_RECTYPES);
  const int id = qo_database_open(&x, nullptr);
  // The built-in area info is added only when the language's own is absent, so that the two do not
  // both answer. The test for a failed open comes first because a negative id names no database to
  // ask about.
  if (id < 0 || (qo_database_rectypes(id) & QO_DB_REC_AREAINFO) == 0) {
    qo_database_desc a = make_desc("builtin", "builtin", "", QO_DB_ALL_OBJTYPES, QO_DB_REC_AREAINFO);
    qo_database_open(&a, nullptr);
  }
  const char* home = qo_getenv("QOOBJEDITHOME");
  if (home != nullptr && home[0] != 0) {
    qo_database_desc o = make_desc("objedit", home, "", QO_DB_ALL_OBJTYPES, QO_DB_ALL_RECTYPES);
    qo_database_open(&o, nullptr);
  }
}

void uninit_atexit() { qo_factory_uninit(); }

// The database-list variables name libraries that are loaded and run: in a process running with
// raised privileges they are not taken from the environment.
const char* spec_env(const char* name) { return secure_getenv(name); }

// Removes one trailing separator.
template <class Ch>
void drop_trailing_separator(Ch* s, int len) {
  if (len > 0 && (s[len - 1] == '/' || s[len - 1] == '\\')) s[len - 1] = 0;
}

}  // namespace

#ifdef QUILLET_MORVANE_REVISION
// The object-file driver of the external-procedure library (its entry layer).
extern "C" const qo_db_vector* qo_db_objfile_vector(void);
#endif

// The start-up loop stops at the row with the null name, so that row must stay last. Row order is
// also opening order. A kind with a null check is not opened by default and comes in only through
// a list entry.
extern "C" const qo_factory_database_create_rtn qo_factory_database_create_rtns[] = {
    {"builtin", qo_db_builtin_vector, qo_db_builtin_check},
    {"objedit", qo_db_objedit_vector, qo_db_objedit_check},
#ifdef QUILLET_MORVANE_REVISION
    {"objfile", qo_db_objfile_vector, nullptr},
#endif
    {"xmledit", qo_db_xmledit_vector, nullptr},
    {nullptr, nullptr, nullptr},
};

// ---- Database list -------------------------------------------------------------------------

extern "C" int qo_database_objtypes_parse(const char* list, int* rec_include, int* rec_exclude) {
  // The words mda and inf also stand for record types, reported through the two pointers according
  // to their sign. With "all-mda" the result loses 0x2000000 and the exclude mask gains the
  // area-code bit; with "-inf" no object type changes and only the exclude mask gains a bit. A
  // null pointer drops that part.
  return parse_word_list(list, QO_DB_ALL_OBJTYPES, [&](const char* word, bool removed) {
    int* rec = removed ? rec_exclude : rec_include;
    if (qo_strcmp_ci(word, "all") == 0) return QO_DB_ALL_OBJTYPES;
    if (qo_strcmp_ci(word, "mda") == 0) {
      if (rec != nullptr) *rec |= QO_DB_REC_AREACODE;
      return 0x2000000;
    }
    if (qo_strcmp_ci(word, "inf") == 0) {
      if (rec != nullptr) *rec |= QO_DB_REC_AREAINFO;
      return 0;
    }
    return qo_abbr_to_type(word);
  });
}

extern "C" int qo_database_name_parse(qo_database_desc* desc, const char* text, int objtypes_default,
                                      int rectypes_default, int mode) {
  if (desc == nullptr) return -1;
  // Cleared before the text is checked, so even a rejected entry leaves a defined descriptor, with
  // only the mode and status filled in.
  std::memset(desc, 0, sizeof *desc);
  desc->mode = mode;
  desc->status = 8;
  if (text == nullptr || text[0] == 0) return -1;
  const std::string all(text, strnlen(text, 3071));
  const std::size_t open = all.find('(');
  // The at-sign is looked for only before the first parenthesis, so one inside the options is not
  // taken for the start of a path. It follows that a path cannot itself contain an opening
  // parenthesis.
  const std::string name = all.substr(0, open);
  const std::size_t at = name.find('@');
  const std::string type = name.substr(0, at);
  const std::string path = at == std::string::npos ? std::string() : name.substr(at + 1);
  // An overlong type or path is refused rather than cut, since a shortened path could name a
  // different place.
  if (type.size() > 255 || path.size() > 255) return -1;
  std::memcpy(desc->type, type.c_str(), type.size() + 1);
  std::memcpy(desc->path, path.c_str(), path.size() + 1);
  desc->objtypes = objtypes_default != 0 ? objtypes_default : QO_DB_ALL_OBJTYPES;
  desc->rectypes = rectypes_default != 0 ? rectypes_default : QO_DB_ALL_RECTYPES;
  if (open != std::string::npos) {
    const std::size_t close = all.find(')', open + 1);
    // Without a closing parenthesis the options run to the end of the text; anything after a
    // closing one is ignored.
    const std::string options = all.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    int include = 0, exclude = 0;
    qo_token_list toks;
    qo_str_tokenize(&toks, options.c_str(), ", \t", QO_TOKEN_MAX);
    for (int i = 0; i < toks.count; ++i) apply_option(desc, toks.tokens[i], &include, &exclude);
    // Applied after all options, so the order of objtypes= and rectypes= does not matter. For
    // "(objtypes=all-mda,rectypes=all)" the record types are first everything and then lose the
    // area codes here. Exclusion wins when a type is in both masks.
    desc->rectypes = (desc->rectypes | include) & ~exclude;
  }
  for (char* field : {desc->type, desc->path, desc->useropts, desc->language, desc->authname, desc->authver}) {
    qo_str_trim_buf(field);
  }
  // Done after trimming, so leading blanks do not hide the prefix: "qo_db_xmledit" becomes
  // "xmledit". The ranges overlap, hence memmove, and the added one carries the terminator along.
  if (std::strncmp(desc->type, "qo_db_", 6) == 0) std::memmove(desc->type, desc->type + 6, std::strlen(desc->type + 6) + 1);
  return 0;
}

// ---- Languages ----------------------------------------------------------------------------

extern "C" int qo_database_language_units(void) {
#ifdef QUILLET_MORVANE_REVISION
  return 8;
#else
  return QO_DB_LANGUAGE_SIZE;
#endif
}

extern "C" int qo_database_language_set(const char* list) {
  // Null is taken as an empty list, so it clears the languages and still counts as a setting. A
  // list longer than 127 bytes is cut to fit.
  qo_strncpy(g_lang_buf, list != nullptr ? list : "", sizeof g_lang_buf);
  g_lang_init = true;
  qo_str_tokenize(&g_lang_toks, g_lang_buf, ";", QO_TOKEN_MAX);
  return g_lang_toks.count;
}

extern "C" char* qo_database_language_get(char* buffer) {
  // Comes before the null test, so a call with no buffer still loads the list. A buffer that is
  // given must have room for 128 bytes.
  qo_factory_database_lang_setup();
  if (buffer == nullptr) return nullptr;
  qo_strncpy(buffer, g_lang_buf, 128);
  return buffer;
}

extern "C" void qo_factory_database_lang_setup(void) {
  if (!g_lang_init) qo_database_language_set(qo_getenv("QODBLANG"));
}

// ---- Start-up -----------------------------------------------------------------------------

extern "C" int qo_db_builtin_check(int objtypes, int rectypes) {
  const qo_database_desc d = make_desc("builtin", "builtin", "", objtypes, rectypes);
  return qo_database_open(&d, nullptr);
}

extern "C" int qo_db_objedit_check(int objtypes, int rectypes) {
  const char* home = qo_objedithome_getdir();
  // Without a home there is nothing to open. The start-up loop ignores this result, so the kind is
  // simply left out.
  if (home == nullptr || home[0] == 0) return -1;
  const qo_database_desc d = make_desc("objedit", home, "", objtypes, rectypes);
  return qo_database_open(&d, nullptr);
}

extern "C" void qo_database_init(const char* db_list, int objtypes, int rectypes) {
  qo_db_internal::StartLock lock;
  const bool empty = db_list == nullptr || db_list[0] == 0;
  // An empty list asks for the default start, which does nothing on a running layer. A list with
  // text goes on even then and is processed against the databases already open.
  if (qo_db_internal::layer_initialized() && empty) return;
  // Set before the opens, so that a nested start with an empty list on this thread returns at the
  // test above instead of starting again.
  qo_db_internal::set_layer_initialized(true);
  // A database that memory kept from opening is not one the process lacks: the layer is closed
  // and made to start again at its next use, rather than answering every later look-up without
  // it ("not found").
  struct RetryUnlessOpened {
    // Sampled before the first open, so only refusals during this start count. The object is
    // declared after the lock and is therefore destroyed before it, which keeps the close and the
    // cleared flag inside the locked section on every way out.
    unsigned long refusals = qo_mem_refusals();
    ~RetryUnlessOpened() {
      if (qo_mem_refusals() == refusals) return;
      qo_database_close(0);
      qo_db_internal::set_layer_initialized(false);
    }
  } retry;
  qo_factory_database_lang_setup();
  // Synonym look-ups of the object library consult the open databases from here on.
  qo_synonym_set_cb(qo_factory_synonym_lookup_by_synonym, qo_factory_synonym_lookup_by_name);
  if (objtypes == 0) objtypes = QO_DB_ALL_OBJTYPES;
  if (rectypes == 0) rectypes = QO_DB_ALL_RECTYPES;
  if (empty) {
    db_list = spec_env("QODATABASE");
    if (db_list == nullptr) db_list = "";
  }
  // A leading minus suppresses the built-in kinds. With "-;xmledit@/data" no check runs, the lone
  // minus closes whatever was open before, and only the XML database is opened.
  if (db_list[0] != '-') {
    for (const qo_factory_database_create_rtn* r = qo_factory_database_create_rtns; r->name != nullptr; ++r) {
      if (r->check != nullptr) r->check(objtypes, rectypes);
    }
  }
  if (db_list[0] == 0) return;
  qo_token_list entries;
  qo_str_tokenize(&entries, db_list, ";", QO_TOKEN_MAX);
  for (int i = 0; i < entries.count; ++i) {
    const char* entry = entries.tokens[i];
    if (entry[0] == 0) continue;
    if (std::strcmp(entry, "-") == 0) {
      qo_database_close(0);
      continue;
    }
    qo_database_desc desc;
    // A malformed entry is passed over and the rest of the list is still opened.
    if (qo_database_name_parse(&desc, entry, objtypes, rectypes, 0) != 0) continue;
    open_with_languages(desc);
  }
}

extern "C" void qo_database_uninit(void) {
  qo_db_internal::StartLock lock;
#ifndef QUILLET_MORVANE_REVISION
  // Unhooked before the close, so a synonym look-up no longer reaches for databases that are about
  // to go.
  qo_synonym_set_cb(nullptr, nullptr);
#endif
  qo_database_close(0);
  qo_db_internal::set_layer_initialized(false);
}

extern "C" int qo_database_is_init(void) { return qo_db_internal::layer_initialized() ? 1 : 0; }

extern "C" void qo_factory_init(const char* db_list, int register_exit) {
  // Threads meeting the factory together wait here until the first has opened its databases.
  g_factory.run<qo_db_internal::StartLock>([&] {
    // The list counts only if nothing has started the layer yet, but the exit routine is still
    // registered when it has.
    if (!qo_db_internal::layer_initialized()) qo_database_init(db_list, 0, 0);
    if (register_exit != 0) {
      qo_mem_set_exitrtn(uninit_atexit);
      qo_atexit(uninit_atexit);
    }
  });
}

extern "C" void qo_factory_uninit(void) {
  qo_database_uninit();
#ifdef QUILLET_MORVANE_REVISION
  qo_synonym_set_cb(nullptr, nullptr);
#endif
}

extern "C" void qo_factory_init_geometry_ext(const char* install_dir, const char* locale, int edition) {
  // The index is the edition itself, so slot 0 is a filler; an edition outside 1 to 3 has no
  // variable of its own.
  static const char* const kEditionVars[] = {nullptr, "QODATABASE_WQ", "QODATABASE_YOD", "QODATABASE_GAV"};
  const char* ed = (edition >= 1 && edition <= 3) ? spec_env(kEditionVars[edition]) : nullptr;
  const char* qodb = spec_env("QODATABASE");
#ifdef QUILLET_MORVANE_REVISION
  if (ed != nullptr) return;
  if (qodb != nullptr) return qo_factory_init(qodb, 0);
  char lang[64];
  qo_strncpy(lang, locale != nullptr ? locale : "", sizeof lang);
  lang[std::strcspn(lang, "-_")] = 0;
  if (lang[0] == 0 || qo_strcmp_i(lang, "en") == 0) return;
  open_language_databases(std::string(install_dir != nullptr ? install_dir : "") + "/databases/" + lang, lang);
#else
  if (ed != nullptr) return qo_factory_init(ed, 1);
  if (qodb != nullptr) return qo_factory_init(qodb, 1);
  char lang[64];
  qo_strncpy(lang, locale != nullptr ? locale : "", sizeof lang);
  // The encoding and modifier go first, then underscores become hyphens: "fr_CA.UTF-8" turns into
  // "fr-CA". When neither mark occurs, strcspn gives the string's length and the write only
  // repeats the terminator.
  lang[std::strcspn(lang, ".@")] = 0;
  for (char* p = lang; *p != 0; ++p) {
    if (*p == '_') *p = '-';
  }
  if (lang[0] == 0 || (qo_tolower(lang[0]) == 'e' && qo_tolower(lang[1]) == 'n')) return qo_factory_init(nullptr, 1);
  const std::string base = std::string(install_dir != nullptr ? install_dir : "") + "/databases/";
  // Tries the full name and then drops one part at a time from the right: "fr-CA" looks for
  // databases/fr-CA and then databases/fr. When no hyphen is left, the ordinary start is used.
  for (;;) {
    if (is_directory(base + lang)) break;
    char* dash = std::strrchr(lang, '-');
    if (dash == nullptr) return qo_factory_init(nullptr, 1);
    *dash = 0;
  }
  // A directory path longer than the path field is cut to fit by the descriptor copy.
  open_language_databases(base + lang, lang);
#endif
}

extern "C" void qo_factory_init_geometry(const char* install_dir, const char* locale) {
  qo_factory_init_geometry_ext(install_dir, locale, 0);
}

// ---- Object-edit home ---------------------------------------------------------------------

extern "C" void qo_objedithome_setdir(const char* text) {
  // Both forms are emptied before the input is looked at, so a rejected path cannot leave an old
  // home behind in either of them.
  g_objedit_dir[0] = 0;
  g_objedit_dir_u[0] = 0;
  g_objedit_init = true;
  if (text == nullptr || text[0] == 0 || std::strlen(text) > 767) return;
  qo_strncpy(g_objedit_dir, text, 256);
  qo_str_utf8_to_uni(g_objedit_dir_u, g_objedit_dir, 256);
  drop_trailing_separator(g_objedit_dir, static_cast<int>(std::strlen(g_objedit_dir)));
  // Each form is trimmed by its own length, because one character may take a different number of
  // units in each. Only one separator goes: "/data/" becomes "/data", and "/" alone becomes empty,
  // which counts as no home.
  drop_trailing_separator(g_objedit_dir_u, qo_strlen_u(g_objedit_dir_u));
}

extern "C" void qo_objedithome_setdir_u(const qo_uchar* text) {
  g_objedit_dir[0] = 0;
  g_objedit_dir_u[0] = 0;
  g_objedit_init = true;
  if (text == nullptr || text[0] == 0 || qo_strlen_u(text) > 255) return;
  qo_strncpy_u(g_objedit_dir_u, text, 256);
  qo_str_uni_to_utf8(g_objedit_dir, g_objedit_dir_u, 768);
  drop_trailing_separator(g_objedit_dir, static_cast<int>(std::strlen(g_objedit_dir)));
  drop_trailing_separator(g_objedit_dir_u, qo_strlen_u(g_objedit_dir_u));
}

extern "C" const char* qo_objedithome_getdir(void) {
  // The environment is read at the first request only; later changes to the variable have no
  // effect unless a setter is called.
  if (!g_objedit_init) qo_objedithome_setdir(qo_getenv("QOOBJEDITHOME"));
  return g_objedit_dir;
}

extern "C" const qo_uchar* qo_objedithome_getdir_u(void) {
  if (!g_objedit_init) qo_objedithome_setdir(qo_getenv("QOOBJEDITHOME"));
  return g_objedit_dir_u;
}

extern "C" void qo_objedithome_setfunc(const char* (*routine)(void)) {
  // The routine is called once, here, and its answer is copied; the routine itself is not kept. A
  // null routine clears the home.
  qo_objedithome_setdir(routine != nullptr ? routine() : nullptr);
}
