/* Definition databases: the database-list descriptor, the record exchanged with drivers, the
 * driver table of eleven operations, the open-database record, and the layer that keeps the
 * ordered list of open databases (newest first, the search order) and forwards requests to them. */
#ifndef QO_DATABASE_H
#define QO_DATABASE_H

#include "crs/core/qo_error.h"
#include "crs/core/qo_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room of a language field, terminator included: one layout in both deliverables. The
 * language a database takes is cut to qo_database_language_units() - 1 characters. */
#define QO_DB_LANGUAGE_SIZE 64

/* Bits 0 to 28, so the mask stays positive in a 32-bit int. */
#define QO_DB_ALL_OBJTYPES 0x1FFFFFFF
/* The thirteen record types below add up to this value: 1 + 2 + 4 and so on to 4096 is 8191. A new
   record type needs its bit added here. */
#define QO_DB_ALL_RECTYPES 0x1FFF

/* Mode bits of a descriptor and an open database. */
#define QO_DB_MODE_WRITE 0x1
/* Like WRITE and LOADLAZY, gives the open database its own mutex, so calls into its driver take
   turns. */
#define QO_DB_MODE_LOCKED 0x2
/* Once set on an open database, a later open of the same type and language reuses it whatever path
   is asked for, provided it covers the wanted object and record types. */
#define QO_DB_MODE_ANYPATH 0x4
#define QO_DB_MODE_INMEMORY 0x8
#define QO_DB_MODE_LOADDATA 0x10
#define QO_DB_MODE_LOADLAZY 0x20
/* Ends a search at this database even on a miss, and keeps a count from going on to older ones. */
#define QO_DB_MODE_RESTRICT 0x40
#define QO_DB_MODE_NOUNLOAD 0x80
#define QO_DB_MODE_USEOLDVER 0x100

/* Record types, one bit each. */
typedef enum {
  /* Besides selecting the record, this type makes the layer write the database's id into the
     record it returns. */
  QO_DB_REC_DATA = 1,
  QO_DB_REC_CODECHANGE = 2,
  QO_DB_REC_DEPRECATED = 4,
  QO_DB_REC_SYNONYM = 8,
  QO_DB_REC_CODERANGE = 16,
  QO_DB_REC_DISPNAME = 32,
  QO_DB_REC_DESCRIPTION = 64,
  QO_DB_REC_DEFSTRING = 128,
  QO_DB_REC_AREAINFO = 256,
  QO_DB_REC_AREACODE = 512,
  QO_DB_REC_VERSION = 1024,
  QO_DB_REC_EXCEPTION = 2048,
  QO_DB_REC_GCSVCS = 4096
} qo_database_rectype;

/* Meaning of a search key. */
typedef enum {
  /* The layer hands key and kind to the driver unread, so the two must agree: the driver has only
     the kind to tell it what the pointer leads to. */
  QO_DB_KEY_CODE = 1,
  QO_DB_KEY_NAME = 2,
  QO_DB_KEY_SYNONYM = 4,  /* {char synonym[80]; char authority[24]} */
  QO_DB_KEY_ACTUAL = 5,   /* {char name[80]; char authority[24]} */
  QO_DB_KEY_OLDCODE = 6,
  QO_DB_KEY_NEWCODE = 7,
  QO_DB_KEY_AREAINFO = 8, /* {UTF-16 area name[80]; UTF-16 folder[256]} */
  QO_DB_KEY_CODEPAIR = 10
} qo_database_keykind;

/* One parsed database-list entry. */
typedef struct qo_database_desc {
  /* The part after the last slash, without its extension, picks the driver. It is compared without
     regard to case with the built-in kinds first. */
  char type[256];
  char path[256];
  char language[QO_DB_LANGUAGE_SIZE];
  char useropts[256];
  int mode;
  /* Bit masks of what the database is to offer. An already open database is reused only if it
     covers both masks. */
  int objtypes;
  int rectypes;
  int status;
  char authname[80];
  char authver[24];
} qo_database_desc;

/* ---- The record exchanged with drivers (3920 bytes; part of the plug-in interface) ---- */

typedef struct {
  /* Four bytes of padding follow the int, so a slot takes 16 bytes and a block of 24 slots takes
     384. */
  int code; /* 0: empty slot */
  double value;
} qo_db_parm_slot;

typedef struct { int code, datum, primem, angunit; } qo_db_geogcs_data;
/* Four ints and the slots make 16 + 384 = 400 bytes. */
typedef struct { int code, geogcs, projection, linunit; qo_db_parm_slot parms[24]; } qo_db_projcs_data;
typedef struct { int code, geogcs, linunit; } qo_db_geoxyzcs_data;
typedef struct { int code, datum, linunit, reserved; qo_db_parm_slot parms[24]; } qo_db_vertcs_data;
typedef struct { int code, coordsys, vertcs; } qo_db_hvcoordsys_data;
typedef struct { int code, spheroid; } qo_db_datum_data;
typedef struct { int code; } qo_db_vdatum_data;
typedef struct {
  int code, geogcs1, geogcs2, method;
  char dataset[80];
  qo_db_parm_slot parms[24];
} qo_db_geogtran_data;
typedef struct {
  int code, coordsys, vertcs1, vertcs2, vtmethod;
  char dataset[80];
  /* The five ints and the dataset end at byte 100; this fills up to 104, a multiple of 8, where
     the slots with their doubles can begin. The total is 104 + 384 = 488, the largest type data. */
  int reserved;
  qo_db_parm_slot parms[24];
} qo_db_verttran_data;
/* linunit and areaunit; paramunit, scaleunit and timeunit leave refcode 0. */
typedef struct {
  int code, reserved;
  double factor;
  qo_uchar display[80];
  qo_uchar plural[80];
  qo_uchar abbreviation[16];
  /* These two ints are the whole difference from the angular unit below, 376 bytes against 368. */
  int refcode, reserved2;
} qo_db_unit_data;
typedef struct {
  int code, reserved;
  double factor;
  qo_uchar display[80];
  qo_uchar plural[80];
  qo_uchar abbreviation[16];
} qo_db_angunit_data;
typedef struct { int code, reserved; double longitude; } qo_db_primem_data;
typedef struct { int code, reserved; double semi_major_axis, flattening; } qo_db_spheroid_data;

typedef union {
  qo_db_geogcs_data geogcs;
  qo_db_projcs_data projcs;
  qo_db_geoxyzcs_data geoxyzcs;
  qo_db_vertcs_data vertcs;
  qo_db_hvcoordsys_data hvcoordsys;
  qo_db_datum_data datum;
  qo_db_vdatum_data vdatum;
  qo_db_geogtran_data geogtran;
  qo_db_verttran_data verttran;
  qo_db_unit_data unit;
  qo_db_angunit_data angunit;
  qo_db_primem_data primem;
  qo_db_spheroid_data spheroid;
  /* Each member above begins with its int code, so the code can be read here without knowing the
     object type. */
  int code;
} qo_db_type_data;

/* A data record: a definition of one object. */
typedef struct {
  char name[80];
  qo_uchar dispname[80];
  char authname[80];
  char authver[24];
  char defstring[3072];
  /* Search sets 128 here when a RESTRICT database does not hold the key, and still reports
     success. */
  int status;
  /* Filled in by the layer after a successful search or index, so a driver need not set it. */
  int dbid;
  int oldcode; /* the code before a code change */
  int reserved;
  qo_db_type_data data;
} qo_db_rec_object;

/* The code and the name take 4 + 84 = 88 bytes, so the four doubles follow without a gap and the
   record ends at 120. */
typedef struct { int code; char name[84]; double south, north, west, east; } qo_db_rec_extent;
typedef struct { int old_code, new_code; } qo_db_rec_codechange;
typedef struct { int code, status; } qo_db_rec_deprecated;
typedef struct { char synonym[80]; char actual[80]; char authority[24]; int mistake; } qo_db_rec_synonym;
typedef struct { int min_code, max_code; char authname[80]; char authver[24]; } qo_db_rec_coderange;
typedef struct { int code; qo_uchar name[80]; } qo_db_rec_dispname;
typedef struct { int code; qo_uchar text[256]; } qo_db_rec_description;
typedef struct { int code; char macro[80]; } qo_db_rec_defstring;
typedef struct { int code, objtype; qo_uchar area[80]; qo_uchar folder[256]; } qo_db_rec_areainfo;
typedef struct { int code, areacode; double accuracy; } qo_db_rec_areacode;
typedef struct { int code; char authname[80]; char authver[24]; } qo_db_rec_version;
typedef struct {
  int crs_code1, crs_code2, grid_code1, grid_dir1, grid_code2, grid_dir2, nong_code1, nong_dir1, nong_code2,
      nong_dir2;
} qo_db_rec_exception;
typedef struct { int geogcs, vertcs; } qo_db_rec_gcsvcs;

typedef union qo_database_rec {
  qo_db_rec_object obj;
  qo_db_rec_extent extent;
  qo_db_rec_codechange codechange;
  qo_db_rec_deprecated deprecated;
  qo_db_rec_synonym synonym;
  qo_db_rec_coderange coderange;
  qo_db_rec_dispname dispname;
  qo_db_rec_description description;
  qo_db_rec_defstring defstring;
  qo_db_rec_areainfo areainfo;
  qo_db_rec_areacode areacode;
  qo_db_rec_version version;
  qo_db_rec_exception exception;
  qo_db_rec_gcsvcs gcsvcs;
  /* Holds the union at 3920 bytes even if the object record should shrink. If that record grows
     past it, the size check in qo_database.cpp fails. */
  unsigned char bytes[3920];
} qo_database_rec;

/* ---- Drivers and open databases ---- */

struct qo_database;
/* Apart from close and count, a routine returns 0 for success. A slot may be null: the layer then
   passes the database over in a search or count, and an index or write operation returns -1. A
   null open makes qo_database_open fail. */
typedef struct qo_db_vector {
  int (*open)(struct qo_database* db, qo_errext* err);
  void (*close)(struct qo_database* db);
  int (*create)(struct qo_database* db, int objtype, int rectype, qo_errext* err);
  int (*del)(struct qo_database* db, int objtype, int rectype, qo_errext* err);
  int (*flush)(struct qo_database* db, int objtype, int rectype, qo_errext* err);
  int (*addrec)(struct qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
  int (*updrec)(struct qo_database* db, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
  int (*delrec)(struct qo_database* db, int objtype, int rectype, const void* key, qo_errext* err);
  int (*count)(struct qo_database* db, int objtype, int rectype);
  int (*index)(struct qo_database* db, int objtype, int rectype, int i, qo_database_rec* rec);
  int (*search)(struct qo_database* db, int objtype, int rectype, const void* key, int keykind,
                qo_database_rec* rec);
} qo_db_vector;

typedef void (*qo_db_report_rtn)(qo_errext* err, int level, int category, int code, const char* name,
                                 const char* format, ...);

typedef struct qo_database {
  const qo_db_vector* driver;
  /* Belongs to the driver. It is null when the driver's open is called, and the driver's close is
     the place to release it. */
  void* driver_data;
  char type[256];
  char path[256];
  char language[QO_DB_LANGUAGE_SIZE];
  char useropts[256];
  int id;
  /* Nonzero lets the database take part in search, count, index and the record writes. The table
     operations do not look at it. */
  int enabled;
  int mode;
  int objtypes;
  int rectypes;
  int version_major, version_minor, version_release;
  int status;
  char authname[80];
  char authver[24];
  int driver_options;
  const void* driver_format;
  /* Null unless the mode has WRITE, LOCKED or LOADLAZY once the driver has opened. It is still
     null during the driver's open. */
  struct qo_mutex* mutex;
  /* Set to qo_err_fmt before the driver's open is called, so a driver can report through the
     record from its first step. */
  qo_db_report_rtn report;
} qo_database;

/* One row of the built-in driver kinds, ended by a row with a null name. */
typedef struct {
  /* Compared without regard to case. The lookup runs until it meets a null name, so the last row
     must have one. */
  const char* name;
  const qo_db_vector* (*vector)(void);
  int (*check)(int objtypes, int rectypes);
} qo_factory_database_create_rtn;
extern const qo_factory_database_create_rtn qo_factory_database_create_rtns[];

/* ---- Start-up and the database list ---- */

void qo_factory_init(const char* db_list, int register_exit);
void qo_factory_init_geometry_ext(const char* install_dir, const char* locale, int edition);
void qo_factory_init_geometry(const char* install_dir, const char* locale);
void qo_factory_uninit(void);
void qo_database_init(const char* db_list, int objtypes, int rectypes);
void qo_database_uninit(void);
int qo_database_is_init(void);
int qo_database_name_parse(qo_database_desc* desc, const char* text, int objtypes_default, int rectypes_default,
                           int mode);
int qo_database_objtypes_parse(const char* list, int* rec_include, int* rec_exclude);
/* The units a database's language keeps, terminator included: 64, or 8 in the morvane library
 * (7 characters). */
int qo_database_language_units(void);
int qo_database_language_set(const char* list);
char* qo_database_language_get(char* buffer);
void qo_factory_database_lang_setup(void);
int qo_db_builtin_check(int objtypes, int rectypes);
int qo_db_objedit_check(int objtypes, int rectypes);
void qo_objedithome_setdir(const char* text);
void qo_objedithome_setdir_u(const qo_uchar* text);
const char* qo_objedithome_getdir(void);
const qo_uchar* qo_objedithome_getdir_u(void);
void qo_objedithome_setfunc(const char* (*routine)(void));

/* ---- The layer ---- */

int qo_database_open(const qo_database_desc* desc, qo_errext* err);
/* An id of 0 closes the whole list, newest first; an id that is not open does nothing. */
void qo_database_close(int id);
int qo_database_search(int id, const char* language, int objtype, int rectype, const void* key, int keykind,
                       qo_database_rec* rec);
int qo_database_index(int id, int objtype, int rectype, int i, qo_database_rec* rec);
/* Counts the same record once for each database that holds it, since the drivers' counts are
   simply added. */
int qo_database_count(int id, const char* language, int objtype, int rectype);
int qo_database_addrec(int id, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
int qo_database_updrec(int id, int objtype, int rectype, qo_database_rec* rec, qo_errext* err);
/* The key must begin with an int greater than 0; a smaller one is refused with error 505 before
   the driver is called. */
int qo_database_delrec(int id, int objtype, int rectype, const void* key, qo_errext* err);
int qo_database_create(int id, int objtype, int rectype, qo_errext* err);
int qo_database_delete(int id, int objtype, int rectype, qo_errext* err);
int qo_database_flush(int id, int objtype, int rectype, qo_errext* err);
int qo_database_info(int id, qo_database_desc* desc);
/* Positions run from 0 for the oldest database. A negative n is taken as 0, and -1 comes back when
   n is past the end. */
int qo_database_id(int n);
/* Returns 0, not -1, when nothing matches; no open database has that id. */
int qo_database_id_by_type(const char* text);
int qo_database_num_loaded(void);
int qo_database_mode(int id);
/* 0 means either disabled or not open; qo_database_mode tells the two apart, since it gives -1 for
   an id that is not open. */
int qo_database_is_enabled(int id);
int qo_database_enable(int id, int value);
int qo_database_rectypes(int id);
int qo_database_objtypes(int id);
int qo_database_mask(int id);
/* Takes a single object type and gives 0 for an unknown type or a combination of several. */
int qo_database_data_size(int objtype);
const char* qo_database_rectype_to_recname(int bit);
const char* qo_database_rectype_to_recabbr(int bit);
int qo_database_recname_to_rectype(const char* text);
int qo_database_recabbr_to_rectype(const char* text);
qo_database* qo_factory_database_find(int id);
void qo_factory_database_unload(qo_database* db);

#ifdef __cplusplus
}
#endif

#endif
