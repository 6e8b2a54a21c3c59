// The built American English catalogue against messages/registry.tsv: every
// registered message is there with its identifier, severity, inserts and
// answer letters; no message is there that the registry does not know; and
// the texts whose shape callers rely on format as they expect.
#include <gtest/gtest.h>
#include <nl_types.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "tests/support/Files.h"

namespace {

// Default text handed to catgets, which returns it when the number has no message. read() compares
// contents against it, so it has to be a text that no catalogue message equals; the 0x7F bytes at
// both ends serve that.
const char kMissing[] = "\x7f no such message \x7f";
// Stands in for a NUL byte inside an ordered body, because catgets returns a C string that a real
// NUL would cut short. bodyTypes turns it back.
const unsigned char kPseudoNul = 0x10;
// Divides the text of a record from the answer letters at its end; see splitRecord.
const unsigned char kAnswerMark = 0x12;

// One line of the registry, its fields in file order. The inserts and answers use "-" for none,
// and the tests bring what they read from the catalogue into that same notation before comparing.
// The place only goes into failure messages.
struct RegistryRow {
    int number;
    std::string ident;
    std::string inserts;  // "s,d" or "-"
    std::string answers;  // "YN" or "-"
    std::string place;
};

// An unset variable counts as empty, so the result is then just the rest and the later open fails
// with that path in its message.
std::string envPath(const char *var, const char *rest) {
    const char *base = getenv(var);
    return std::string(base ? base : "") + rest;
}

// Reads the registry from the source tree named by QELO_SOURCE_DIR, or from the path compiled in
// when that is not set. A row with the wrong number of fields is reported as a failure and
// skipped, so the remaining rows are still checked.
std::vector<RegistryRow> loadRegistry() {
    std::vector<RegistryRow> rows;
    const char *source = getenv("QELO_SOURCE_DIR");
    const std::string path = source ? envPath("QELO_SOURCE_DIR", "/messages/registry.tsv")
                                    : std::string(QELO_MESSAGE_REGISTRY);
    for (const std::string &line : qelotest::splitLines(qelotest::readFile(path))) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = qelotest::splitFields(line, '\t');
        if (f.size() != 5) {
            ADD_FAILURE() << "registry row without five fields: " << line;
            continue;
        }
        // A number field without digits becomes 0 through atoi. The order test reports it, since
        // it wants each number above the previous one and starts from 0.
        rows.push_back({atoi(f[0].c_str()), f[1], f[2], f[3], f[4]});
    }
    return rows;
}

/* One catalogue record as the reader sees it: identifier, body, answers. */
struct Record {
    std::string ident;
    std::string body;
    std::string answers;
    std::string error;  // why it could not be split, empty when it could
};

// Takes a raw record apart: three prefix characters, at least one digit, one severity character, a
// blank, then the body. For "KWU2522E There is" p stops at 7, the identifier is the first 8
// characters and the body starts at 9. The prefix and the severity letter are not judged here; the
// comparison with the registry does that.
Record splitRecord(const std::string &raw) {
    Record r;
    size_t p = 3;
    while (p < raw.size() && isdigit(static_cast<unsigned char>(raw[p]))) ++p;
    if (raw.size() < 6 || p < 4 || p + 1 >= raw.size() || raw[p + 1] != ' ') {
        r.error = "no identifier";
        return r;
    }
    r.ident = raw.substr(0, p + 1);
    std::string rest = raw.substr(p + 2);
    size_t mark = rest.rfind(static_cast<char>(kAnswerMark));
    // The mark counts only when at most 14 characters follow it. One further from the end is left
    // in the body as ordinary text.
    if (mark != std::string::npos && mark + 15 >= rest.size()) {
        r.answers = rest.substr(mark + 1);
        rest.erase(mark);
    }
    r.body = rest;
    return r;
}

/* The insert type that one printf conversion takes, in the registry's
 * notation ("*s" for a conversion with one star value before a text). */
std::string conversionType(const std::string &text, size_t &i) {
    // On entry i is at the percent sign; on return it is just past the conversion, so printfTypes
    // can go on from there. Flags, width, precision and length are stepped over in the order
    // printf defines.
    size_t start = i++;  // at '%'
    while (i < text.size() && strchr("-+ #0'", text[i])) ++i;
    // Each star takes an argument of its own from the caller, so it belongs to the insert type:
    // "%*.*f" gives "**f", while "%8.2f" gives plain "f".
    int stars = 0;
    if (i < text.size() && text[i] == '*') {
        ++stars;
        ++i;
    } else {
        while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i < text.size() && text[i] == '*') {
            ++stars;
            ++i;
        } else {
            while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
    }
    std::string len;
    while (i < text.size() && strchr("hljztLq", text[i])) len += text[i++];
    if (i >= text.size()) return "?incomplete";
    char conv = text[i++];
    std::string type;
    // The types follow what a caller passes, not how it is printed: a char or short is promoted to
    // int, so %c and %hd are both "d", and the longer integer lengths share "lld". Any other
    // conversion comes back as "?" and its own text, for example "?%p", which then shows in the
    // failed comparison.
    if (conv == 's' && len.empty())
        type = "s";
    else if (conv == 's' && len == "l")
        type = "ls";
    else if (strchr("diouxXc", conv) && (len.empty() || len == "h" || len == "hh"))
        type = "d";
    else if (strchr("diouxX", conv) && (len == "l" || len == "ll" || len == "j" || len == "z"))
        type = "lld";
    else if (strchr("fFeEgGaA", conv) && (len.empty() || len == "l"))
        type = "f";
    else
        return "?" + text.substr(start, i - start);
    return std::string(stars, '*') + type;
}

/* The conversions of a printf text, "%%" excluded. */
std::vector<std::string> printfTypes(const std::string &text) {
    std::vector<std::string> types;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == '%') {
            i += 2;
        } else {
            // conversionType moves i itself, so the loop has no step of its own. A lone percent
            // sign at the end of the text also lands here and gives "?incomplete".
            types.push_back(conversionType(text, i));
        }
    }
    return types;
}

/* Insert types in the caller's order, from either body kind. */
std::vector<std::string> bodyTypes(std::string body, std::string &error) {
    // A leading 0x01 marks a plain printf text whose conversions already stand in the caller's
    // order. The other kind carries a count in byte 5, then that many order bytes, then that many
    // descriptors.
    if (!body.empty() && body[0] == '\x01') return printfTypes(body.substr(1));
    if (body.size() < 6 || static_cast<unsigned char>(body[0]) != kPseudoNul) {
        error = "body of an unknown kind";
        return {};
    }
    // Starts at byte 5 because the count and the order bytes can be zero too, and are then stored
    // as 0x10. This must come before the count is read and before the search for the end of each
    // descriptor.
    for (size_t i = 5; i < body.size(); ++i)
        if (static_cast<unsigned char>(body[i]) == kPseudoNul) body[i] = '\0';
    // Read as signed: with a negative count neither loop runs, and the size check below reports
    // the body as cut short.
    int n = static_cast<signed char>(body[5]);
    std::vector<int> order;
    size_t p = 6;
    for (int k = 0; k < n && p < body.size(); ++k) order.push_back(body[p++]);
    std::vector<std::string> descs;
    for (int k = 0; k < n && p + 2 < body.size(); ++k) {
        p += 2;  // star count and value type; the conversion says both
        size_t end = body.find('\0', p);
        if (end == std::string::npos) break;
        std::vector<std::string> one = printfTypes(body.substr(p, end - p));
        // A descriptor must hold exactly one conversion; otherwise a marker takes its slot, so the
        // slot numbers in the order bytes still fit.
        descs.push_back(one.size() == 1 ? one[0] : "?descriptor");
        p = end + 1;
    }
    if (static_cast<int>(descs.size()) != n || static_cast<int>(order.size()) != n) {
        error = "ordered body cut short";
        return {};
    }
    std::vector<std::string> types;
    // The order bytes say which descriptor each of the caller's inserts belongs to. With order 1,0
    // and descriptors "s" and "d" the caller passes "d,s". A slot outside 0 to n-1 yields a marker
    // instead of an access past the list.
    for (int slot : order) types.push_back(slot >= 0 && slot < n ? descs[slot] : "?order");
    return types;
}

// An empty list gives "-", as the registry writes it, so the two can be compared as strings.
std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &t : v) s += (s.empty() ? "" : ",") + t;
    return s.empty() ? "-" : s;
}

// Holds the registry rows and the open catalogue for the tests that compare the two. Both are
// loaded anew for each test. A fatal failure in SetUp skips the test body but not TearDown, so the
// catalogue handle starts as the value catopen returns on failure and is closed only when it
// differs from it.
class CatalogueRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        rows = loadRegistry();
        ASSERT_FALSE(rows.empty()) << "no registry rows read from messages/registry.tsv";
        std::string path = envPath("QELO_BUILD_DIR", "/catalogue/EN_US/qelo.cat");
        cat = catopen(path.c_str(), NL_CAT_LOCALE);
        ASSERT_NE(cat, reinterpret_cast<nl_catd>(-1)) << "cannot open the built catalogue " << path;
    }
    void TearDown() override {
        if (cat != reinterpret_cast<nl_catd>(-1)) catclose(cat);
    }
    // Returns false and leaves raw alone when set 1 has no such number. The text is copied, so it
    // does not depend on the catalogue staying open.
    bool read(int number, std::string &raw) {
        const char *text = catgets(cat, 1, number, kMissing);
        if (text == nullptr || strcmp(text, kMissing) == 0) return false;
        raw = text;
        return true;
    }

    std::vector<RegistryRow> rows;
    nl_catd cat = reinterpret_cast<nl_catd>(-1);
};

TEST_F(CatalogueRegistry, RegistryRowsNameTheirNumberInOrder) {
    int previous = 0;
    for (const RegistryRow &row : rows) {
        // Strictly greater, so a number registered twice is reported as well.
        EXPECT_GT(row.number, previous) << "message " << row.number << ": registry out of order";
        previous = row.number;
        char digits[8];
        // The identifier carries the last four digits, padded with zeros: message 6 needs "0006"
        // and message 12345 would need "2345".
        snprintf(digits, sizeof digits, "%04d", row.number % 10000);
        EXPECT_TRUE(row.ident.size() == 8 && row.ident.compare(3, 4, digits) == 0)
            << "message " << row.number << ": identifier " << row.ident
            << " does not carry the number";
        EXPECT_TRUE(row.ident.compare(0, 3, "KWU") == 0 || row.ident.compare(0, 3, "KWS") == 0)
            << "message " << row.number << ": prefix of " << row.ident;
        EXPECT_NE(strchr("ZTRKIWESL", row.ident.back()), nullptr)
            << "message " << row.number << ": severity letter of " << row.ident;
    }
}

TEST_F(CatalogueRegistry, EveryRegisteredMessageIsCataloguedAsRegistered) {
    for (const RegistryRow &row : rows) {
        std::string raw;
        if (!read(row.number, raw)) {
            ADD_FAILURE() << "message " << row.number << " (" << row.place
                          << ") is not in the catalogue";
            continue;
        }
        Record rec = splitRecord(raw);
        if (!rec.error.empty()) {
            ADD_FAILURE() << "message " << row.number << ": " << rec.error;
            continue;
        }
        // The severity is the last letter of the identifier, so this one comparison covers both.
        EXPECT_EQ(rec.ident, row.ident) << "message " << row.number << ": identifier or severity";
        std::string error;
        std::string types = joined(bodyTypes(rec.body, error));
        EXPECT_EQ(error, "") << "message " << row.number;
        EXPECT_EQ(types, row.inserts)
            << "message " << row.number << ": inserts (" << row.place << ")";
        EXPECT_EQ(rec.answers.empty() ? "-" : rec.answers, row.answers)
            << "message " << row.number << ": answer letters";
    }
}

TEST_F(CatalogueRegistry, EveryCataloguedMessageIsRegistered) {
    std::map<int, bool> known;
    for (const RegistryRow &row : rows) known[row.number] = true;
    // Tries every number in the range, since catgets offers no way to list a catalogue. Message 0
    // is not tried.
    for (int number = 1; number <= 65535; ++number) {
        std::string raw;
        if (read(number, raw) && !known.count(number))
            ADD_FAILURE() << "message " << number
                          << " is in the catalogue but not in the registry: " << raw;
    }
}

/* Texts whose shape a caller relies on, formatted by the message system. */
class CatalogueTexts : public ::testing::Test {
protected:
    // The global object is made before nlinit, and TearDown undoes the two in reverse order.
    void SetUp() override {
        newNlsGlobalObject(nullptr, 1);
        nlsReturnInfo_t info;
        std::string dir = envPath("QELO_BUILD_DIR", "/catalogue");
        ASSERT_EQ(0, nlinit("qelo.cat", 10, dir.c_str(), ctCLUtlAppl, 1, 1, 1, &info, "qelo.cat"));
    }
    void TearDown() override {
        nlterm();
        destroyNlsGlobalObject();
    }
    // Formats one message with its inserts in the caller's order. nlsprintf hands its text back
    // through the pointer, and it is freed here. A null result becomes "<no text>", so it shows up
    // as a failed comparison instead of a string built from a null pointer.
    template <typename... A>
    static std::string text(int number, A... inserts) {
        char *out = nullptr;
        nlsprintf(out, number, inserts...);
        std::string s = out ? out : "<no text>";
        free(out);
        return s;
    }
};

TEST_F(CatalogueTexts, FixedWordsAndLines) {
    struct Case {
        int number;
        std::string expected;
    } cases[] = {
        {2522, "KWU2522E There is not enough system memory to complete command."},
        {507, "Yes"},
        {508, "No"},
        {2528, "None"},
        {533, "No Limit"},
        {131, "\n"},
        {373, "Enter"},
    };
    for (const Case &c : cases) EXPECT_EQ(text(c.number), c.expected) << "message " << c.number;
    // Message 2 adds a line feed to its insert and message 1 does not.
    EXPECT_EQ(text(2, "a line"), "a line\n");
    EXPECT_EQ(text(1, "part"), "part");
}

TEST_F(CatalogueTexts, NumberShapes) {
    // Message 6 gives the four digits of a server-log identifier.
    EXPECT_EQ(text(6, 599), "0599");
    // A number that already has four digits gets no padding, so this and the line above together
    // fix a width of four with leading zeros.
    EXPECT_EQ(text(6, 2522), "2522");
    // Message 7: two decimals, right-aligned in eight characters.
    EXPECT_EQ(text(7, 9.765625), "    9.77");
    // "9998.00" has seven characters and gets one blank, "9.77" has four and gets four.
    EXPECT_EQ(text(7, 9998.0), " 9998.00");
    EXPECT_EQ(text(7, 0.0), "    0.00");
    EXPECT_EQ(text(8, 1234.5), "1234.50");
    EXPECT_EQ(text(9, 2.0), "2.000");
    // Message 486 wipes a prompt of the given length.
    EXPECT_EQ(text(486, 5, "  "), "\r     \r");
}

TEST_F(CatalogueTexts, PromptsAndAnswers) {
    char answers[32];
    ASSERT_EQ(0, nlresponse(371, answers));
    EXPECT_STREQ(answers, "YN");
    ASSERT_EQ(0, nlresponse(485, answers));
    EXPECT_STREQ(answers, "");
    // Prompts leave the cursor behind them: no line feed.
    for (int number : {250, 251, 252, 371, 485, 2598}) {
        std::string t = text(number);
        EXPECT_TRUE(!t.empty() && t.back() != '\n') << "message " << number << ": " << t;
    }
    EXPECT_EQ(text(2543, "01/01/1990").find("[01/01/1990]") != std::string::npos, true);
}

// rfind with position 0 can match only at the very beginning, so a result of 0 means the line
// starts with that text. The blank after the time is part of the check.
TEST_F(CatalogueTexts, PrunedLogLinesBeginWithTheirDate) {
    // Pruning reads the first ten characters of a log line as its date.
    EXPECT_EQ(text(125, "12/21/2026", "10:00:00", 30).rfind("12/21/2026 10:00:00 ", 0), 0u);
    EXPECT_EQ(text(126, "12/21/2026", "10:00:00").rfind("12/21/2026 10:00:00 ", 0), 0u);
    EXPECT_EQ(text(127, "12/21/2026", "10:00:00", 3, 9).rfind("12/21/2026 10:00:00 ", 0), 0u);
}

TEST_F(CatalogueTexts, PickListRowsLineUp) {
    // An entry row and a filler row have the same ten-character prefix,
    // and the column header puts its titles over the entry text.
    std::string row = text(2594, 'x', 12, "ENTRY");
    // The prefix is " x   12 | ", ten characters with the bar at position 8. The filler row in the
    // next check has eight blanks before its bar.
    EXPECT_EQ(row, " x   12 | ENTRY\n");
    EXPECT_EQ(row.find("| "), std::string("        | ").find("| "));
    std::string entry = text(2590, "12/21/2026", "10:00:00", "    9.77KB", "/fs//piece");
    std::string header = text(2592);
    // The header is printed without a prefix of its own, so its titles stand ten columns further
    // right than the same fields within the entry text.
    EXPECT_EQ(header.find("Name"), 10 + entry.find("/fs//piece"));
    EXPECT_EQ(header.find("Date"), 10 + entry.find("12/21/2026"));
}

TEST_F(CatalogueTexts, ActivityLogTextsCarryTheirIdentifier) {
    // The server's activity log takes the severity from the identifier.
    EXPECT_EQ(text(2535, "/fs", "/", "/p", "10").rfind("KWU2535I ", 0), 0u);
    EXPECT_EQ(text(2604, "/fs", "/", "/p").rfind("KWU2604W ", 0), 0u);
    std::string stats = text(2527, "/fs", "/", "/p", "4096", "00:00:01", "4.00");
    // File space, directory and name are joined without separators: "/fs", "/" and "/p" give
    // "/fs//p".
    EXPECT_NE(stats.find("/fs//p"), std::string::npos) << stats;
    EXPECT_EQ(stats.find('\n'), std::string::npos) << "one line: " << stats;
}

}  // namespace
