// System error numbers to return codes.
#include "common/unx/psErrno.h"

#include <errno.h>
#include <string.h>

#include "common/commonlib/trace.h"

namespace {

// Translates errno values into return codes, first through special cases for read and write, then
// through a table built from the .def file. psTransErrno does this lookup and traces the result on
// its main paths. TransErrno calls it and gives the codes that mean "unknown" a second chance,
// depending on a test setting and on the errno itself.
struct ErrnoCode {
    int err;
    int code;
};

const ErrnoCode kErrnoCodes[] = {
#define ERRNO_CODE(sym, code) {sym, code},
#include "common/unx/psErrnoTable.def"
#undef ERRNO_CODE
};

/* Numbers at or above this are no system error numbers at all. */
const int kErrnoLimit = 152;

const int kRcSeekOnPipe = 815;
const int kRcLostPeer = 816;
const int kRcNotFound = 104;
const int kRcNoPermission = 106;
const int kRcTooLarge = 434;
const int kRcUnknownAlt = 114;

bool isReadWrite(const char *op) {
    // The match is exact, so a caller must pass "read" or "write" literally to get the special
    // codes.
    return op && (strcmp(op, "write") == 0 || strcmp(op, "read") == 0);
}

int traced(const char *op, int err, int rc) {
    if (TR_FILEOPS || TR_ERROR)
        trPrintf(trBaseName(__FILE__), __LINE__,
                 "TransErrno: Received error from %s, errno = %d, rc = %d\n", op ? op : "", err,
                 rc);
    return rc;
}

}  // namespace

int psTransErrno(int err, const char *operation) {
    const char *op = operation ? operation : "";
    // Checked before the table, so these errno values can give another code for read and write
    // than for other operations.
    if (isReadWrite(op)) {
        if (err == ESPIPE) return traced(op, err, kRcSeekOnPipe);
        if (err == ECONNABORTED || err == ESRCH) return traced(op, err, kRcLostPeer);
        // Returns without the trace line that the two cases above write.
        if (err == EBADF || err == ENOENT) return kRcNotFound;
    }
    if (err == 0) return 0;
    // Values below 0 or from 152 up skip the table, get a diagnostic and return 131.
    if (err < 0 || err >= kErrnoLimit) {
        trLogDiagMsg(trBaseName(__FILE__), __LINE__, TR_FILEOPS,
                     "TransErrno: Larger than errno in %s, errno = %d\n", op, err);
        return PS_RC_UNKNOWN_ERROR;
    }
    int rc = PS_RC_UNKNOWN_ERROR;
    for (const ErrnoCode &row : kErrnoCodes) {
        if (row.err == err) {
            // The first matching row wins, so the order matters if the table lists an errno twice.
            rc = row.code;
            break;
        }
    }
    if (rc == PS_RC_UNKNOWN_ERROR)
        trLogDiagMsg(trBaseName(__FILE__), __LINE__, TR_FILEOPS,
                     "TransErrno: Unexpected error from %s, errno = %d\n", op, err);
    return traced(op, err, rc);
}

int TransErrno(int err, const char *operation) {
    int rc = psTransErrno(err, operation);
    // Only 131 and 114 go on to the remapping; other codes, 0 included, are final.
    if (rc != PS_RC_UNKNOWN_ERROR && rc != kRcUnknownAlt) return rc;

    if (TEST_CONTINUEWITHUNKNOWNRC.set) {
        if (TR_GENERAL) {
            // The number only selects the wording of the trace line; while the setting is on, both
            // branches end in 106.
            if (TEST_CONTINUEWITHUNKNOWNRC.number == err)
                trPrintf(trBaseName(__FILE__), __LINE__,
                         "TransErrno(): Remapped specific error code = %d from RC %d to RC %d\n",
                         err, rc, kRcNoPermission);
            else
                trPrintf(trBaseName(__FILE__), __LINE__,
                         "TransErrno(): Remapped RC %d to RC %d (unknown error code = %d)\n", rc,
                         kRcNoPermission, err);
        }
        return kRcNoPermission;
    }
    // Reached only when the table gave no definite code for EOVERFLOW and the test setting is off.
    if (err == EOVERFLOW) {
        if (TR_GENERAL)
            trPrintf(trBaseName(__FILE__), __LINE__,
                     "TransErrno(): Remapped specific error code = %d from RC %d to RC %d\n", err,
                     rc, kRcTooLarge);
        return kRcTooLarge;
    }
    return rc;
}
