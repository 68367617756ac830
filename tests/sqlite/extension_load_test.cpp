// The built extension loads into a fresh connection through its entry point.
#include <gtest/gtest.h>
#include "support/sqlite_fixture.h"

TEST(ExtensionLoad, LoadsAndAnswersQueries)
{
    qtest::SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("SELECT 1"), "1");
}
