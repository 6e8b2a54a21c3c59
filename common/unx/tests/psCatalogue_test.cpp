// Checked opening of message catalogues: the built product catalogue opens
// in either byte order; damaged tables, every truncation, files that are no
// regular file or too large are refused without a crash; the C library
// reads a private copy that a change of the file does not reach.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/unx/psCatalogue.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// The tests alter copies of the built catalogue's bytes and judge them in two ways:
// psCatalogueLayoutSound looks at the bytes in memory, psCatalogueOpen at a file written into the
// fixture's temporary directory. Positions are worked out from the header words at 0, 4 and 8, so
// the cases follow the size of the built catalogue. A catalogue that opens is read with catgets
// and closed again; a refused one must give kFailed and the expected errno.
const char kMissing[] = "<missing>";
const nl_catd kFailed = reinterpret_cast<nl_catd>(-1);

std::string product() {
    return qelotest::readFile(qelotest::buildPath("catalogue/EN_US/qelo.cat"));
}

// Reads in this machine's byte order, through memcpy because the address need not be aligned for a
// uint32_t. The caller keeps at + 4 within the string.
uint32_t getWord(const std::string &d, size_t at) {
    uint32_t v;
    memcpy(&v, d.data() + at, 4);
    return v;
}
void putWord(std::string &d, size_t at, uint32_t v) {
    memcpy(&d[at], &v, 4);
}
// An entry takes 12 bytes, so a plane size of 3 and a depth of 2 give 72. Call it while words 4
// and 8 still hold the real dimensions in this machine's order.
size_t tableBytes(const std::string &d) {
    return 12u * getWord(d, 4) * getWord(d, 8);
}
/* Where the entries this machine reads begin (before any header swap). */
size_t readerTable(const std::string &d) {
    // The tables are stored twice after the 12-byte header, little-endian first. With 72 table
    // bytes the entries start at 12 or, on a big-endian machine, at 84.
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 12 + tableBytes(d) : 12;
}
bool sound(const std::string &d) {
    return psCatalogueLayoutSound(reinterpret_cast<const unsigned char *>(d.data()), d.size());
}

class CatalogueFile : public ::testing::Test {
protected:
    void SetUp() override {
        cat = product();
        // A failed assertion here keeps the test body from running, so the bodies can read the
        // header words without a length check.
        ASSERT_GT(cat.size(), 12u) << "product catalogue not built";
    }
    std::string write(const std::string &name, const std::string &bytes) {
        std::string p = dir.file(name);
        qelotest::writeFile(p, bytes);
        return p;
    }
    /* Message 2522 through catgets, or kMissing. */
    static std::string text2522(nl_catd c) { return catgets(c, 1, 2522, kMissing); }

    std::string cat;
    qelotest::TempDir dir{"pscat-"};
};

TEST_F(CatalogueFile, TheBuiltCatalogueOpensInEitherByteOrder) {
    nl_catd c = psCatalogueOpen(write("qelo.cat", cat).c_str());
    ASSERT_NE(c, kFailed) << strerror(errno);
    EXPECT_EQ(text2522(c).rfind("KWU2522E ", 0), 0u) << text2522(c);
    catclose(c);

    // The file of a writer of the other byte order: its header words are
    // swapped, the tables are the same.
    std::string other = cat;
    for (size_t at : {0, 4, 8}) putWord(other, at, __builtin_bswap32(getWord(cat, at)));
    EXPECT_TRUE(sound(other));
    c = psCatalogueOpen(write("swapped.cat", other).c_str());
    ASSERT_NE(c, kFailed) << strerror(errno);
    EXPECT_EQ(text2522(c).rfind("KWU2522E ", 0), 0u) << text2522(c);
    catclose(c);
}

TEST_F(CatalogueFile, DamagedLayoutsAreRefused) {
    struct Case {
        const char *label;
        void (*damage)(std::string &);
    };
    const Case cases[] = {
        {"another magic", [](std::string &d) { d[0] ^= 0x01; }},
        {"plane size 0", [](std::string &d) { putWord(d, 4, 0); }},
        {"plane depth 0", [](std::string &d) { putWord(d, 8, 0); }},
        {"tables larger than the file", [](std::string &d) { putWord(d, 4, 0xffffffffu); }},
        {"dimensions whose product wraps",
         [](std::string &d) {
             // 12 * 2^31 * 2^31 is 3 * 2^64, which wraps to 0 even in 64 bits: an unguarded
             // product would make the tables look empty.
             putWord(d, 4, 0x80000000u);
             putWord(d, 8, 0x80000000u);
         }},
        {"a text offset past the end",
         [](std::string &d) { putWord(d, readerTable(d) + 8, static_cast<uint32_t>(d.size())); }},
        {"a text offset past the end in a swapped header's file",
         [](std::string &d) {
             // The offset is damaged before the header is swapped, because readerTable needs the
             // dimensions in this machine's order.
             putWord(d, readerTable(d) + 8, static_cast<uint32_t>(d.size()));
             for (size_t at : {0, 4, 8}) putWord(d, at, __builtin_bswap32(getWord(d, at)));
         }},
        {"a last text without its NUL", [](std::string &d) { d.back() = 'x'; }},
        {"no texts at all", [](std::string &d) { d.resize(12 + 2 * tableBytes(d)); }},
        {"header only", [](std::string &d) { d.resize(12); }},
        {"empty", [](std::string &d) { d.clear(); }},
    };
    for (const Case &c : cases) {
        std::string d = cat;
        c.damage(d);
        EXPECT_FALSE(sound(d)) << c.label;
        // Cleared so that an EINVAL left by the previous case cannot satisfy the check below.
        errno = 0;
        EXPECT_EQ(psCatalogueOpen(write("damaged.cat", d).c_str()), kFailed) << c.label;
        EXPECT_EQ(errno, EINVAL) << c.label;
    }
}

TEST_F(CatalogueFile, EveryTruncationIsRefused) {
    for (size_t n = 0; n < cat.size(); ++n)
        ASSERT_FALSE(sound(cat.substr(0, n))) << "cut to " << n << " bytes";
    // The uncut bytes must pass, or the loop would also succeed with a check that refuses
    // everything.
    EXPECT_TRUE(sound(cat));
}

TEST_F(CatalogueFile, OnlyARegularFileOfBoundedSizeIsRead) {
    mkdir(dir.file("adir").c_str(), 0700);
    // A plain open of a FIFO for reading waits for a writer, so a blocking open would hang the
    // test here.
    ASSERT_EQ(mkfifo(dir.file("afifo").c_str(), 0600), 0);
    std::string big = write("big.cat", "");
    // Extends the empty file to one byte over the limit without writing its contents.
    ASSERT_EQ(truncate(big.c_str(), PS_CATALOGUE_MAX_SIZE + 1), 0);
    struct Case {
        const char *label;
        std::string path;
        int err;
    };
    const Case cases[] = {
        {"missing", dir.file("absent.cat"), ENOENT},
        {"a directory", dir.file("adir"), EINVAL},
        {"a FIFO without a writer (no wait)", dir.file("afifo"), EINVAL},
        {"larger than the limit", big, EINVAL},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(psCatalogueOpen(c.path.c_str()), kFailed) << c.label;
        EXPECT_EQ(errno, c.err) << c.label;
    }
}

TEST_F(CatalogueFile, AChangeOfTheFileDoesNotReachAnOpenCatalogue) {
    const std::string p = write("qelo.cat", cat);
    nl_catd c = psCatalogueOpen(p.c_str());
    ASSERT_NE(c, kFailed) << strerror(errno);
    const std::string before = text2522(c);
    // The owner rewrites the file in place with a damaged table, then cuts it.
    std::string damaged = cat;
    putWord(damaged, 4, 0);
    qelotest::writeFile(p, damaged);
    ASSERT_EQ(truncate(p.c_str(), 16), 0);
    // A catalogue still mapped from the file would show the damage here, or raise SIGBUS for a
    // page beyond the 16 bytes left.
    EXPECT_EQ(text2522(c), before);
    catclose(c);
}

}  // namespace
