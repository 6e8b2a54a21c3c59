// Fixture pieces of the message-system tests: a temporary catalogue
// directory laid out from the built test catalogues, and nine output
// routines that record what each severity received.
#ifndef COMMON_NLS_TESTS_NLSTESTSUPPORT_H
#define COMMON_NLS_TESTS_NLSTESTSUPPORT_H

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/unx/psLocale.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace nlstest {

/* Parameterised cases print as their label. */
#define NLS_PRINT_AS_LABEL(Type)                           \
    inline void PrintTo(const Type &c, std::ostream *os) { \
        *os << c.label;                                    \
    }

/* Built test catalogue of a language ("EN_US", "DE_DE"). */
inline std::string testCatalogue(const std::string &lang) {
    return qelotest::buildPath("nls-testdata/" + lang + "/nlstest.cat");
}

inline std::string localeDir() {
    return qelotest::buildPath("nls-testdata/locale");
}

inline bool haveLocale(const std::string &name) {
    struct stat st;
    return stat((localeDir() + "/" + name + "/LC_CTYPE").c_str(), &st) == 0;
}

inline void copyFile(const std::string &from, const std::string &to) {
    ASSERT_TRUE(qelotest::fileExists(from)) << "missing " << from;
    qelotest::writeFile(to, qelotest::readFile(from));
}

/* A temporary catalogue directory, removed at the end. */
class CatalogueDir {
public:
    const std::string &path() const { return dir_.path(); }
    /* Puts the test catalogue of srcLang as <dir>/<langDir>/<file>. */
    void add(const std::string &langDir, const std::string &srcLang,
             const std::string &file = "nlstest.cat") {
        mkdir(dir_.file(langDir).c_str(), 0755);
        copyFile(testCatalogue(srcLang), dir_.file(langDir + "/" + file));
    }

private:
    qelotest::TempDir dir_{"nlstest."};
};

/* What the output routines received, in order. */
struct Output {
    int severity;
    std::string text;
};
inline std::vector<Output> &outputs() {
    static std::vector<Output> seen;
    return seen;
}
template <int S>
void record(char *text) {
    outputs().push_back({S, text});
}
inline nlsOutRoutine_t *recordingRoutines() {
    static nlsOutRoutine_t r[NLS_NUM_SEVERITIES] = {record<0>, record<1>, record<2>,
                                                    record<3>, record<4>, record<5>,
                                                    record<6>, record<7>, record<8>};
    return r;
}
inline std::string allOutput() {
    std::string all;
    for (const auto &o : outputs()) all += std::to_string(o.severity) + ":" + o.text;
    return all;
}

/* Locale of the process for the next creation of the object. */
inline void setLanguage(const char *lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LC_CTYPE");
    if (lang)
        setenv("LANG", lang, 1);
    else
        unsetenv("LANG");
    setenv("LOCPATH", localeDir().c_str(), 1);
    setlocale(LC_ALL, "C"); /* as a fresh process starts */
}

/* Creates the object with recording routines and starts the test
 * catalogue of dir as a utility would. */
inline int startMessages(const std::string &dir, int cacheMax = 10, cliType_t type = ctCLUtlAppl,
                         nlsReturnInfo_t *info = nullptr) {
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), type == ctUtlAppl ? 0 : 1);
    return nlinit("nlstest.cat", cacheMax, dir.c_str(), type, 1, 1, 1, info, "nlstest.cat");
}

inline std::string text(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    char *out = nullptr;
    nlvsprintf(out, msgNum, args);
    va_end(args);
    std::string s = out ? out : "<null>";
    free(out);
    return s;
}

/* A temporary catalogue directory; after each test the message system is
 * ended and the process language forgotten. */
class MessageFixture : public ::testing::Test {
protected:
    void TearDown() override {
        nlterm();
        destroyNlsGlobalObject();
        zpmLocale[0] = '\0';
    }
    CatalogueDir dir;
};

/* The English and German test catalogues under a German locale. */
class GermanFixture : public MessageFixture {
protected:
    void SetUp() override {
        dir.add("EN_US", "EN_US");
        dir.add("DE_DE", "DE_DE");
        setLanguage("de_DE.UTF-8");
    }
};

/* The English test catalogue, started as a utility under an English locale. */
class EnglishFixture : public MessageFixture {
protected:
    void SetUp() override {
        dir.add("EN_US", "EN_US");
        setLanguage("en_US.UTF-8");
        ASSERT_EQ(startMessages(dir.path()), 0);
    }
};

/* The German fixture, with a test for the system's report of a message it
 * could not give. */
class SoundFixture : public GermanFixture {
protected:
    static bool isReport(const Output &o, const std::string &tail) {
        const std::string head = "KWS9999E nlsC";
        return o.severity == 6 && o.text.compare(0, head.size(), head) == 0 &&
               o.text.size() > tail.size() &&
               o.text.compare(o.text.size() - tail.size(), tail.size(), tail) == 0;
    }
};

/* Message numbers in the local cache, most recently used first. */
inline std::vector<int> localCacheOrder() {
    std::vector<int> order;
    nlsMsg *head = nlsGlobalObject.localCache;
    if (head == nullptr) return order;
    nlsMsg *m = head;
    do {
        order.push_back(m->msgNum);
        m = m->next;
    } while (m != head);
    return order;
}

}  // namespace nlstest

#endif
