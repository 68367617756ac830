// Module ST_VOGR, query side: planning (a rowid fetch, attribute constraints handed to OGR as
// an OGR SQL statement, MATCH as OGR's spatial filter), the cursor over OGR features, and the
// module's methods for columns, writes (held back to the statement's end in formats without
// transactions) and the envelope predicate match that the table overloads.
// vtab_ogr_layer_rows.h names the files that convert values and read MATCH values.
#include <string.h>
#include <strings.h>
#include "sqlite/c_firewall.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/vtab_ogr_layer.h"
#include "sqlite/vtab_ogr_layer_rows.h"

namespace vogr_rows {

// Queries run from S_VOGR_BestIndex, which picks one of three plans and packs pushed constraints
// into a block, to S_VOGR_Filter, which receives that block with the values and positions the
// cursor; the other cursor methods then work on the one feature it holds. Both sides pair records
// and values by index, so their order must agree. Writes enter through S_VOGR_Update and go either
// straight to OGR or into the table's pending list, which S_VOGR_Sync empties in order.
constexpr int kPlanRowid = 1, kPlanStatement = 2, kPlanScan = 3;
// 0 and 4 are OGR's own type codes for integer and string fields, so S_field_type results serve as
// kinds directly; 8 is given only to the MATCH record.
constexpr int kKindInteger = 0, kKindString = 4, kKindGeometry = 8;

// base must stay first, because SQLite's cursor pointer is cast to this type. The cursor owns
// feature and result; a rowid fetch sets only feature, the other plans use both, and
// S_empty_cursor gives them back.
struct VogrCursor {
    sqlite3_vtab_cursor base;
    int filtered;
    int at_end;
    int plan;
    OGRFeatureH feature;
    OGRLayerH result;
};

// One pushed constraint of plan 2; names follow the records in the same block.
struct VogrConstraint {
    int constraint_index;
    int name_offset;  // from the start of the block
    int kind;
    unsigned char op;
};

// One allocation holds this header, the records, which run on past the declared single one, and
// then the names. It travels as idxStr, so it must come from SQLite's allocator.
struct VogrPlan {
    int count;
    VogrConstraint records[1];
};

VogrTable* S_table(sqlite3_vtab_cursor* cursor) { return reinterpret_cast<VogrTable*>(cursor->pVtab); }

// A null answer also tells S_VOGR_BestIndex not to push the operator, so adding a case here makes
// it push that operator as well.
const char* S_operator_text(int op)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return " = ";
    case SQLITE_INDEX_CONSTRAINT_GT: return " > ";
    case SQLITE_INDEX_CONSTRAINT_LE: return " <= ";
    case SQLITE_INDEX_CONSTRAINT_LT: return " < ";
    case SQLITE_INDEX_CONSTRAINT_GE: return " >= ";
    default: return nullptr;
    }
}

// An identifier of OGR SQL, between double quotes (inner ones doubled) when it needs them.
void S_append_ogr_identifier(sqlite3_str* out, const char* name)
{
    if (S_layername_needs_quotes(name)) sqlite3_str_appendf(out, "\"%w\"", name);
    else sqlite3_str_appendall(out, name);
}

// Clearing the handles lets this run again on an empty cursor, as S_VOGR_Filter does before each
// scan and S_VOGR_Close at the end. With at_end set, a scan that stops early has no rows.
void S_empty_cursor(VogrCursor* c)
{
    VogrTable* t = S_table(&c->base);
    if (c->feature) GDAL_CALL(t->info, OGR_F_Destroy)(c->feature);
    c->feature = nullptr;
    if (c->result) GDAL_CALL(t->info, OGR_DS_ReleaseResultSet)(t->source, c->result);
    c->result = nullptr;
    c->at_end = 1;
}

// The OGR SQL of plans 2 and 3 (host allocator), or null when out of memory. *no_rows is set
// when a value makes every row fail (a NULL compared). *dialect_native is 1 without a type
// filter.
char* S_generate_select_statement(VogrTable* t, const VogrPlan* plan, int argc, sqlite3_value** argv,
                                  int* dialect_native, bool* no_rows)
{
    // Indexed by the table's type_filter; a null slot means no filter. The OR pairs need their
    // brackets because further conditions are joined with AND, which binds tighter.
    static const char* const kFilters[12] = {
        nullptr, "OGR_GEOMETRY = 'POINT' ", nullptr, "OGR_GEOMETRY = 'LINESTRING' ", nullptr,
        "OGR_GEOMETRY = 'POLYGON' ", nullptr, "(OGR_GEOMETRY = 'POINT' OR OGR_GEOMETRY = 'MULTIPOINT') ", nullptr,
        "(OGR_GEOMETRY = 'LINESTRING' OR OGR_GEOMETRY = 'MULTILINESTRING') ", nullptr,
        "(OGR_GEOMETRY = 'POLYGON' OR OGR_GEOMETRY = 'MULTIPOLYGON') "};
    *no_rows = false;
    sqlite3_str* out = sqlite3_str_new(t->db);
    sqlite3_str_appendall(out, "SELECT * ");
    sqlite3_str_appendall(out, " FROM ");
    S_append_ogr_identifier(out, t->layer_name);
    const char* filter = t->type_filter > 0 && t->type_filter < 12 ? kFilters[t->type_filter] : nullptr;
    bool first = true;
    if (filter) {
        sqlite3_str_appendall(out, " WHERE ");
        sqlite3_str_appendall(out, filter);
        first = false;
    }
    // Spacing aside, type_filter 3 on layer roads with lanes >= 2 and name = 'A1' gives SELECT *
    // FROM roads WHERE OGR_GEOMETRY = 'LINESTRING' AND lanes >= 2 AND name = 'A1'.
    for (int k = 0; plan && k < plan->count && k < argc; ++k) {
        const VogrConstraint& r = plan->records[k];
        if (r.kind == kKindGeometry) continue;
        sqlite3_value* v = argv[k];
        if (sqlite3_value_type(v) == SQLITE_NULL) {
            // A comparison with NULL holds for no row.
            *no_rows = true;
            continue;
        }
        // Each item ends with a blank, so "AND " reads as a word after it.
        sqlite3_str_appendall(out, first ? " WHERE " : "AND ");
        first = false;
        S_append_ogr_identifier(out, reinterpret_cast<const char*>(plan) + r.name_offset);
        sqlite3_str_appendall(out, S_operator_text(r.op));
        // Text that reads as a number is written as that number, '12' as 12. A fractional value
        // gets 17 significant digits, enough to carry a double through text unchanged.
        if (r.kind == kKindInteger) {
            // Whole values: a number beyond 32 bits compares as itself, not as its low bits.
            if (sqlite3_value_numeric_type(v) == SQLITE_INTEGER) sqlite3_str_appendf(out, "%lld", sqlite3_value_int64(v));
            else sqlite3_str_appendf(out, "%!.17g", sqlite3_value_double(v));
        } else {
            // %Q adds the quotes and doubles inner ones, so O'Brien becomes 'O''Brien'; the number
            // 5 is written as '5'.
            sqlite3_str_appendf(out, "%Q", reinterpret_cast<const char*>(sqlite3_value_text(v)));
        }
        sqlite3_str_appendchar(out, 1, ' ');
    }
    *dialect_native = filter ? 0 : 1;
    if (sqlite3_str_errcode(out) != SQLITE_OK) {
        sqlite3_free(sqlite3_str_finish(out));
        return nullptr;
    }
    return sqlite3_str_finish(out);
}

// Whether an argument fits the record of its kind (plan 2).
bool S_argument_fits(const VogrConstraint& r, sqlite3_value* v)
{
    // NULL fits a string or integer record and later ends as an empty scan through no_rows; for
    // MATCH only a blob fits. Text such as '12' fits an integer record, 'abc' does not.
    const int type = sqlite3_value_type(v);
    switch (r.kind) {
    case kKindString: return type != SQLITE_BLOB;
    case kKindGeometry: return type == SQLITE_BLOB;
    default: {
        if (type == SQLITE_NULL) return true;
        const int numeric = sqlite3_value_numeric_type(v);
        return numeric == SQLITE_INTEGER || numeric == SQLITE_FLOAT;
    }
    }
}

// Advances plans 2 and 3 to the next feature that has an id.
void S_next_feature(VogrCursor* c)
{
    VogrTable* t = S_table(&c->base);
    for (;;) {
        if (c->feature) GDAL_CALL(t->info, OGR_F_Destroy)(c->feature);
        c->feature = c->result ? GDAL_CALL(t->info, OGR_L_GetNextFeature)(c->result) : nullptr;
        if (!c->feature) {
            c->at_end = 1;
            return;
        }
        // -1 is OGR's null id, which could not serve as a rowid; the loop goes on and destroys
        // that feature.
        if (GDAL_CALL(t->info, OGR_F_GetFID)(c->feature) != -1) return;
    }
}

}  // namespace vogr_rows

using namespace vogr_rows;

// A listed character anywhere, a leading digit, #, _ or $, or an SQLite keyword asks for quotes:
// "road type" and "2nd" need them, "road2" does not. The empty name must return first, since
// strchr would find its terminator.
int S_layername_needs_quotes(const char* name)
{
    if (!name || !*name) return 0;
    if (strpbrk(name, " !\"%&'()*+,-./:;<=>?@[\\]^`{|}~")) return 1;
    if (strchr("0123456789#_$", name[0])) return 1;
    return db_check_is_sqlite_keyword(name);
}

// A rowid equality beats pushed constraints, and these beat a full scan. A constraint that is used
// gets a 1-based argvIndex, its place in S_VOGR_Filter's argv; one without it is left for SQLite
// to test.
extern "C" int S_VOGR_BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* index)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    // The geometry column follows the attribute fields, so its number equals field_count. -100
    // matches no column, as SQLite uses -1 for the rowid.
    const int geometry_column = S_has_geometry(t) ? t->field_count : -100;
    int match = -1, rowid = -1, pushable = 0;
    // One spare element keeps the size above zero: SQLite's allocator answers null for zero bytes,
    // which would read as out of memory.
    bool* pushed = static_cast<bool*>(sqlite3_malloc64(sizeof(bool) * (static_cast<size_t>(index->nConstraint) + 1)));
    if (!pushed) return SQLITE_NOMEM;
    for (int i = 0; i < index->nConstraint; ++i) {
        const auto& c = index->aConstraint[i];
        pushed[i] = false;
        if (!c.usable) continue;
        if (c.op == SQLITE_INDEX_CONSTRAINT_MATCH && c.iColumn == geometry_column) match = i;
        if (c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn == -1 && rowid < 0) rowid = i;
        if (!S_operator_text(c.op) || c.iColumn < 0 || c.iColumn >= t->field_count || t->name_altered[c.iColumn]) continue;
        const int type = S_field_type(t, c.iColumn);
        if (type < 0) {
            sqlite3_free(pushed);
            return SQLITE_NOMEM;
        }
        if (type == kKindInteger || type == kKindString) {
            pushed[i] = true;
            ++pushable;
        }
    }
    // An unknown count (-1) is taken as 1000 rows and an empty layer as 1, so its cost does not
    // drop to 0.
    const double base = t->feature_count == -1 ? 1000.0 : t->feature_count == 0 ? 1.0 : static_cast<double>(t->feature_count);
    int plan = rowid >= 0 ? kPlanRowid : pushable > 0 ? kPlanStatement : kPlanScan;
    if (plan == kPlanRowid) {
        index->estimatedCost = 1.0;
        index->aConstraintUsage[rowid].argvIndex = 1;
        index->aConstraintUsage[rowid].omit = 1;
        // omit stays off here: S_VOGR_Filter only checks that this value is a blob and leaves the
        // comparison to the match function.
        if (match >= 0) index->aConstraintUsage[match].argvIndex = 2;
    } else if (plan == kPlanStatement) {
        // VogrPlan already contains one record, and pushable + 1 leaves room for MATCH: two pushed
        // constraints reserve 1 + 3 = 4 records, of which at most 3 are filled. The names start at
        // this same sum below, so both must change together.
        size_t bytes = sizeof(VogrPlan) + sizeof(VogrConstraint) * static_cast<size_t>(pushable + 1);
        for (int i = 0; i < index->nConstraint; ++i) {
            if (!pushed[i]) continue;
            OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, index->aConstraint[i].iColumn);
            const char* name = field ? GDAL_CALL(t->info, OGR_Fld_GetNameRef)(field) : nullptr;
            bytes += (name ? strlen(name) : 0) + 1;
        }
        bytes += strlen(t->geometry_column) + 1;
        auto* p = static_cast<VogrPlan*>(sqlite3_malloc64(bytes));
        if (p) {
            memset(p, 0, bytes);
            size_t offset = sizeof(VogrPlan) + sizeof(VogrConstraint) * static_cast<size_t>(pushable + 1);
            auto* block = reinterpret_cast<char*>(p);
            // argvIndex is the count after adding the record, so argv[k] belongs to records[k].
            // With constraints 0 and 2 taken and 1 left out, they become records 0 and 1 with
            // argvIndex 1 and 2.
            for (int i = 0; i < index->nConstraint; ++i) {
                if (!pushed[i] && i != match) continue;
                VogrConstraint& r = p->records[p->count];
                r.constraint_index = i;
                r.op = index->aConstraint[i].op;
                const char* name = t->geometry_column;
                r.kind = kKindGeometry;
                if (i != match) {
                    OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, index->aConstraint[i].iColumn);
                    name = field ? GDAL_CALL(t->info, OGR_Fld_GetNameRef)(field) : "";
                    r.kind = S_field_type(t, index->aConstraint[i].iColumn);
                }
                r.name_offset = static_cast<int>(offset);
                memcpy(block + offset, name ? name : "", strlen(name ? name : "") + 1);
                offset += strlen(name ? name : "") + 1;
                ++p->count;
                index->aConstraintUsage[i].argvIndex = p->count;
                // omit asks SQLite not to test the constraint again, so OGR's own comparison
                // decides the rows.
                index->aConstraintUsage[i].omit = 1;
            }
            // SQLite hands this pointer on to S_VOGR_Filter and, with the flag below set, releases
            // it with sqlite3_free.
            index->idxStr = reinterpret_cast<char*>(p);
            index->needToFreeIdxStr = 1;
            // Each pushed constraint takes 5 percent off, down to a floor of 10 percent of the
            // base: two of them and a MATCH on 1000 rows cost 1000 * 0.9 * 0.5 = 450.
            double share = 1.0 - 0.05 * pushable;
            if (share < 0.1) share = 0.1;
            index->estimatedCost = base * share * (match >= 0 ? 0.5 : 1.0);
        } else {
            // No constraint has an argvIndex yet, so a scan can take over and SQLite tests the
            // attributes itself.
            plan = kPlanScan;
        }
    }
    if (plan == kPlanScan) {
        index->estimatedCost = base * (match >= 0 ? 0.5 : 1.0);
        if (match >= 0) {
            index->aConstraintUsage[match].argvIndex = 1;
            index->aConstraintUsage[match].omit = 1;
        }
    }
    index->idxNum = plan;
    sqlite3_free(pushed);
    return SQLITE_OK;
}

// SQLite sets base.pVtab after this returns, so S_table cannot be used here. The cursor stays at
// its end until S_VOGR_Filter runs.
extern "C" int S_VOGR_Open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = static_cast<VogrCursor*>(sqlite3_malloc(sizeof(VogrCursor)));
    if (!c) return SQLITE_NOMEM;
    memset(c, 0, sizeof *c);
    c->at_end = 1;
    *out = &c->base;
    return SQLITE_OK;
}

extern "C" int S_VOGR_Close(sqlite3_vtab_cursor* base)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    S_empty_cursor(c);
    sqlite3_free(c);
    return SQLITE_OK;
}

// May run many times on one cursor, as in the inner loop of a join, so it first releases the last
// scan. It then checks the values, builds the spatial filter and either fetches one feature or
// runs the SQL and reads the first.
extern "C" int S_VOGR_Filter(sqlite3_vtab_cursor* base, int plan_number, const char* idx, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    VogrTable* t = S_table(base);
    const GlobalFuncInfo* info = t->info;
    const auto* plan = reinterpret_cast<const VogrPlan*>(idx);
    S_empty_cursor(c);
    c->plan = plan_number;
    c->filtered = 1;
    int match_index = -1;
    bool fits = true;
    if (plan_number == kPlanRowid) {
        fits = argc >= 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc < 2 || sqlite3_value_type(argv[1]) == SQLITE_BLOB);
    } else if (plan_number == kPlanStatement) {
        for (int k = 0; plan && k < plan->count && fits; ++k) {
            fits = k < argc && S_argument_fits(plan->records[k], argv[k]);
            if (plan->records[k].kind == kKindGeometry) match_index = k;
        }
    } else if (argc >= 1) {
        fits = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
        match_index = 0;
    }
    // A value of the wrong type is not an error: S_empty_cursor has set at_end, so the scan yields
    // no rows. A NULL for MATCH ends here too.
    if (!fits) return SQLITE_OK;
    OGRGeometryH filter = nullptr;
    if (match_index >= 0) {
        const int rc = S_spatial_filter(t, argv, match_index, &filter);
        if (rc != SQLITE_OK) return rc;
    }
    if (plan_number == kPlanRowid) {
        OgrQuietErrors quiet(info);
        c->feature = GDAL_CALL(info, OGR_L_GetFeature)(t->layer, sqlite3_value_int64(argv[0]));
        c->at_end = c->feature ? 0 : 1;
    } else {
        int native = 1;
        bool no_rows = false;
        char* sql = S_generate_select_statement(t, plan_number == kPlanStatement ? plan : nullptr, argc, argv, &native, &no_rows);
        if (!sql) {
            if (filter) GDAL_CALL(info, OGR_G_DestroyGeometry)(filter);
            return SQLITE_NOMEM;
        }
        if (!no_rows) {
            OgrQuietErrors quiet(info);
            // OGR_GEOMETRY belongs to OGR's own SQL, so a type filter forces that dialect;
            // otherwise the data source uses its default one.
            c->result = GDAL_CALL(info, OGR_DS_ExecuteSQL)(t->source, sql, filter, native ? nullptr : "OGRSQL");
        }
        sqlite3_free(sql);
        if (c->result) {
            c->at_end = 0;
            S_next_feature(c);
        }
    }
    // The filter geometry belongs to this method, which must destroy it on each way out once it is
    // made.
    if (filter) GDAL_CALL(info, OGR_G_DestroyGeometry)(filter);
    return SQLITE_OK;
}

extern "C" int S_VOGR_Next(sqlite3_vtab_cursor* base)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    // A rowid fetch has at most one row; its feature is kept until the next filter or the close.
    if (c->plan == kPlanRowid) {
        c->at_end = 1;
        return SQLITE_OK;
    }
    S_next_feature(c);
    return SQLITE_OK;
}

extern "C" int S_VOGR_EOD(sqlite3_vtab_cursor* base) { return reinterpret_cast<VogrCursor*>(base)->at_end; }

extern "C" int S_VOGR_Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    *rowid = c->feature ? GDAL_CALL(S_table(base)->info, OGR_F_GetFID)(c->feature) : 0;
    return SQLITE_OK;
}

extern "C" int S_VOGR_Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    auto* c = reinterpret_cast<VogrCursor*>(base);
    VogrTable* t = S_table(base);
    if (!c->feature) return sqlite3_result_null(context), SQLITE_OK;
    // Attribute fields come first and the geometry follows them, the numbering S_VOGR_BestIndex
    // relies on as well.
    if (column >= 0 && column < t->field_count) return S_attribute_value(t, c->feature, column, context);
    if (column == t->field_count && S_has_geometry(t)) return S_geometry_value(t, c->feature, context);
    sqlite3_result_null(context);
    return SQLITE_OK;
}

namespace vogr_rows {

// The error of a write OGR refused: R from OGR, KIND a VogrWriteKind. Answers SQLITE_ERROR.
int S_write_failed(VogrTable* t, int kind, OGRErr r)
{
    static const char* const kWhat[] = {"insertion", "update", "deletion"};
    if (r == 4) S_vogr_set_error(t, "\"%s\" Driver does not support %s of rows", t->driver, kWhat[kind]);
    else S_vogr_set_error(t, "\"%s\" Driver returned error %d", t->driver, r);
    return SQLITE_ERROR;
}

// One write handed to OGR.
OGRErr S_write_now(VogrTable* t, int kind, OGRFeatureH feature, int64_t fid)
{
    // FEATURE is not used for a delete, and FID only there. The caller keeps the feature and after
    // an insert reads the new id from it.
    const GlobalFuncInfo* info = t->info;
    OgrQuietErrors quiet(info);
    switch (kind) {
    case VOGR_WRITE_INSERT: return GDAL_CALL(info, OGR_L_CreateFeature)(t->layer, feature);
    case VOGR_WRITE_UPDATE: return GDAL_CALL(info, OGR_L_SetFeature)(t->layer, feature);
    default: return GDAL_CALL(info, OGR_L_DeleteFeature)(t->layer, fid);
    }
}

// Holds a write back until the statement commits; the list takes FEATURE, also on failure.
int S_hold_write(VogrTable* t, int kind, OGRFeatureH feature, int64_t fid)
{
    // Capacity goes 0, 16, 32, 64. If the list cannot grow, the old one stays whole and only the
    // new feature is destroyed.
    if (t->pending_count == t->pending_capacity) {
        const int capacity = t->pending_capacity ? 2 * t->pending_capacity : 16;
        void* grown = sqlite3_realloc64(t->pending, sizeof(VogrPendingWrite) * static_cast<sqlite3_uint64>(capacity));
        if (!grown) {
            if (feature) GDAL_CALL(t->info, OGR_F_Destroy)(feature);
            return SQLITE_NOMEM;
        }
        t->pending = static_cast<VogrPendingWrite*>(grown);
        t->pending_capacity = capacity;
    }
    t->pending[t->pending_count++] = {kind, feature, fid};
    return SQLITE_OK;
}

}  // namespace vogr_rows

// Deletes hold no feature, hence the test. The list is reset so that the next statement can fill
// it again.
void S_vogr_drop_pending(VogrTable* t)
{
    for (int i = 0; i < t->pending_count; ++i)
        if (t->pending[i].feature) GDAL_CALL(t->info, OGR_F_Destroy)(t->pending[i].feature);
    sqlite3_free(t->pending);
    t->pending = nullptr;
    t->pending_count = t->pending_capacity = 0;
}

// One argument means a delete of rowid argv[0]. Otherwise a NULL argv[0] means an insert and
// anything else an update, with the new rowid in argv[1].
extern "C" int S_VOGR_Update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    const GlobalFuncInfo* info = t->info;
    // A format without transactions cannot undo a row written: outside an explicit transaction
    // the statement's rows wait, each checked and built, until it commits (S_VOGR_Sync).
    const bool hold = t->no_transactions && sqlite3_get_autocommit(t->db);
    if (argc == 1) {
        const int64_t fid = sqlite3_value_int64(argv[0]);
        if (hold) return S_hold_write(t, VOGR_WRITE_DELETE, nullptr, fid);
        const OGRErr r = S_write_now(t, VOGR_WRITE_DELETE, nullptr, fid);
        return r == OGRERR_NONE ? SQLITE_OK : S_write_failed(t, VOGR_WRITE_DELETE, r);
    }
    const bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    // An update may not move a row: changing rowid 5 to 7 is refused before a feature is built.
    if (!insert && !(sqlite3_value_type(argv[1]) == SQLITE_INTEGER && sqlite3_value_int64(argv[1]) == sqlite3_value_int64(argv[0]))) {
        S_vogr_set_error(t, "OGR does not support update of rowids to specific values.");
        return SQLITE_ERROR;
    }
    OGRFeatureH feature = S_OGR_feature_from_values(t, argc, argv);
    if (!feature) return SQLITE_ERROR;
    const int kind = insert ? VOGR_WRITE_INSERT : VOGR_WRITE_UPDATE;
    if (hold) {
        // The rowid OGR gives is known once written: S_VOGR_Sync sets it as the last one then.
        if (insert) *rowid = sqlite3_value_type(argv[1]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[1]) : 0;
        return S_hold_write(t, kind, feature, 0);
    }
    const OGRErr r = S_write_now(t, kind, feature, 0);
    // The new id must be read before the feature is destroyed below.
    if (r == OGRERR_NONE && insert) *rowid = GDAL_CALL(info, OGR_F_GetFID)(feature);
    GDAL_CALL(info, OGR_F_Destroy)(feature);
    return r == OGRERR_NONE ? SQLITE_OK : S_write_failed(t, kind, r);
}

// Writes the rows held back, in their order, as the statement commits. A write OGR refuses
// ends it with that error (SQLite then rolls back; the rows written before it stay in a format
// without transactions); the rest are dropped.
extern "C" int S_VOGR_Sync(sqlite3_vtab* vtab)
{
    auto* t = reinterpret_cast<VogrTable*>(vtab);
    int rc = SQLITE_OK;
    bool inserted = false;
    int64_t last = 0;
    for (int i = 0; i < t->pending_count && rc == SQLITE_OK; ++i) {
        const VogrPendingWrite& w = t->pending[i];
        const OGRErr r = S_write_now(t, w.kind, w.feature, w.fid);
        if (r != OGRERR_NONE) {
            rc = S_write_failed(t, w.kind, r);
        } else if (w.kind == VOGR_WRITE_INSERT) {
            last = GDAL_CALL(t->info, OGR_F_GetFID)(w.feature);
            inserted = true;
        }
    }
    // Runs after success and failure alike, so no write is left to go out with a later statement.
    S_vogr_drop_pending(t);
    if (inserted) sqlite3_set_last_insert_rowid(t->db, last);
    return rc;
}

// The table arrives as user data from S_VOGR_FindFunction. The overlap test is symmetric, so the
// order of the two arguments does not matter, and a NULL on either side gives 0.
extern "C" void S_VOGR_Match_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* t = static_cast<VogrTable*>(sqlite3_user_data(context));
    SgEnvelope a, b;
    int rc = S_GeometryArgGetExtent(t, argv, 0, &a);
    if (rc == SQLITE_OK) rc = S_GeometryArgGetExtent(t, argv, 1, &b);
    if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    if (rc != SQLITE_OK) {
        sqlite3_result_error(context, t->base.zErrMsg ? t->base.zErrMsg : "match failed", -1);
        return;
    }
    // Strict comparisons let touching envelopes match: x from 0 to 2 and x from 2 to 5 are not
    // apart, since 2 > 2 is false, and with overlapping y the answer is 1.
    const bool apart = a.minx > b.maxx || a.miny > b.maxy || b.minx > a.maxx || b.miny > a.maxy;
    sqlite3_result_int(context, apart ? 0 : 1);
}

// Answering 1 makes SQLite call this function in place of the general match for the table's
// columns; the name is compared without regard to case.
extern "C" int S_VOGR_FindFunction(sqlite3_vtab* vtab, int argc, const char* name,
                                   void (**function)(sqlite3_context*, int, sqlite3_value**), void** user_data)
{
    if (argc != 2 || strcasecmp(name, "match") != 0) return 0;
    *function = S_FIREWALL(S_VOGR_Match_function);
    *user_data = vtab;
    return 1;
}
