// The base tables and the flags they switch, expanded once from the .def
// data files.
#include "common/commonlib/trTables.h"

#include <stddef.h>

// Defines the flag variables and, from the same .def rows, the tables that tie each name to its
// variable, so a row added to a .def file gains both storage and a table entry.
#define TR_CLASS(name, flag, comm) unsigned char flag = 0;
#include "common/commonlib/trClassTable.def"
#undef TR_CLASS

#define TR_TEST_FLAG(name, record) TestFlag record = {0, 0, NULL};
#include "common/commonlib/trTestFlagTable.def"
#undef TR_TEST_FLAG

// #name makes the row's name a string, and the null row ends the loops over the table.
const TrClass ClassTable[] = {
#define TR_CLASS(name, flag, comm) {#name, &flag, comm},
#include "common/commonlib/trClassTable.def"
#undef TR_CLASS
    {NULL, NULL, 0}};

const TrAggrClass AggrTable[] = {
#define TR_AGGREGATE(name, members) {#name, members},
#include "common/commonlib/trAggrTable.def"
#undef TR_AGGREGATE
    {NULL, NULL}};

const TestClass TestClassTable[] = {
#define TR_TEST_FLAG(name, record) {#name, &record},
#include "common/commonlib/trTestFlagTable.def"
#undef TR_TEST_FLAG
    {NULL, NULL}};
