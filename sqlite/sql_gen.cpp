// Versioning entry points that the database-layer interface names but SQLite cannot
// serve: each answers -1008 ("DBMS does NOT support this function") and does nothing.
#define QUILLET_UNSUPPORTED(name) \
    extern "C" int name(...) { return -1008; }

QUILLET_UNSUPPORTED(DB_state_lineage_string)
QUILLET_UNSUPPORTED(DB_state_sublineage_string)
QUILLET_UNSUPPORTED(DB_state_past_sublineage_string)
QUILLET_UNSUPPORTED(DB_state_partial_lineage_string)
QUILLET_UNSUPPORTED(DB_state_list_string)
QUILLET_UNSUPPORTED(DB_state_list_string_free)
QUILLET_UNSUPPORTED(DB_state_lineage_subquery)
QUILLET_UNSUPPORTED(DB_state_partial_lineage_subquery)
QUILLET_UNSUPPORTED(DB_state_list_subquery)
QUILLET_UNSUPPORTED(DB_state_partial_sublineage_subquery)
QUILLET_UNSUPPORTED(DB_registered_table_make_predefined_query)
