// The "objfile" definition database: read-only definitions in one comma-separated file per
// record kind ("qo_all_dat.txt", "qo_all_syn.txt", ...), all object types mixed. Open builds
// a small sorted index per object type and record kind (code, name hash, line offset) and
// keeps the files open; a lookup seeks to the line and reads it again with the text-file
// line readers. Records made of a few numbers (code changes, deprecations, code ranges) are
// held whole. Searches that match a hash confirm the name on the line read back, so two names
// of one hash never answer for each other.
// The open-database record follows QUILLET_MORVANE_REVISION through qo_database.h, so this
// file compiles with the morvane definition like the layer that hands it the record.
#include "oracle/objfile_database.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_vector.h"
#include "crs/core/qo_version.h"
#include "crs/db/qo_db_csv.h"
#include "crs/db/qo_db_objedit_internal.h"

namespace objfile {

// Kinds are single bits, so twelve of them end at 1 << 11 = 2048. The arrays of files and index
// vectors are addressed by the position of that bit.
constexpr int kKinds = 12;             // record kinds 1 .. 2048
// The indexing pass and the later reread share this size, so a line is read under the same limit
// both times.
constexpr int kLineSize = 3072;        // a logical line as read
constexpr int kRequestable = 0xe680fff;  // the types whose definition lines have a reader
constexpr int kGrowth = 128;
// The longest accepted path leaves ample room in read_file's 1024-byte buffer: 751 characters, a
// slash, a 14-character file name and the terminator make 767.
constexpr int kMaxPath = 751;

// The type comes first here, not the code, so the comparators built on first_int do not fit this
// struct and it has its own.
struct DataEntry {
    int type, code, name_hash;
    int64_t offset;
};
// copy_pair copies this struct byte for byte into the result record, so the order and size of the
// two ints must not change.
struct PairEntry {  // code change (old, new) or deprecation (code, status)
    int first, second;
};
// auth_hash is 0 for a line without an authority. File lines and search keys both get it from
// qo_db_objfile_hash_auth, which is what makes them comparable.
struct SynEntry {
    int syn_hash, actual_hash, mistake, auth_hash;
    int64_t offset;
};
// The code must stay the first member, because the comparators for these kinds read it through
// first_int.
struct CodeEntry {  // display names, descriptions, area codes, versions
    int code;
    int64_t offset;
};
// Comparators read code through first_int and name_hash through second_int, so these two members
// must keep their places.
struct DefEntry {
    int code, name_hash;
    int64_t offset;
};
struct InfEntry {
    int hash1, hash2;
    int64_t offset;
};

// One node for each object type being served. An index slot stays null when that record kind was
// not requested, and read_file then passes over its lines.
struct TypeDesc {
    TypeDesc* next;
    int type;
    qo_vector* index[kKinds];
};

// A slot in files stays null for a kind whose entries are held whole and for a file that could not
// be opened; reread fails on such a slot.
struct State {
    FILE* files[kKinds];
    TypeDesc* types;
};

// max_tokens limits how far a line is split while indexing; a line with fewer than min_tokens is
// skipped. keep_open must be true for a kind whose entries carry an offset, as lookups read the
// line again.
struct KindFile {
    int kind;
    const char* name;
    int max_tokens;
    bool keep_open;
    int min_tokens;
    int types;  // the object types whose lines the file may index
};

constexpr int kAll = 0x1FFFFFFF;

// In the order in which they are read.
constexpr KindFile kFiles[] = {
    {QO_DB_REC_CODERANGE, "qo_all_rng.txt", 5, false, 3, kAll},
    {QO_DB_REC_DEFSTRING, "qo_all_def.txt", 3, true, 3, kAll},
    {QO_DB_REC_DATA, "qo_all_dat.txt", 5, true, 3, kAll},
    {QO_DB_REC_CODECHANGE, "qo_all_chg.txt", 3, false, 3, kAll},
    {QO_DB_REC_DEPRECATED, "qo_all_dep.txt", 3, false, 3, kAll},
    {QO_DB_REC_SYNONYM, "qo_all_syn.txt", 5, true, 4, kAll},
    {QO_DB_REC_DISPNAME, "qo_all_dsp.txt", 3, true, 3, kAll},
    {QO_DB_REC_DESCRIPTION, "qo_all_dsc.txt", 3, true, 3, kAll},
    {QO_DB_REC_AREAINFO, "qo_all_inf.txt", 3, true, 3, objedit::kAreainfoTypes},
    {QO_DB_REC_AREACODE, "qo_all_aco.txt", 3, true, 3, objedit::kAreacodeTypes},
    {QO_DB_REC_VERSION, "qo_all_ver.txt", 3, true, 3, kAll},
    {QO_DB_REC_EXCEPTION, "qo_all_exc.txt", 3, false, 3, kAll},
};

// Accepts exactly one bit: 1 gives 0, 4 gives 2, 2048 gives 11. Zero or a combination such as 3
// gives -1, which callers must test before using it as an array position.
int kind_slot(int kind)
{
    for (int i = 0; i < kKinds; ++i)
        if (kind == (1 << i)) return i;
    return -1;
}

// The size must belong to the same struct that make_entry fills and the comparators read for that
// kind; the vectors are created with it.
int element_size(int kind)
{
    switch (kind) {
    case QO_DB_REC_DATA: return sizeof(DataEntry);
    case QO_DB_REC_CODECHANGE:
    case QO_DB_REC_DEPRECATED: return sizeof(PairEntry);
    case QO_DB_REC_SYNONYM: return sizeof(SynEntry);
    case QO_DB_REC_CODERANGE: return sizeof(qo_db_rec_coderange);
    case QO_DB_REC_DEFSTRING: return sizeof(DefEntry);
    case QO_DB_REC_AREAINFO: return sizeof(InfEntry);
    case QO_DB_REC_EXCEPTION: return sizeof(PairEntry);
    default: return sizeof(CodeEntry);
    }
}

int three_way(int a, int b) { return (a > b) - (a < b); }
// Hashes are ordered as unsigned values: -1 becomes 4294967295 and sorts after 1, where three_way
// would put it before. Sorting and searching must agree on this.
int three_way_unsigned(int a, int b)
{
    const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    return (ua > ub) - (ua < ub);
}
// Copying the bytes avoids any demand on the alignment of a caller's key pointer.
int first_int(const void* p)
{
    int v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
int second_int(const void* p)
{
    int v;
    std::memcpy(&v, static_cast<const char*>(p) + sizeof(int), sizeof v);
    return v;
}

State* state_of(const qo_database* db) { return static_cast<State*>(db->driver_data); }

// The descriptor of exactly that type bit, or null.
TypeDesc* find_td(State* s, int type)
{
    // A null state is treated as an empty list, so a database that is not open simply has no
    // types. The match is on equality, so a combination of type bits finds nothing.
    for (TypeDesc* td = s ? s->types : nullptr; td; td = td->next)
        if (td->type == type) return td;
    return nullptr;
}

// The index vector of a type and kind, or null.
qo_vector* index_of(const qo_database* db, int type, int kind)
{
    State* s = state_of(db);
    // Masking with the kinds actually loaded turns a missing kind into 0, for which kind_slot
    // gives -1.
    const int slot = kind_slot(kind & db->rectypes);
    if (!s || slot < 0) return nullptr;
    TypeDesc* td = find_td(s, type);
    // An empty vector is reported like a missing one, so callers need only the null test.
    if (!td || !td->index[slot] || qo_vector_length(td->index[slot]) == 0) return nullptr;
    return td->index[slot];
}

// The order chosen here decides which keys may use a binary search: codes for data and define
// strings, old codes for code changes, synonym hashes for synonyms. Changing a comparator means
// changing the matching search calls as well.
qo_compare_fn sort_comparator(int kind)
{
    switch (kind) {
    case QO_DB_REC_DATA: return qo_db_objfile_compare_data_code;
    case QO_DB_REC_CODECHANGE: return qo_db_objfile_compare_chgs_old;
    case QO_DB_REC_DEPRECATED: return qo_db_objfile_compare_deps;
    case QO_DB_REC_SYNONYM: return qo_db_objfile_compare_syns_s;
    case QO_DB_REC_CODERANGE: return qo_db_objfile_compare_rngs;
    case QO_DB_REC_DISPNAME: return qo_db_objfile_compare_dsps;
    case QO_DB_REC_DESCRIPTION: return qo_db_objfile_compare_dscs;
    case QO_DB_REC_DEFSTRING: return qo_db_objfile_compare_defs_code;
    case QO_DB_REC_AREAINFO: return qo_db_objfile_compare_infs;
    case QO_DB_REC_AREACODE: return qo_db_objfile_compare_acos;
    case QO_DB_REC_VERSION: return qo_db_objfile_compare_vers;
    default: return qo_db_objfile_compare_excs;
    }
}

// ---- Loading ---------------------------------------------------------------------------------

// The index entry of one accepted line into entry (element_size(kind) bytes); false when the
// line gives none.
bool make_entry(int kind, const qo_token_list& t, int64_t offset, const char* where, int type, qo_errext* err,
                objedit::KnownRanges& ranges, void* entry)
{
    // A token that the line does not have reads as an empty string, and num turns that into 0.
    const auto tok = [&](int i) { return qo_str_token_get(&t, i, ""); };
    const auto num = [&](int i) { return static_cast<int>(std::strtol(tok(i), nullptr, 10)); };
    switch (kind) {
    case QO_DB_REC_DATA: *static_cast<DataEntry*>(entry) = {type, num(1), qo_str_hashcode(tok(2)), offset}; return true;
    case QO_DB_REC_CODECHANGE: *static_cast<PairEntry*>(entry) = {num(1), num(2)}; return true;
    case QO_DB_REC_DEPRECATED: *static_cast<PairEntry*>(entry) = {num(1), qo_string_to_status(tok(2))}; return true;
    // The fourth column counts as a mistake mark when it begins with T in either case. The
    // authority is hashed only when a fifth column is there; otherwise it is 0.
    case QO_DB_REC_SYNONYM:
        *static_cast<SynEntry*>(entry) = {qo_str_hashcode(tok(1)), qo_str_hashcode(tok(2)),
                                          qo_toupper(static_cast<unsigned char>(tok(3)[0])) == 'T' ? 1 : 0,
                                          t.count == 5 ? qo_db_objfile_hash_auth(tok(4)) : 0, offset};
        return true;
    case QO_DB_REC_CODERANGE: {
        // This kind is held whole instead of by offset. Clearing the record first leaves no
        // undefined bytes behind the two strings.
        qo_db_rec_coderange r;
        std::memset(&r, 0, sizeof r);
        r.min_code = num(1);
        r.max_code = num(2);
        qo_strncpy(r.authname, tok(3), 80);
        qo_strncpy(r.authver, t.count > 4 ? tok(4) : "", 24);
        // A range that overlaps one already kept for the type is left out; where carries file name
        // and line number for the error text.
        if (ranges.overlaps(type, r, where, err)) return false;
        std::memcpy(entry, &r, sizeof r);
        return true;
    }
    case QO_DB_REC_DEFSTRING: *static_cast<DefEntry*>(entry) = {num(1), qo_str_hashcode(tok(2)), offset}; return true;
    case QO_DB_REC_AREAINFO:
        *static_cast<InfEntry*>(entry) = {qo_str_hashcode(tok(1)), qo_str_hashcode(tok(2)), offset};
        return true;
    case QO_DB_REC_EXCEPTION: return false;  // read, not indexed
    default: *static_cast<CodeEntry*>(entry) = {num(1), offset}; return true;
    }
}

// Indexes the lines of one file; the file stays open in the state when its kind is looked up.
void read_file(qo_database* db, State* s, const KindFile& kf, int types, qo_errext* err)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s", db->path, kf.name);
    FILE* f = qo_path_fopen(path, "r");
    if (!f) {
        // Only a missing data file is reported. Another missing file just leaves its index vectors
        // empty.
        if (kf.kind == QO_DB_REC_DATA) qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_DATABASE, 517, db->path);
        return;
    }
    char buf[kLineSize];
    int line = 1;
    // Lives for one file, so a range is compared with those taken earlier from the same file.
    objedit::KnownRanges ranges;
    for (;;) {
        // Taken before the read, so that it points at the start of the line; reread seeks to this
        // position.
        const long offset = std::ftell(f);
        const int n = qo_str_readline(f, buf, sizeof buf);
        if (n < 0) break;
        const int first = line;
        line += n;
        qo_str_trim_buf(buf);
        // Blank lines and lines starting with # have already advanced the line count, so later
        // messages stay correct.
        if (buf[0] == 0 || buf[0] == '#') continue;
        qo_token_list toks;
        qo_str_tokenize(&toks, buf, ",", kf.max_tokens);
        if (toks.count < kf.min_tokens) continue;
        const int type = qo_name_to_type(toks.tokens[0]);
        // The type must be known, requested by the caller and allowed for this kind of file;
        // failing one of these drops the line.
        if (type == 0 || (type & types) == 0 || (type & kf.types) == 0) continue;
        TypeDesc* td = find_td(s, type);
        const int slot = kind_slot(kf.kind);
        if (!td || !td->index[slot]) continue;
        char where[300];
        std::snprintf(where, sizeof where, "%s: %d", kf.name, first);
        // Sized for the code range, the largest entry: its two texts alone outweigh the few
        // integers of the other structs. A larger entry type would need a larger buffer.
        unsigned char entry[sizeof(qo_db_rec_coderange)];
        if (!make_entry(kf.kind, toks, offset, where, type, err, ranges, entry)) continue;
        if (qo_vector_add(td->index[slot], entry) != 0) continue;
        // A range is remembered for overlap checks only once the vector has taken it, so a range
        // that was not stored cannot block a later one.
        if (kf.kind == QO_DB_REC_CODERANGE) {
            qo_db_rec_coderange kept;
            std::memcpy(&kept, entry, sizeof kept);
            ranges.kept(type, kept);
        }
        // load cleared both masks, so they end up naming just the types and kinds with at least
        // one stored entry. Later calls mask their record kind with this result.
        db->objtypes |= type;
        db->rectypes |= kf.kind;
    }
    if (kf.keep_open) s->files[kind_slot(kf.kind)] = f;
    else std::fclose(f);
}

// Builds the state in a fixed order: descriptors and empty vectors for what was requested, then
// the files, then the sort. A failure returns -1 with the partial state still attached to the
// database, and open releases it through close.
int load(qo_database* db, qo_errext* err)
{
    // The request is saved before the two masks are cleared and reused to collect what the files
    // really contain.
    const int types = db->objtypes & kRequestable;
    const int kinds = db->rectypes;
    db->objtypes = 0;
    db->rectypes = 0;
    auto* s = static_cast<State*>(qo_allocate_rtn(sizeof(State), 0, 0));
    if (!s) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, db->path);
        return -1;
    }
    std::memset(s, 0, sizeof *s);
    // Attached before the remaining allocations, so that close can find and free whatever exists
    // if one of them fails.
    db->driver_data = s;
    // The table ends with a type of 0. Requested types without a row in it get no descriptor, and
    // their lines are skipped.
    for (const qo_db_csv_entry* e = qo_db_csv_data; e->type != 0; ++e) {
        if ((e->type & types) == 0) continue;
        auto* td = static_cast<TypeDesc*>(qo_allocate_rtn(sizeof(TypeDesc), 0, 0));
        if (!td) {
            qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, db->path);
            return -1;
        }
        std::memset(td, 0, sizeof *td);
        td->type = e->type;
        td->next = s->types;
        s->types = td;
        for (int k = 0; k < kKinds; ++k) {
            if ((kinds & (1 << k)) == 0) continue;
            td->index[k] = qo_vector_create(element_size(1 << k), 0, kGrowth);
            if (!td->index[k]) {
                qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 1, db->path);
                return -1;
            }
        }
    }
    for (const KindFile& kf : kFiles)
        if ((kinds & kf.kind) != 0) read_file(db, s, kf, types, err);
    // Sorting waits until the files are read, since adding entries afterwards would break the
    // binary searches.
    for (TypeDesc* td = s->types; td; td = td->next)
        for (int k = 0; k < kKinds; ++k)
            if (td->index[k]) qo_vector_sort(td->index[k], sort_comparator(1 << k));
    return 0;
}

// ---- Lookups ---------------------------------------------------------------------------------

// Reads the line at offset of the kind's open file and fills rec with the kind's reader.
bool reread(State* s, int kind, int type, int64_t offset, qo_db_ff_rec* rec)
{
    FILE* f = s->files[kind_slot(kind)];
    // The seek and the read share one file position per record kind, so two lookups on the same
    // database must not run at the same time.
    if (!f || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    char buf[kLineSize];
    if (qo_str_readline(f, buf, sizeof buf) < 0) return false;
    qo_token_list toks;
    // Here the line is split into as many tokens as the list can hold, because the record reader
    // needs all the columns, while indexing needed only the leading ones.
    qo_str_tokenize(&toks, buf, ",", QO_TOKEN_MAX);
    std::memset(rec, 0, sizeof *rec);
    qo_db_csv_load_rtn reader = nullptr;
    switch (kind) {
    // Data lines differ in layout by object type, so their reader comes from the type's table row;
    // the other kinds have one reader each.
    case QO_DB_REC_DATA: {
        const qo_db_csv_entry* e = qo_db_csv_find_data(type);
        reader = e ? e->load : nullptr;
        break;
    }
    case QO_DB_REC_SYNONYM: reader = qo_db_csv_load_synonym; break;
    case QO_DB_REC_DISPNAME: reader = qo_db_csv_load_dispname; break;
    case QO_DB_REC_DESCRIPTION: reader = qo_db_csv_load_description; break;
    case QO_DB_REC_DEFSTRING: reader = qo_db_csv_load_defstring; break;
    case QO_DB_REC_AREAINFO: reader = qo_db_csv_load_areainfo; break;
    case QO_DB_REC_AREACODE: reader = qo_db_csv_load_areacode; break;
    case QO_DB_REC_VERSION: reader = qo_db_csv_load_version; break;
    default: break;
    }
    // A kind without a reader, a type without a table row and a reader that reports an error all
    // count as a failed reread.
    return reader && reader(rec, type, &toks, "", nullptr) == 0;
}

// Copies the record read back into the result record.
void copy_out(int kind, int type, const qo_db_ff_rec& ff, qo_database_rec* rec)
{
    if (kind == QO_DB_REC_DATA) {
        const qo_db_csv_entry* e = qo_db_csv_find_data(type);
        const size_t datalen = e ? static_cast<size_t>(e->datalen) : 0;
        // This type is returned as a bare body at the start of the record; the other types get
        // name, display name and data in separate members.
        if (type == QO_DB_FF_TYPE_EXTENT) {
            std::memcpy(rec->bytes, &ff.body, datalen);
            return;
        }
        qo_strncpy(rec->obj.name, ff.name, sizeof rec->obj.name);
        qo_strcpy_u(rec->obj.dispname, ff.uname);
        std::memcpy(&rec->obj.data, &ff.body, datalen);
        return;
    }
    // Stays 0 for a kind not listed below, and nothing is copied then.
    size_t bytes = 0;
    switch (kind) {
    case QO_DB_REC_SYNONYM: bytes = sizeof(qo_db_rec_synonym); break;
    case QO_DB_REC_DISPNAME: bytes = sizeof(qo_db_rec_dispname); break;
    case QO_DB_REC_DESCRIPTION: bytes = sizeof(qo_db_rec_description); break;
    case QO_DB_REC_DEFSTRING: bytes = sizeof(qo_db_rec_defstring); break;
    case QO_DB_REC_AREAINFO: bytes = sizeof(qo_db_rec_areainfo); break;
    case QO_DB_REC_AREACODE: bytes = sizeof(qo_db_rec_areacode); break;
    case QO_DB_REC_VERSION: bytes = sizeof(qo_db_rec_version); break;
    default: break;
    }
    std::memcpy(rec->bytes, &ff.body, bytes);
}

// The cast must match the struct stored for the kind. Kinds without an offset, such as code
// changes, must not come here; the callers answer those through copy_pair or by copying the range.
int64_t offset_of(int kind, const void* entry)
{
    switch (kind) {
    case QO_DB_REC_DATA: return static_cast<const DataEntry*>(entry)->offset;
    case QO_DB_REC_SYNONYM: return static_cast<const SynEntry*>(entry)->offset;
    case QO_DB_REC_DEFSTRING: return static_cast<const DefEntry*>(entry)->offset;
    case QO_DB_REC_AREAINFO: return static_cast<const InfEntry*>(entry)->offset;
    default: return static_cast<const CodeEntry*>(entry)->offset;
    }
}

// Reads an entry's record back into rec; 0 or -1.
int lookup(State* s, int kind, int type, const void* entry, qo_database_rec* rec)
{
    qo_db_ff_rec ff;
    if (!reread(s, kind, type, offset_of(kind, entry), &ff)) return -1;
    copy_out(kind, type, ff, rec);
    return 0;
}

// Index of the first element not below key in a vector sorted by compare (key on the left).
int lower_bound(const qo_vector* v, const void* key, qo_compare_fn compare)
{
    // Finds the start of a run of duplicates. For codes 10, 20, 20, 30 and key 20: mid 2 is equal,
    // hi becomes 2; mid 1 is equal, hi becomes 1; mid 0 is smaller, lo becomes 1, the first 20.
    // Key 40 gives 4, the length.
    int lo = 0, hi = qo_vector_length(v);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(key, qo_vector_get_ptr(v, mid)) > 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// The first entry from position i on (all positions when sorted is false, else the run
// equal to key) that matches key and whose record, read back, passes confirm.
template <typename Confirm>
int scan(State* s, const qo_vector* v, int kind, int type, const void* key, qo_compare_fn compare, bool sorted,
         qo_database_rec* rec, Confirm confirm)
{
    const int n = qo_vector_length(v);
    // The sorted form may be used only with the comparator that ordered the vector. Other keys
    // start at 0 and test each entry.
    for (int i = sorted ? lower_bound(v, key, compare) : 0; i < n; ++i) {
        const void* e = qo_vector_get_ptr(v, i);
        const int c = compare(key, e);
        if (c != 0) {
            // In sorted order the first difference ends the run of equal keys; in an unsorted pass
            // a match may still follow.
            if (sorted) break;
            continue;
        }
        // A hash match whose line carries another name fails confirm, and the search moves on
        // instead of giving up.
        if (lookup(s, kind, type, e, rec) == 0 && confirm(*rec)) return 0;
    }
    // A rejected candidate may already have been copied into rec, so it is cleared before the
    // search reports failure.
    std::memset(rec, 0, sizeof *rec);
    return -1;
}

// Takes the result of a vector search directly: a null entry means not found and becomes -1, with
// rec untouched.
int copy_pair(const void* entry, qo_database_rec* rec)
{
    if (!entry) return -1;
    std::memcpy(rec->bytes, entry, sizeof(PairEntry));
    return 0;
}

}  // namespace objfile

using namespace objfile;

extern "C" {

// The two signs get fixed values, their character codes 42 and 33, which compare_syns can test
// without a string. A null or empty authority gives 0, the value of a synonym line without one.
int qo_db_objfile_hash_auth(const char* text)
{
    if (!text || text[0] == 0) return 0;
    if (std::strcmp(text, "*") == 0) return 42;
    if (std::strcmp(text, "!") == 0) return 33;
    return qo_str_hashcode(text);
}

void* qo_db_objfile_find_td(void* state, int type) { return find_td(static_cast<State*>(state), type); }

// Comparators: three-way, never by difference, so codes far apart cannot overflow.
int qo_db_objfile_compare_data_code(const void* a, const void* b)
{
    return three_way(static_cast<const DataEntry*>(a)->code, static_cast<const DataEntry*>(b)->code);
}
// Serves the linear search by name; the data vector itself is ordered by code, so this must not be
// used for a binary search on it.
int qo_db_objfile_compare_data_name(const void* a, const void* b)
{
    return three_way_unsigned(static_cast<const DataEntry*>(a)->name_hash, static_cast<const DataEntry*>(b)->name_hash);
}
int qo_db_objfile_compare_chgs_old(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }
// Reads the second member, the new code. The vector is ordered by the old code, so this fits a
// linear search only.
int qo_db_objfile_compare_chgs_new(const void* a, const void* b) { return three_way(second_int(a), second_int(b)); }
int qo_db_objfile_compare_deps(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }

// The arguments are not interchangeable: the wildcard is looked for in the key alone, so the
// search key has to be on the left, as scan and lower_bound pass it.
static int compare_syns(int key_hash, int elem_hash, const SynEntry* key, const SynEntry* elem)
{
    const int c = three_way_unsigned(key_hash, elem_hash);
    if (c != 0) return c;
    // With hash 500 and authority "*", the entries (500, 0) and (500, 7) both compare equal; with
    // authority 7 only the second does.
    if (key->auth_hash == 42) return 0;  // "*": any authority
    return three_way_unsigned(key->auth_hash, elem->auth_hash);
}
int qo_db_objfile_compare_syns_s(const void* a, const void* b)
{
    auto k = static_cast<const SynEntry*>(a), e = static_cast<const SynEntry*>(b);
    return compare_syns(k->syn_hash, e->syn_hash, k, e);
}
// Same rule on the hash of the actual name. The vector is ordered by synonym hash, so callers
// search it linearly.
int qo_db_objfile_compare_syns_a(const void* a, const void* b)
{
    auto k = static_cast<const SynEntry*>(a), e = static_cast<const SynEntry*>(b);
    return compare_syns(k->actual_hash, e->actual_hash, k, e);
}
// Ranges are ordered by lower bound, then by upper bound: 100 to 200 comes before 100 to 300.
int qo_db_objfile_compare_rngs(const void* a, const void* b)
{
    auto k = static_cast<const qo_db_rec_coderange*>(a), e = static_cast<const qo_db_rec_coderange*>(b);
    const int c = three_way(k->min_code, e->min_code);
    return c != 0 ? c : three_way(k->max_code, e->max_code);
}
int qo_db_objfile_compare_dsps(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }
int qo_db_objfile_compare_dscs(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }
int qo_db_objfile_compare_defs_code(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }
// The second member is the name hash. The signed comparison does no harm here, as the linear
// search asks only whether two hashes are equal.
int qo_db_objfile_compare_defs_name(const void* a, const void* b) { return three_way(second_int(a), second_int(b)); }
int qo_db_objfile_compare_infs(const void* a, const void* b)
{
    if (first_int(a) == first_int(b)) return 0;
    return three_way(second_int(a), second_int(b));
}
int qo_db_objfile_compare_acos(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }
int qo_db_objfile_compare_vers(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }
int qo_db_objfile_compare_excs(const void* a, const void* b)
{
    const int c = three_way(first_int(a), first_int(b));
    return c != 0 ? c : three_way(second_int(a), second_int(b));
}
int qo_db_objfile_compare_exts(const void* a, const void* b) { return three_way(first_int(a), first_int(b)); }

// The path is checked before anything is allocated, and each refusal has its own message number.
// The error record is cleared first, also when the database is already open.
int qo_db_objfile_open(qo_database* db, qo_errext* err)
{
    qo_err_clear(err);
    // A second open keeps the present state, so its index vectors and open files are not built
    // again or lost.
    if (db->driver_data) return 0;
    const size_t len = std::strlen(db->path);
    if (len == 0) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 125, db->path);
        return -1;
    }
    // A path of exactly 751 characters is accepted, 752 is refused.
    if (len > static_cast<size_t>(kMaxPath)) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 126, db->path);
        return -1;
    }
    if (!qo_path_dir_exists(db->path)) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_OBJEDIT, 127, db->path);
        return -1;
    }
    // The write, update and delete entries of this driver only report an error, so a request for
    // write access is turned down here already.
    if (db->mode & QO_DB_MODE_WRITE) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 502, db->path);
        return -1;
    }
    db->driver_data = nullptr;
    // The two load modes are replaced by the in-memory flag, since load builds the complete index
    // during the open.
    db->mode = (db->mode & ~(QO_DB_MODE_LOADDATA | QO_DB_MODE_LOADLAZY)) | QO_DB_MODE_INMEMORY;
    db->version_major = qo_version_major();
    db->version_minor = qo_version_minor();
    db->version_release = qo_version_release();
    // load may fail halfway; close copes with a partial state and resets driver_data, so the
    // database can be opened again.
    if (load(db, err) != 0) {
        qo_db_objfile_close(db);
        return -1;
    }
    return 0;
}

// Does nothing when no state is attached, so a repeated close does no harm. Pointers obtained from
// the index vectors end with this call.
void qo_db_objfile_close(qo_database* db)
{
    State* s = state_of(db);
    if (!s) return;
    for (FILE*& f : s->files) {
        if (f) std::fclose(f);
        f = nullptr;
    }
    for (TypeDesc* td = s->types; td;) {
        // The link is read before the node is freed; afterwards it could no longer be followed.
        TypeDesc* next = td->next;
        for (qo_vector*& v : td->index) {
            qo_vector_destroy(v);
            v = nullptr;
        }
        qo_deallocate_rtn(td, 0, 0);
        td = next;
    }
    qo_deallocate_rtn(s, 0, 0);
    db->driver_data = nullptr;
}

// Shared by the six changing operations of the driver table: each sets the same error and returns
// -1 without touching the state.
static int read_only(qo_database* db, qo_errext* err)
{
    qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_FACTORY, 502, db->path);
    return -1;
}

int qo_db_objfile_create(qo_database* db, int, int, qo_errext* err) { return read_only(db, err); }
int qo_db_objfile_delete(qo_database* db, int, int, qo_errext* err) { return read_only(db, err); }
int qo_db_objfile_flush(qo_database* db, int, int, qo_errext* err) { return read_only(db, err); }
int qo_db_objfile_addrec(qo_database* db, int, int, qo_database_rec*, qo_errext* err) { return read_only(db, err); }
int qo_db_objfile_updrec(qo_database* db, int, int, qo_database_rec*, qo_errext* err) { return read_only(db, err); }
int qo_db_objfile_delrec(qo_database* db, int, int, const void*, qo_errext* err) { return read_only(db, err); }

// An unopened database, an unloaded kind and an unknown type all count as 0 entries. objtype has
// to be a single type, as find_td compares for equality.
int qo_db_objfile_count(qo_database* db, int objtype, int rectype)
{
    State* s = state_of(db);
    const int slot = kind_slot(rectype & db->rectypes);
    TypeDesc* td = find_td(s, objtype);
    if (!td || slot < 0 || !td->index[slot]) return 0;
    return qo_vector_length(td->index[slot]);
}

// Position i follows the order set by sort_comparator, so data records come out by ascending code,
// not in file order.
int qo_db_objfile_index(qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec)
{
    const int kind = rectype & db->rectypes;
    qo_vector* v = index_of(db, objtype, kind);
    // A negative position is refused before it reaches the vector.
    const void* e = v && i >= 0 ? qo_vector_get_ptr(v, i) : nullptr;
    if (!e) return -1;
    switch (kind) {
    case QO_DB_REC_CODECHANGE:
    case QO_DB_REC_DEPRECATED: return copy_pair(e, rec);
    // Ranges were stored whole at load time, so their file is closed by now and the answer comes
    // from memory.
    case QO_DB_REC_CODERANGE: {
        auto r = static_cast<const qo_db_rec_coderange*>(e);
        rec->coderange.min_code = r->min_code;
        rec->coderange.max_code = r->max_code;
        qo_strncpy(rec->coderange.authname, r->authname, 80);
        qo_strncpy(rec->coderange.authver, r->authver, 24);
        return 0;
    }
    case QO_DB_REC_EXCEPTION:
    case QO_DB_REC_GCSVCS: return -1;
    default: return lookup(state_of(db), kind, objtype, e, rec);
    }
}

// Maps a key to a temporary entry of the kind's own struct and lets a comparator look only at the
// members that matter. The vector's sort key gets a binary search; another key gets a linear one.
int qo_db_objfile_search(qo_database* db, int objtype, int rectype, const void* key, int keykind,
                         qo_database_rec* rec)
{
    const int kind = rectype & db->rectypes;
    qo_vector* v = index_of(db, objtype, kind);
    if (!v || !key) return -1;
    State* s = state_of(db);
    const auto any = [](const qo_database_rec&) { return true; };
    // For other than synonym and name keys, the key must point to an int, which is read here
    // before the pair of kind and key is even checked.
    const int code = kind != QO_DB_REC_SYNONYM && keykind != QO_DB_KEY_NAME ? first_int(key) : 0;
    // Kind and key kind are folded into one number, which is unique as long as key kinds stay
    // below 16: kind 4 with key kind 1 gives 65.
    switch (kind * 16 + keykind) {
    case QO_DB_REC_DATA * 16 + QO_DB_KEY_CODE: {
        // The code alone identifies the record, so the confirm step accepts whatever was read
        // back; among duplicate codes the first one that can be read wins.
        DataEntry k{objtype, code, 0, 0};
        return scan(s, v, kind, objtype, &k, qo_db_objfile_compare_data_code, true, rec, any);
    }
    case QO_DB_REC_DATA * 16 + QO_DB_KEY_NAME: {
        const char* name = static_cast<const char*>(key);
        DataEntry k{objtype, 0, qo_str_hashcode(name), 0};
        // Each entry's hash is compared in turn, and the file is read only for those that match,
        // so the cost of a miss is mostly memory access.
        return scan(s, v, kind, objtype, &k, qo_db_objfile_compare_data_name, false, rec,
                    [&](const qo_database_rec& r) { return qo_strcmp_ci(name, r.obj.name) == 0; });
    }
    // The flag 1 goes with the vector's own order by old code; the search by new code below passes
    // 0 because that order does not help it.
    case QO_DB_REC_CODECHANGE * 16 + QO_DB_KEY_OLDCODE: {
        PairEntry k{code, 0};
        return copy_pair(qo_vector_find_ptr(v, &k, 1, qo_db_objfile_compare_chgs_old), rec);
    }
    case QO_DB_REC_CODECHANGE * 16 + QO_DB_KEY_NEWCODE: {
        PairEntry k{0, code};
        return copy_pair(qo_vector_find_ptr(v, &k, 0, qo_db_objfile_compare_chgs_new), rec);
    }
    case QO_DB_REC_DEPRECATED * 16 + QO_DB_KEY_CODE: {
        PairEntry k{code, 0};
        return copy_pair(qo_vector_find_ptr(v, &k, 1, qo_db_objfile_compare_deps), rec);
    }
    // The key is a block of two texts: the name in the first 80 bytes and the authority from byte
    // 80 on. A caller must provide both, with an empty authority matching lines that have none.
    case QO_DB_REC_SYNONYM * 16 + QO_DB_KEY_SYNONYM:
    case QO_DB_REC_SYNONYM * 16 + QO_DB_KEY_ACTUAL: {
        char name[80];
        qo_strncpy(name, static_cast<const char*>(key), sizeof name);
        const int hash = qo_str_hashcode(name);
        const bool by_synonym = keykind == QO_DB_KEY_SYNONYM;
        // The hash is placed in both name members, so the same key works with either comparator.
        SynEntry k{hash, hash, 0, qo_db_objfile_hash_auth(static_cast<const char*>(key) + 80), 0};
        // Only the search by synonym can use the sorted order. The flag and the comparator are
        // chosen by the same condition and must stay in step.
        return scan(s, v, kind, objtype, &k,
                    by_synonym ? qo_db_objfile_compare_syns_s : qo_db_objfile_compare_syns_a, by_synonym, rec,
                    [&](const qo_database_rec& r) {
                        // The name is checked against the column that was searched, so a hash
                        // collision on either side is rejected.
                        return qo_strcmp_ci(name, by_synonym ? r.synonym.synonym : r.synonym.actual) == 0;
                    });
    }
    // These kinds share CodeEntry, and sort_comparator supplies the very comparator that ordered
    // each vector, so the binary search is valid.
    case QO_DB_REC_DISPNAME * 16 + QO_DB_KEY_CODE:
    case QO_DB_REC_DESCRIPTION * 16 + QO_DB_KEY_CODE:
    case QO_DB_REC_AREACODE * 16 + QO_DB_KEY_CODE: {
        CodeEntry k{code, 0};
        return scan(s, v, kind, objtype, &k, sort_comparator(kind), true, rec, any);
    }
    case QO_DB_REC_DEFSTRING * 16 + QO_DB_KEY_CODE: {
        DefEntry k{code, 0, 0};
        return scan(s, v, kind, objtype, &k, qo_db_objfile_compare_defs_code, true, rec, any);
    }
    case QO_DB_REC_DEFSTRING * 16 + QO_DB_KEY_NAME: {
        const char* name = static_cast<const char*>(key);
        DefEntry k{0, qo_str_hashcode(name), 0};
        // The macro name on the line read back decides, because the stored hash can be shared by
        // different names.
        return scan(s, v, kind, objtype, &k, qo_db_objfile_compare_defs_name, false, rec,
                    [&](const qo_database_rec& r) { return qo_strcmp_ci(name, r.defstring.macro) == 0; });
    }
    // Combinations without a case, area information and versions among them, cannot be searched by
    // key; their records are reached by position through qo_db_objfile_index.
    default: return -1;
    }
}

// The initialisers are positional, so their order has to follow the members of qo_db_vector.
// Swapping two functions of the same signature, such as count and another, may go unnoticed by the
// compiler only where types agree.
static const qo_db_vector qo_db_objfile_vector_tbl = {
    qo_db_objfile_open,   qo_db_objfile_close,  qo_db_objfile_create, qo_db_objfile_delete,
    qo_db_objfile_flush,  qo_db_objfile_addrec, qo_db_objfile_updrec, qo_db_objfile_delrec,
    qo_db_objfile_count,  qo_db_objfile_index,  qo_db_objfile_search,
};

const qo_db_vector* qo_db_objfile_vector(void) { return &qo_db_objfile_vector_tbl; }

}  // extern "C"
