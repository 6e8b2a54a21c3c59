// psLoadPCFunctions.cpp - loader of the proxy-copy library.
//
// Once loaded the library stays loaded for the life of the process; its
// handle is not kept.
#include <dlfcn.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloEntry.h"
#include "qelo_build_config.h"

namespace {

// Loads the proxy-copy library at run time and fills the table slots that belong to it, in three
// stages: open the library, resolve the ten names of kSlots in order, then ask the library for its
// description text. A failure in any stage is traced and answered with -1, and once the library is
// open a failing lookup also closes it again. On success the library is left open, since the
// stored pointers lead into it.
const char kFn[] = "psLoadPCFunctions()";

struct PcSlot {
    const char *name;
    const char *missingText;  // " %s: Exit - ..." of a missing name
};

// In slot order 11 to 20.
const PcSlot kSlots[] = {
    {"sbtpcbackup", " %s: Exit - Cannot find address of sbtpcbackup()\n\n"},
    {"sbtpccancel", " %s: Exit - Cannot find address of sbtpccancel()\n\n"},
    {"sbtpccommit", " %s: Exit - Cannot find address of sbtpccommit()\n\n"},
    {"sbtpcend", " %s: Exit - Cannot find address of sbtpend()\n\n"},
    {"sbtpcquerybackup", " %s: Exit - Cannot find address of sbtpcquerybackup()\n\n"},
    {"sbtpcqueryrestore", " %s: Exit - Cannot find address of sbtpcqueryrestore()\n\n"},
    {"sbtpcrestore", " %s: Exit - Cannot find address of sbtpcrestore()\n\n"},
    {"sbtpcstart", " %s: Exit - Cannot find address of sbtpcstart()\n\n"},
    {"sbtpcstatus", " %s: Exit - Cannot find address of sbtpcstatus()\n\n"},
    {"sbtpcvalidate", " %s: Exit - Cannot find address of sbtpcvalidate()\n\n"},
};
// Ties the name list to the table layout: slots 11 to 20 need exactly ten entries, so a name added
// or dropped on one side only stops the build.
static_assert(sizeof kSlots / sizeof kSlots[0] == SBT_FPTR_SLOTS - SBT_FPTR_FIRST_PROXY,
              "ten proxy-copy slots");

}  // namespace

int psLoadPCFunctions(sbt_mms_fptr *table, char *desc) {
    QEL_TRACE(TR_PROXY1, " %s: Enter\n", kFn);
    void *lib = dlopen(QELO_PROXY_COPY_LIB, RTLD_NOW);
    if (lib == nullptr) {
        const char *why = dlerror();
        QEL_TRACE(TR_PROXY0, " %s: Exit - %s\n\n", QELO_PROXY_COPY_LIB, why ? why : "");
        return -1;
    }
    // The proxy slots are filled as an array that begins at sbtpcbackup, so these members must
    // stay adjacent, of one pointer type and in the order of kSlots; i = 3 stores sbtpcend, for
    // example.
    sbtpc_t *slots = &table->sbtpcbackup;
    for (size_t i = 0; i < sizeof kSlots / sizeof kSlots[0]; ++i) {
        void *fn = dlsym(lib, kSlots[i].name);
        if (fn == nullptr) {
            QEL_TRACE(TR_PROXY0, kSlots[i].missingText, kFn);
            dlclose(lib);
            return -1;
        }
        slots[i] = reinterpret_cast<sbtpc_t>(fn);
    }
    auto describe = reinterpret_cast<sbtpcGetDescription_t>(dlsym(lib, "sbtpcGetDescription"));
    if (describe == nullptr) {
        QEL_TRACE(TR_PROXY0, " %s: Exit - Cannot find address of pcGetDescrFuncP)\n\n", kFn);
        dlclose(lib);
        return -1;
    }
    // The caller's buffer must hold at least 513 bytes: 512 of text and the terminator, which is
    // set again after the call in case the library filled the whole length.
    memset(desc, 0, 513);
    (void)describe(desc);
    desc[512] = '\0';
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", kFn);
    return 0;
}
