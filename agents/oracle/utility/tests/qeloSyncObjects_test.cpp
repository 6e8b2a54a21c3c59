// One server object as Query prints it (the words for compression,
// encryption and deduplication), Query's listing against the stand-in
// server, and the piece handle taken from a low-level name the way the
// catalogue side writes handles.
#include "agents/oracle/utility/qeloSyncObjects.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "agents/common/tests/console_catalogue_fixture.h"
#include "agents/common/tests/qarnSessionFixture.h"
#include "common/cu/cuByteOrder.h"
#include "tests/support/Files.h"
#include "tests/support/InstallLogLease.h"
#include "tests/support/StdioRedirect.h"

namespace {

// Checks the text printed for one object and the handle derived from a low-level name, each
// through a table of inputs and expected strings. The print cases capture the output of
// utPrintBackupItem and search it for fragments, so a row names only the lines it cares about.
class ObjectPrint : public ConsoleText {};

TEST_F(ObjectPrint, WordsOfEachItemLine) {
    // The last two rows set two encryption bits at once: AES_128BIT wins over AES_256BIT, and
    // AES_256BIT over DES_56BIT.
    const struct Case {
        uint8_t encryption;
        int compressed;
        uint32_t deduplicated;
        const char *lines;
    } cases[] = {
        {0, 0, 0, "   Compressed   : No\n   Encryption   : None\n   Deduplicated : No\n"},
        {ZPM_ENCRYPT_DES_56BIT, 1, 1,
         "   Compressed   : Yes\n   Encryption   : DES_56BIT\n   Deduplicated : Yes\n"},
        {ZPM_ENCRYPT_AES_256BIT, 0, 0, "   Encryption   : AES_256BIT\n"},
        {ZPM_ENCRYPT_AES_128BIT | ZPM_ENCRYPT_AES_256BIT, 0, 0, "   Encryption   : AES_128BIT\n"},
        {ZPM_ENCRYPT_AES_256BIT | ZPM_ENCRYPT_DES_56BIT, 0, 0, "   Encryption   : AES_256BIT\n"},
    };
    for (const Case &c : cases) {
        utRvkObj_s item;
        memset(&item, 0, sizeof item);
        snprintf(item.name, sizeof item.name, "/fs//piece 1");
        snprintf(item.owner, sizeof item.owner, "dba");
        item.insDate = {2009, 2, 1, 13, 14, 15};
        // Size is hi * 2^32 + lo, here 4294967296 + 2, so a dropped high word would show.
        item.sizeHi = 1;
        item.sizeLo = 2;
        item.encryption = c.encryption;
        item.compressed = c.compressed;
        item.deduplicated = c.deduplicated;
        const std::string out = qelotest::withInput("", [&] { utPrintBackupItem(&item); });
        EXPECT_EQ(0u, out.find("Backup object\n   Name         : /fs//piece 1\n"
                               "   Owner        : dba\n"))
            << out;
        EXPECT_NE(std::string::npos, out.find("   Size         : 4,294,967,298\n")) << out;
        EXPECT_NE(std::string::npos, out.find(c.lines)) << out;
    }
}

// Query with no list node to be had: every object is printed as the
// server answers it, none is held.
class QueryListing : public qarntest::QarnSession {
protected:
    static void *noNode(size_t) { return nullptr; }
    static nfDate date(int year, int month, int day) {
        nfDate d;
        memset(&d, 0, sizeof d);
        SetTwo(d.year, static_cast<uint16_t>(year));
        d.mon = static_cast<unsigned char>(month);
        d.day = static_cast<unsigned char>(day);
        return d;
    }
    // utQueryRvk over all days up to 2099 on pieces /p1 to /p3 of /qfs.
    short query(std::string *out) {
        EXPECT_EQ(0, registerFs("/qfs"));
        for (const char *p : {"/p1", "/p2", "/p3"}) EXPECT_EQ(0, store("/qfs", "/", p));
        orcObj_t ctx;
        memset(&ctx, 0, sizeof ctx);
        ctx.zpmHandle = h;
        snprintf(ORC_OPT(&ctx, OPT_QELO_FS), QELO_OPT_SLOT_SIZE, "/qfs");
        qeloOptionsInfo_t options;
        memset(&options, 0, sizeof options);
        const nfDate from = date(1990, 1, 1), to = date(2099, 12, 31);
        void *(*const alloc)(size_t) = utRvkList_t::s_allocNode;
        utRvkList_t::s_allocNode = noNode;
        short rc = -1;
        qelotest::InstallLogLease log;  // where a failure is reported
        *out = qelotest::withInput("", [&] { rc = utQueryRvk(&ctx, options, &to, &from); });
        utRvkList_t::s_allocNode = alloc;
        return rc;
    }
};

TEST_F(QueryListing, PrintsEveryObjectHoldingNone) {
    QARN_CHILD_ONLY();
    std::string out;
    EXPECT_EQ(0, query(&out)) << out;
    EXPECT_EQ(3u, qelotest::count(out, "Backup object\n")) << out;
    for (const char *p : {"p1", "p2", "p3"})
        EXPECT_NE(std::string::npos, out.find(std::string("   Name         : /qfs//") + p + "\n"))
            << p << "\n"
            << out;
}

TEST_F(QueryListing, ListingThatBreaksOffShowsWhatWasReadAndFails) {
    QARN_CHILD_ONLY();
    fault("zpmGetNextQObj", 2041, 3);
    std::string out;
    EXPECT_EQ(2041, query(&out)) << out;
    EXPECT_EQ(2u, qelotest::count(out, "Backup object\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("/qfs//p3")) << out;
}

// Just one leading slash goes, then the blanks at both ends; "//twice" keeps its second slash and
// inner blanks stay.
TEST(PieceHandle, LowLevelNameWithoutItsSlashAndBlanks) {
    const struct {
        const char *ll, *handle;
    } cases[] = {
        {"/piece", "piece"},   {"piece", "piece"}, {"/ db 1, piece 7 \t", "db 1, piece 7"},
        {"//twice", "/twice"}, {"/", ""},          {"", ""},
    };
    for (const auto &c : cases) {
        char out[ZPM_MAX_LL_LENGTH + 1];
        utPieceHandle(c.ll, out);
        EXPECT_STREQ(c.handle, out) << c.ll;
    }
    // The longest name that fits: the slash and ZPM_MAX_LL_LENGTH - 1 letters, which leaves room
    // for the terminator.
    const std::string longName = "/" + std::string(ZPM_MAX_LL_LENGTH - 1, 'h');
    char out[ZPM_MAX_LL_LENGTH + 1];
    utPieceHandle(longName.c_str(), out);
    EXPECT_EQ(longName.substr(1), out);
}

}  // namespace
