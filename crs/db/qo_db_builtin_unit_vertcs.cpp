// Compiles the generated table file crs/db/builtin/qo_db_builtin_vertcs.cpp (made by tools/gen_builtin_db.py)
// as one unit of the crs/db layer.
#include "crs/db/builtin/qo_db_builtin_vertcs.cpp"
