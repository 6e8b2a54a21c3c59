// System error numbers to return codes, by symbolic name.
#include <gtest/gtest.h>

#include <errno.h>

#include "common/commonlib/trTables.h"
#include "common/unx/psErrno.h"
#include "tests/support/CaseName.h"

namespace {

// Pins the return code for each listed system error through a table of rows, and the switch for
// unknown codes through a separate test. A row carries the operation name as well as the error,
// because the same error can translate differently for different operations. The switch is a
// global shared by the whole process, so the test that sets it also has to clear it.
struct ErrnoCase {
    const char *label;
    int err;
    const char *op;
    int rc;
};

class TransErrnoRows : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(TransErrnoRows, Translates) {
    const ErrnoCase &c = GetParam();
    EXPECT_EQ(c.rc, TransErrno(c.err, c.op));
}

// The operation matters for some errors: ESPIPE gives 815 on write but 131 on open, and EBADF
// gives 104 on read but 131 on open. Errors without an entry, such as EINTR, 200 and -3, end up at
// 131.
INSTANTIATE_TEST_SUITE_P(
    Table, TransErrnoRows,
    ::testing::Values(
        ErrnoCase{"none", 0, "open", 0}, ErrnoCase{"EPERM", EPERM, "open", 106},
        ErrnoCase{"ENOENT", ENOENT, "open", 104}, ErrnoCase{"EIO", EIO, "open", 164},
        ErrnoCase{"E2BIG", E2BIG, "exec", 102}, ErrnoCase{"EAGAIN", EAGAIN, "lock", 112},
        ErrnoCase{"ENOMEM", ENOMEM, "open", 102}, ErrnoCase{"EACCES", EACCES, "open", 106},
        ErrnoCase{"EACCESOnWrite", EACCES, "write", 106}, ErrnoCase{"EEXIST", EEXIST, "mkdir", 108},
        ErrnoCase{"ENODEV", ENODEV, "open", 104}, ErrnoCase{"ENOTDIR", ENOTDIR, "open", 106},
        ErrnoCase{"EISDIR", EISDIR, "open", 106}, ErrnoCase{"ENFILE", ENFILE, "open", 164},
        ErrnoCase{"EMFILE", EMFILE, "open", 164}, ErrnoCase{"ETXTBSY", ETXTBSY, "open", 116},
        ErrnoCase{"EFBIG", EFBIG, "open", 166}, ErrnoCase{"ENOSPC", ENOSPC, "open", 111},
        ErrnoCase{"EROFS", EROFS, "open", 158}, ErrnoCase{"EDEADLK", EDEADLK, "lock", 106},
        ErrnoCase{"EDQUOT", EDQUOT, "open", 431}, ErrnoCase{"EREMOTE", EREMOTE, "open", 163},
        ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, "open", 119},
        ErrnoCase{"ENOSYS", ENOSYS, "open", 198}, ErrnoCase{"ELOOP", ELOOP, "open", 118},
        ErrnoCase{"ENOTEMPTY", ENOTEMPTY, "rmdir", 164},
        ErrnoCase{"ETIMEDOUT", ETIMEDOUT, "open", 106},
        ErrnoCase{"EHOSTDOWN", EHOSTDOWN, "open", 164},
        ErrnoCase{"EHOSTUNREACH", EHOSTUNREACH, "open", 164},
        ErrnoCase{"ESTALE", ESTALE, "open", 171}, ErrnoCase{"EINTRUnknown", EINTR, "open", 131},
        ErrnoCase{"ESPIPEOnWrite", ESPIPE, "write", 815},
        ErrnoCase{"ESPIPEOnOpen", ESPIPE, "open", 131},
        ErrnoCase{"ECONNABORTEDOnRead", ECONNABORTED, "read", 816},
        ErrnoCase{"ESRCHOnWrite", ESRCH, "write", 816},
        ErrnoCase{"ENOENTOnRead", ENOENT, "read", 104},
        ErrnoCase{"EBADFOnRead", EBADF, "read", 104}, ErrnoCase{"EBADFOnOpen", EBADF, "open", 131},
        ErrnoCase{"beyondErrnoRange", 200, "open", 131}, ErrnoCase{"negative", -3, "open", 131},
        ErrnoCase{"EOVERFLOW", EOVERFLOW, "stat", 434}),
    qelotest::CaseName());

TEST(TransErrno, UnknownCodesContinueUnderTestFlag) {
    EXPECT_EQ(131, psTransErrno(EOVERFLOW, "stat"));  // the remapping is TransErrno's alone
    // With the switch on, codes that gave 131 give 106. The number is set to EINTR, yet 200 and
    // EOVERFLOW are expected to change as well. EOVERFLOW loses its own 434, since that remapping
    // applies only with the switch off.
    TEST_CONTINUEWITHUNKNOWNRC.set = 1;
    TEST_CONTINUEWITHUNKNOWNRC.number = EINTR;
    EXPECT_EQ(106, TransErrno(EINTR, "open"));
    EXPECT_EQ(106, TransErrno(200, "open"));
    EXPECT_EQ(106, TransErrno(EOVERFLOW, "stat"));
    EXPECT_EQ(111, TransErrno(ENOSPC, "write"));  // known codes are untouched
    // Reached even after a failed check, because EXPECT macros do not leave the test; an ASSERT
    // above could leave the switch on for later tests.
    TEST_CONTINUEWITHUNKNOWNRC.set = 0;
    EXPECT_EQ(131, TransErrno(EINTR, "open"));
}

}  // namespace
