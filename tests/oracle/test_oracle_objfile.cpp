// The object-file definition database through the loaded library: index at open, read-only,
// lookups that re-read lines (two in a row, duplicate codes, synonyms of any authority), code
// ranges that overlap known ones, and a database list naming the type, whose index must
// survive the call that opened it.
#include "geometry_fixtures.h"
#include "crs/core/qo_error.h"
#include "crs/db/qo_database.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace mvgeom;
namespace fs = std::filesystem;

constexpr int kGeogcs = 0x1;
constexpr int kProjcs = 0x2;

// Owns a temporary directory that is removed with the object. It must outlive the databases opened
// on it, since lookups read the files again, and must not be copied, since both copies would
// remove the same directory.
class DefinitionDir {
public:
    DefinitionDir()
    {
        // mkdtemp writes the unique name over the six X in place, so the pattern has to be a
        // writable string.
        std::string pattern = (fs::temp_directory_path() / "objfile_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~DefinitionDir()
    {
        // With an error code, a failed removal is dropped instead of thrown; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before a database opens it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path_ + "/" + name) << text; }

private:
    std::string path_;
};

// The entry points of the database, looked up by name when an Api is built. Each pointer's
// declared type also serves as the type of its lookup, so a signature is written only once.
struct Api {
    int (*open)(const qo_database_desc*, qo_errext*) = Sym<decltype(open)>("qo_database_open");
    void (*close)(int) = Sym<decltype(close)>("qo_database_close");
    int (*search)(int, const char*, int, int, const void*, int, qo_database_rec*) =
        Sym<decltype(search)>("qo_database_search");
    int (*count)(int, const char*, int, int) = Sym<decltype(count)>("qo_database_count");
    int (*index)(int, int, int, int, qo_database_rec*) = Sym<decltype(index)>("qo_database_index");
    int (*addrec)(int, int, int, qo_database_rec*, qo_errext*) = Sym<decltype(addrec)>("qo_database_addrec");
    void (*init)(const char*, int, int) = Sym<decltype(init)>("qo_database_init");

    // Opens dir with all object and record types. The tests expect a positive id on success and a
    // negative one on refusal; err can carry a report in either case.
    int Open(const std::string& dir, qo_errext* err, int mode = 0) const
    {
        qo_database_desc d{};
        std::strcpy(d.type, "objfile");
        std::snprintf(d.path, sizeof d.path, "%s", dir.c_str());
        d.mode = mode;
        d.objtypes = QO_DB_ALL_OBJTYPES;
        d.rectypes = QO_DB_ALL_RECTYPES;
        return open(&d, err);
    }
    // Finds a data record by code and gives its name, or "-" when the search fails. The name is
    // copied into the returned string before the local record goes away.
    std::string NameOf(int id, int type, int code) const
    {
        qo_database_rec rec{};
        return search(id, nullptr, type, QO_DB_REC_DATA, &code, QO_DB_KEY_CODE, &rec) == 0 ? rec.obj.name : "-";
    }
    std::string SynonymTarget(int id, int type, const char* synonym, const char* authority) const
    {
        // The key is two fixed fields in one block: 80 bytes of synonym, then 24 of authority. For
        // "Alias" and "ME" the A is at byte 0 and the M at byte 80. Longer texts are cut to 79 and
        // 23 characters, so each field keeps its ending zero.
        char key[104] = {};
        std::snprintf(key, 80, "%s", synonym);
        std::snprintf(key + 80, 24, "%s", authority);
        qo_database_rec rec{};
        return search(id, nullptr, type, QO_DB_REC_SYNONYM, key, QO_DB_KEY_SYNONYM, &rec) == 0 ? rec.synonym.actual
                                                                                                : "-";
    }
};

TEST(ObjectFileDatabase, OpensReadOnlyAndReportsAMissingDefinitionFile)
{
    DefinitionDir dir;
    // The second line lacks the last field of the first and is not counted, so one synonym is
    // expected below.
    dir.write("qo_all_syn.txt", "GEOGCS, \"Alias\", \"Mine\", F\nGEOGCS, \"Short\", \"Mine\"\n");
    InFreshProcess([&] {
        Api db;
        db.init("-", 0, 0);
        qo_errext err{};
        const int id = db.Open(dir.path(), &err);
        EXPECT_GT(id, 0);
        // The missing qo_all_dat.txt is only reported: the id is still valid, with no data records
        // but a usable synonym.
        EXPECT_EQ(err.code, 517);
        EXPECT_EQ(db.count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 0);
        EXPECT_EQ(db.count(id, nullptr, kGeogcs, QO_DB_REC_SYNONYM), 1);
        qo_database_rec rec{};
        EXPECT_EQ(db.addrec(id, kGeogcs, QO_DB_REC_DATA, &rec, &err), -1);

        qo_errext werr{};
        // The added "/." spells the same directory differently. It exists, so the refusal comes
        // from the write mode, while the missing directory below gives a different code.
        EXPECT_LT(db.Open(dir.path() + "/.", &werr, QO_DB_MODE_WRITE), 0);
        EXPECT_EQ(werr.code, 502);
        qo_errext nerr{};
        EXPECT_LT(db.Open(dir.path() + "/none", &nerr), 0);
        EXPECT_EQ(nerr.code, 127);
    });
}

TEST(ObjectFileDatabase, LookupsReReadTheirLines)
{
    DefinitionDir dir;
    // Code 204002 stands on two records, the second continued on the next line after a backslash.
    // The comment and the unknown type must not stop the open.
    dir.write("qo_all_dat.txt",
              "# comment\n"
              "GEOGCS, 204001, \"Mine\", 6326, 8901, 9102\n"
              "GEOGCS, 204002, \"Twin_A\", 6326, 8901, 9102\n"
              "GEOGCS, 204002, \"Twin_B\", \\\n 6326, 8901, 9102\n"
              "PROJCS, 202001, \"Mine_PCS\", 204001, 43006, 9001, 100001, 500000\n"
              "NOSUCHTYPE, 1, \"x\", 2\n");
    dir.write("qo_all_syn.txt",
              "GEOGCS, \"Alias\", \"Mine\", F, \"ME\"\n"
              "GEOGCS, \"Other\", \"Twin_A\", F\n");
    dir.write("qo_all_rng.txt",
              "GEOGCS, 4000, 4100, \"OVER\"\n"
              "GEOGCS, 300000, 300999, \"MINE\"\n");
    InFreshProcess([&] {
        Api db;
        db.init("-", 0, 0);
        qo_errext err{};
        const int id = db.Open(dir.path(), &err);
        // Every lookup below needs the id, so the test body ends here if the open fails.
        ASSERT_GT(id, 0);
        EXPECT_EQ(err.code, 135);  // the first range overlaps a known one; the next loads
        // The name gives the file and the line of the refused range. Of the two ranges only the
        // second is kept, hence the count of 1.
        EXPECT_STREQ(err.name, "qo_all_rng.txt: 1");
        EXPECT_EQ(db.count(id, nullptr, kGeogcs, QO_DB_REC_CODERANGE), 1);

        // Two lookups in a row move the shared file and give independent records.
        EXPECT_EQ(db.NameOf(id, kProjcs, 202001), "Mine_PCS");
        EXPECT_EQ(db.NameOf(id, kGeogcs, 204001), "Mine");
        EXPECT_EQ(db.NameOf(id, kGeogcs, 999), "-");
        // Both lines of one code are indexed; a search gives one of them.
        EXPECT_EQ(db.count(id, nullptr, kGeogcs, QO_DB_REC_DATA), 3);
        const std::string twin = db.NameOf(id, kGeogcs, 204002);
        EXPECT_TRUE(twin == "Twin_A" || twin == "Twin_B") << twin;
        std::vector<std::string> listed;
        qo_database_rec rec{};
        for (int i = 0; db.index(id, kGeogcs, QO_DB_REC_DATA, i, &rec) == 0; ++i) {
            listed.push_back(rec.obj.name);
            // For Twin_B the datum stands on the continued line, so 6326 here also shows that the
            // two lines were joined.
            EXPECT_EQ(rec.obj.data.geogcs.datum, 6326);
        }
        EXPECT_EQ(listed, (std::vector<std::string>{"Mine", "Twin_A", "Twin_B"}));

        // Differs from the stored Twin_B only in case and must still match.
        char name[80] = "twin_b";  // names compare as the factory does
        ASSERT_EQ(db.search(id, nullptr, kGeogcs, QO_DB_REC_DATA, name, QO_DB_KEY_NAME, &rec), 0);
        EXPECT_EQ(rec.obj.data.geogcs.code, 204002);
        std::strcpy(name, "Twin_C");
        EXPECT_EQ(db.search(id, nullptr, kGeogcs, QO_DB_REC_DATA, name, QO_DB_KEY_NAME, &rec), -1);

        // "*" accepts any authority or none, while an empty one matches only a synonym without an
        // authority: it misses Alias, which has "ME", and finds Other. A target of "-" means no
        // match.
        struct {
            const char *synonym, *authority, *target;
        } synonyms[] = {{"Alias", "*", "Mine"}, {"Alias", "ME", "Mine"}, {"Alias", "", "-"},
                        {"Alias", "YOU", "-"},  {"Other", "", "Twin_A"}, {"Other", "*", "Twin_A"}};
        for (const auto& c : synonyms)
            EXPECT_EQ(db.SynonymTarget(id, kGeogcs, c.synonym, c.authority), c.target)
                << c.synonym << " / " << c.authority;
    });
}

// Named in the database list, the directory serves the factory; its index is made in the
// first call and used in the second, after that call's memory is gone.
TEST(ObjectFileDatabase, DatabaseListServesTheFactoryAcrossCalls)
{
    DefinitionDir dir;
    dir.write("qo_all_dat.txt", "GEOGCS, 204001, \"Mine\", 6326, 8901, 9102\n");
    InFreshProcess([&] {
        // The list has two entries parted by a semicolon; in the second, the type stands before
        // the @ and the directory after it.
        setenv("QODATABASE", ("builtin;objfile@" + dir.path()).c_str(), 1);
        auto factory = Sym<void* (*)(int, qo_errext*)>("qo_factory_coordsys_errext");
        auto del = Sym<void (*)(void*)>("qo_object_del");
        for (int call = 0; call < 2; ++call) {
            ASSERT_NE(Begin(), nullptr);
            qo_errext err{};
            void* gcs = factory(204001, &err);
            EXPECT_NE(gcs, nullptr) << err.code << " " << err.name << " " << err.message;
            // Deleted before call_end, because the object must not be used once the memory of its
            // call is gone.
            del(gcs);
            H().call_end();
        }
    });
}

}  // namespace
