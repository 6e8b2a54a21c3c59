// One server object as Query prints it (the words for compression,
// encryption and deduplication), and the piece handle taken from a
// low-level name the way the catalogue side writes handles.
#include "agents/oracle/utility/qeloSyncObjects.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "agents/common/tests/console_catalogue_fixture.h"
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
