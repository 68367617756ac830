// Runs the linked-in start-up as an automatic extension while a connection opens.
#include "static_extension.h"

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace qtest {

sqlite3* open_with_linked_extension(const char* path)
{
    auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    sqlite3_auto_extension(entry);
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path, &db);
    sqlite3_cancel_auto_extension(entry);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace qtest
