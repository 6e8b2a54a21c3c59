// Trace classes, aggregates and test flags of the base library.
//
// Every trace statement tests a one-byte class flag (TR_<class>, 1 = on)
// before it formats anything; code that changes behaviour for testing reads
// a TestFlag record (TEST_<flag>). The flags are set by name from flag
// strings through the tables below (trEnable, trProcTestFlags). The rows
// themselves live in the .def data files next to this header.
#ifndef COMMON_COMMONLIB_TRTABLES_H
#define COMMON_COMMONLIB_TRTABLES_H

#include <stdint.h>

/* One row of a class table; a table ends with a row whose name is null. */
struct TrClass {
    const char *name;    /* upper case */
    unsigned char *flag; /* the class's TR_ flag */
    int comm;            /* 1 for communication classes */
};

/* One row of an aggregate table; ends with a row whose name is null.
 * members: blank-separated classes, aggregates or ALL, each may carry "-". */
struct TrAggrClass {
    const char *name;
    const char *members;
};

/* A test flag: set by trProcTestFlags as NAME, NAME:number or NAME:"text". */
struct TestFlag {
    uint8_t set;    /* 1 when the flag was given */
    int32_t number; /* the NAME:number value, else 0 */
    char *text;     /* heap copy of the NAME:"text" value, else null */
};

/* One row of a test-flag table; ends with a row whose name and record are null. */
struct TestClass {
    const char *name;
    TestFlag *flag;
};

#define TR_CLASS(name, flag, comm) extern unsigned char flag;
#include "common/commonlib/trClassTable.def"
#undef TR_CLASS

#define TR_TEST_FLAG(name, record) extern TestFlag record;
#include "common/commonlib/trTestFlagTable.def"
#undef TR_TEST_FLAG

extern const TrClass ClassTable[];       /* 231 rows + terminator; ERROR first */
extern const TrAggrClass AggrTable[];    /* 27 rows + terminator */
extern const TestClass TestClassTable[]; /* 543 rows + terminator */

#endif
