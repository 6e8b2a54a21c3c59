// The agent's tables and its own flags, expanded once from the .def files.
#include "agents/common/QELCTraceTables.h"

#include <stddef.h>

// Expands the class and test-flag lists twice under changing macro definitions, first to create
// the storage of the agent-only flags and then to build tables from names to addresses. Rows
// marked as base create nothing here, since their storage belongs to the base library. Every table
// ends with a null row.
#define QEL_TRC_BASE(name, flag)
#define QEL_TRC_OWN(name, flag) unsigned char flag = 0;
#include "agents/common/QELCTraceClasses.def"
#undef QEL_TRC_BASE
#undef QEL_TRC_OWN

#define QEL_TEST_BASE(name, record)
#define QEL_TEST_OWN(name, record) TestFlag record = {0, 0, NULL};
#include "agents/common/QELCTraceTestFlags.def"
#undef QEL_TEST_BASE
#undef QEL_TEST_OWN

// Both row kinds expand alike here, so a search by name reaches base and agent flags through one
// table.
const TrClass qelTrcClassTable[] = {
#define QEL_TRC_BASE(name, flag) {#name, &flag, 0},
#define QEL_TRC_OWN(name, flag)  {#name, &flag, 0},
#include "agents/common/QELCTraceClasses.def"
#undef QEL_TRC_BASE
#undef QEL_TRC_OWN
    {NULL, NULL, 0}};

const TrAggrClass qelAgrClassTable[] = {
#define QEL_AGGREGATE(name, members) {#name, members},
#include "agents/common/QELCTraceAggregates.def"
#undef QEL_AGGREGATE
    {NULL, NULL}};

const TestClass qelClassTable[] = {
#define QEL_TEST_BASE(name, record) {#name, &record},
#define QEL_TEST_OWN(name, record)  {#name, &record},
#include "agents/common/QELCTraceTestFlags.def"
#undef QEL_TEST_BASE
#undef QEL_TEST_OWN
    {NULL, NULL}};
