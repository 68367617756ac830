/* The XML-file definition database ("xmledit"): one XML file per object type and record kind
 * (optionally per language) in one directory, served by the flat-file engine through the
 * backend's file-format vector. Every record is one element under the root "QO"; this header
 * holds the element reader and writer of every object type and record kind, the per-type table,
 * the file-name rule, the backend's load, save and options routines and the driver. */
#ifndef QO_DB_XMLEDIT_H
#define QO_DB_XMLEDIT_H

#include "crs/db/qo_db_ff.h"
#include "crs/db/qo_xml.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Backend option bits. */
#define QO_DB_XML_OPT_MACRO 0x1       /* codes written as definition-macro names */
#define QO_DB_XML_OPT_MULTILINE 0x2   /* one blank of indentation per level */
#define QO_DB_XML_OPT_VALIDATE 0x80   /* repeated names and codes of data records are dropped */
#define QO_DB_XML_OPT_NOSYNAUTHS 0x100 /* synonyms with an authority are not saved */

/* Writer modes of the files: upper-case element names, line breaks, and with "ml" indentation. */
#define QO_DB_XML_MODE 36
#define QO_DB_XML_MODE_ML 37

/* Element writer: a new group element for the record (owned by the caller), or null. */
typedef qo_xd* (*qo_db_xml_save_rtn)(const qo_db_ff_rec* rec, int type, int options, int mode);
/* Element reader: 0 when the element was accepted and rec filled, -1 when refused (reported). */
typedef int (*qo_db_xml_load_rtn)(qo_db_ff_rec* rec, int type, const qo_xd* element, const char* where,
                                  qo_errext* err);

/* One row per object type, in load and save order, ended by a row of type 0. */
typedef struct qo_db_xml_entry {
  int type;
  int datalen; /* bytes of type data of a data record; 0 for a type without data records */
  qo_db_xml_load_rtn load;
  qo_db_xml_save_rtn save;
} qo_db_xml_entry;
extern const qo_db_xml_entry qo_db_xml_tbl[];
const qo_db_xml_entry* qo_db_xml_find_data(int type);

#define QO_DB_XML_ROUTINES(name)                                                                        \
  int qo_db_xml_load_##name(qo_db_ff_rec* rec, int type, const qo_xd* element, const char* where,      \
                            qo_errext* err);                                                           \
  qo_xd* qo_db_xml_save_##name(const qo_db_ff_rec* rec, int type, int options, int mode);
QO_DB_XML_ROUTINES(geogcs)
QO_DB_XML_ROUTINES(projcs)
QO_DB_XML_ROUTINES(geoxyzcs)
QO_DB_XML_ROUTINES(hvcoordsys)
QO_DB_XML_ROUTINES(datum)
QO_DB_XML_ROUTINES(geogtran)
QO_DB_XML_ROUTINES(angunit)
QO_DB_XML_ROUTINES(linunit)
QO_DB_XML_ROUTINES(timeunit)
QO_DB_XML_ROUTINES(paramunit)
QO_DB_XML_ROUTINES(scaleunit)
QO_DB_XML_ROUTINES(areaunit)
QO_DB_XML_ROUTINES(primem)
QO_DB_XML_ROUTINES(spheroid)
QO_DB_XML_ROUTINES(extent)
QO_DB_XML_ROUTINES(vdatum)
QO_DB_XML_ROUTINES(vertcs)
QO_DB_XML_ROUTINES(verttran)
QO_DB_XML_ROUTINES(areacode)
QO_DB_XML_ROUTINES(areainfo)
QO_DB_XML_ROUTINES(codechange)
QO_DB_XML_ROUTINES(coderange)
QO_DB_XML_ROUTINES(defstring)
QO_DB_XML_ROUTINES(deprecated)
QO_DB_XML_ROUTINES(description)
QO_DB_XML_ROUTINES(dispname)
QO_DB_XML_ROUTINES(exception)
QO_DB_XML_ROUTINES(gcsvcs)
QO_DB_XML_ROUTINES(synonym)
QO_DB_XML_ROUTINES(version)
#undef QO_DB_XML_ROUTINES

/* The element routines of a record kind other than data; 0 for data and unknown kinds. */
qo_db_xml_load_rtn qo_db_xml_kind_loader(int rectype);
qo_db_xml_save_rtn qo_db_xml_kind_saver(int rectype);

/* Shared helpers, each also under its second name. */
int qo_db_xml_save_hdr(const qo_db_ff_rec* rec, qo_xd* element, int type, int options);
int qo_db_xmledit_hdr_to_xd(const qo_db_ff_rec* rec, qo_xd* element, int type, int options);
int qo_db_xml_add_param(qo_xd* element, const qo_db_parm_slot* slot, int options, int mode);
int qo_db_xmledit_add_param(qo_xd* element, const qo_db_parm_slot* slot, int options, int mode);
int qo_db_xml_load_hdr(qo_db_ff_rec* rec, const qo_xd* element, int type, qo_errext* err);
int qo_db_xmledit_xd_to_hdr(qo_db_ff_rec* rec, const qo_xd* element, int type, qo_errext* err);

/* The driver: the flat-file engine with this backend's format vector. */
extern const qo_db_vector qo_db_xmledit_ff_vector_tbl;
const qo_db_vector* qo_db_xmledit_vector(void);
int qo_db_xmledit_ff_open(qo_database* db, qo_errext* err);

/* The file-format vector {qo_db_xmledit_load, qo_db_xmledit_save, qo_db_xmledit_opts}. */
extern const qo_db_ff_format qo_db_xmledit_ff_vector;
int qo_db_xmledit_load(qo_database* db, qo_errext* err);
int qo_db_xmledit_save(qo_database* db, int objtype, int rectype, qo_errext* err);
int qo_db_xmledit_opts(const char* useropts);

/* The file of a type and kind (destination of QO_DB_FF_PATH_SIZE bytes): 1 when one of the
 * candidate names is an existing regular file, else 0 with the name a new file would take. */
int qo_db_xmledit_pathname(char* dest, const char* dir, const char* language, int objtype, int rectype);

#ifdef __cplusplus
}
#endif

#endif
