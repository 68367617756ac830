// The built-in definition database opened alone, for the tests that walk every system or
// transformation of it, and the WKT2 texts the formatter table writes for them.
#ifndef TESTS_CRS_WKT_WKT2_DB_FIXTURE_H
#define TESTS_CRS_WKT_WKT2_DB_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_database.h"
#include "crs/db/qo_factory.h"

namespace wkt2_test {

struct Del {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Del>;

constexpr int kWkt2 = 0x100000;

class BuiltinDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        qo_database_uninit();
        qo_database_init("-", 0, 0);
        qo_database_desc d;
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.type, "builtin");
        d.objtypes = QO_DB_ALL_OBJTYPES;
        d.rectypes = QO_DB_ALL_RECTYPES;
        ASSERT_GT(qo_database_open(&d, nullptr), 0);
    }
    void TearDown() override { qo_database_uninit(); }

    // The codes of every record of the object type.
    static std::vector<int> codes(int type)
    {
        std::vector<int> out;
        const int id = qo_database_id(0);
        const int n = qo_database_count(0, nullptr, type, QO_DB_REC_DATA);
        qo_database_rec rec;
        for (int i = 0; i < n; ++i)
            if (qo_database_index(id, type, QO_DB_REC_DATA, i, &rec) == 0)
                out.push_back(rec.obj.data.code);
        return out;
    }

    static Obj create(int type, int code) { return Obj(qo_factory_create_by_type(0, type, nullptr, code, nullptr)); }

    // The object's WKT2 text through the formatter table; empty when it is not written.
    static std::string wkt2(const void* obj, int flags = 0x2)
    {
        std::vector<char> buf(16384);
        if (qo_formatter_object_to_str(obj, nullptr, flags | kWkt2, static_cast<int>(buf.size()), buf.data()) != 0)
            return "";
        return buf.data();
    }
};

}  // namespace wkt2_test

#endif
