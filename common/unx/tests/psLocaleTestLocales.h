// Test locales built with localedef into a cache directory that LOCPATH
// names, so that tests do not depend on the locales installed on the host.
// The directories are named by the C library's normalised code-set name
// ("de_DE.iso88591"), which setlocale finds for "de_DE.ISO-8859-1" and for
// "de_DE.ISO8859-1" alike.
#ifndef COMMON_UNX_TESTS_PSLOCALETESTLOCALES_H
#define COMMON_UNX_TESTS_PSLOCALETESTLOCALES_H

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/DirectoryTree.h"
#include "tests/support/Program.h"

namespace qelotest {

struct TestLocale {
    const char *dir;      // directory name under LOCPATH
    const char *source;   // localedef -i
    const char *charmap;  // localedef -f
};

inline const TestLocale kTestLocales[] = {
    {"en_US.utf8", "en_US", "UTF-8"},
    {"de_DE.iso88591", "de_DE", "ISO-8859-1"},
    {"en_US.iso88591", "en_US", "ISO-8859-1"},
    {"de_DE.utf8", "de_DE", "UTF-8"},
};

inline bool isDir(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class LocaleSetup { Ready, NoLocaledef, Failed };

// Builds the missing test locales and sets LOCPATH.
inline LocaleSetup useTestLocales() {
    const std::string localedef = findProgram("localedef");
    if (localedef.empty()) return LocaleSetup::NoLocaledef;
    const char *build = getenv("QELO_BUILD_DIR");
    std::string base = build ? std::string(build) + "/test-locales"
                             : "/tmp/qelo-test-locales-" + std::to_string(getuid());
    mkdir(base.c_str(), 0755);
    // One process builds while the others of a parallel run wait for it,
    // instead of every test process running localedef at once.
    int lockFd = open((base + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd >= 0) flock(lockFd, LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) close(fd);
        }
    } unlock{lockFd};
    for (const TestLocale &l : kTestLocales) {
        std::string final = base + "/" + l.dir;
        if (isDir(final)) continue;
        // Built beside the final name and renamed, so that parallel tests never
        // see a half-built locale.
        std::string tmp = base + "/.tmp." + std::to_string(getpid()) + "." + l.dir;
        // Its status says little: warnings about the source end it with 1.
        runProgram({localedef, "-i", l.source, "-f", l.charmap, tmp});
        if (!isDir(tmp)) return LocaleSetup::Failed;
        if (rename(tmp.c_str(), final.c_str()) != 0) removeTree(tmp);
        if (!isDir(final)) return LocaleSetup::Failed;
    }
    setenv("LOCPATH", base.c_str(), 1);
    return LocaleSetup::Ready;
}

}  // namespace qelotest

// Skips the test when localedef is unavailable; fails it when a locale
// cannot be built.
#define QELO_REQUIRE_TEST_LOCALES()                                                                \
    do {                                                                                           \
        qelotest::LocaleSetup setup_ = qelotest::useTestLocales();                                 \
        if (setup_ == qelotest::LocaleSetup::NoLocaledef) GTEST_SKIP() << "localedef unavailable"; \
        ASSERT_EQ(setup_, qelotest::LocaleSetup::Ready) << "test locale build failed";             \
    } while (0)

#endif
