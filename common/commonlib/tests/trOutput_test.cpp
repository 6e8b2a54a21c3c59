// The line writers with a narrow and with a wide format: both forms write
// the same trace text and report the same length.
#include <functional>
#include <string>
#include <vector>

#include "common/commonlib/tests/trTestSupport.h"
#include "tests/support/Files.h"

namespace {

class TraceForms : public TraceFixture {
protected:
    // The trace file's text after one write, from the source prefix on,
    // and what the write returned.
    std::string traced(const std::string &name, const std::function<int()> &write, int *rc) {
        std::string f = path(name);
        EXPECT_EQ(trEnable("-TIMESTAMP", 1), 0);
        EXPECT_EQ(trBegin(f.c_str(), 0), 0);
        *rc = write();
        trClose(1);
        std::string text = qelotest::readFile(f);
        size_t start = text.find("a.cpp");
        if (start == std::string::npos) start = text.find("<<");
        return start == std::string::npos ? "<nothing traced>" : text.substr(start);
    }
};

TEST_F(TraceForms, NarrowAndWideFormatsWriteTheSameText) {
    const std::string big(6000, 'x');
    const std::wstring wideBig(6000, L'x');
    struct Case {
        const char *label;
        std::function<int()> narrow, wide;
    };
    const std::vector<Case> cases = {
        {"line with prefix", [] { return trPrintf("a.cpp", 7, "n=%d %s\n", 5, "five"); },
         [] { return trPrintf("a.cpp", 7, L"n=%d %s\n", 5, "five"); }},
        {"line cut to its buffer", [&] { return trPrintf("a.cpp", 1, "%s", big.c_str()); },
         [&] { return trPrintf("a.cpp", 1, L"%ls", wideBig.c_str()); }},
        {"text without prefix",
         [] {
             trPrint("<<%s %d>>\n", "plain", 3);
             return 0;
         },
         [] {
             trPrint(L"<<%s %d>>\n", "plain", 3);
             return 0;
         }},
        {"diagnostic", [] { return trLogDiagMsg("a.cpp", 9, 1, "lock %d failed\n", 4); },
         [] { return trLogDiagMsg("a.cpp", 9, 1, L"lock %d failed\n", 4); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        int narrowRc = 0, wideRc = 0;
        std::string narrow = traced(std::string("n") + std::to_string(n), c.narrow, &narrowRc);
        std::string wide = traced(std::string("w") + std::to_string(n++), c.wide, &wideRc);
        EXPECT_NE(narrow, "<nothing traced>") << c.label;
        EXPECT_EQ(narrow, wide) << c.label;
        EXPECT_EQ(narrowRc, wideRc) << c.label;
    }
}

}  // namespace
