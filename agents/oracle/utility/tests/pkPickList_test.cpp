// The pick list driven by answers on standard input (output to a file, so
// the window is 23 by 1024 and a page holds 12 items with the owner line):
// one table of answers with the marks, the top item and the result they
// give; the column ruler and the cut of screen texts.
#include "agents/oracle/utility/pkPickList.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agents/common/tests/console_catalogue_fixture.h"
#include "tests/support/StdioRedirect.h"

namespace {

// lastTop() looks for this text to find where a page starts, so it must match the title the pick
// list prints.
const char kTitle[] = "Backup objects on the Vaultrix server - mark the objects to delete";

// The item number of an entry row (" x   12 | ..."), else 0.
int entryNumber(const std::string &line) {
    // Column 1 holds the mark, columns 2 to 6 the number and columns 7 to 9 the separator. The
    // length test comes first because compare() throws when its start lies beyond the end of the
    // line.
    if (line.size() < 10 || line[0] != ' ' || (line[1] != ' ' && line[1] != 'x') ||
        line.compare(7, 3, " | ") != 0)
        return 0;
    // For the row in the example above, the five columns are three blanks and 12, which gives 12.
    // A filler row has only blanks there and gives 0, the same as a line that is no entry.
    return atoi(line.substr(2, 5).c_str());
}

class PickList : public ConsoleText {
protected:
    static void fill(utRvkList_t *list, int n) {
        for (int i = 1; i <= n; ++i) {
            utRvkObj_s item;
            memset(&item, 0, sizeof item);
            snprintf(item.name, sizeof item.name, "/fs//item%02d", i);
            snprintf(item.node, sizeof item.node, "NODE");
            snprintf(item.owner, sizeof item.owner, "dba");
            item.insDate = {2009, 2, 1, 12, 0, 0};
            item.sizeLo = 1024;
            // Odd items go in already marked. Were the marks not cleared, toggling item 7 would
            // unmark it, and the first case below would fail.
            item.picked = i % 2;  // every run starts with the marks cleared
            ASSERT_EQ(0, list->addTail(item));
        }
    }

    // Collects the list positions of the marked items, counted from 1 as the screen numbers them,
    // so the result compares directly with the numbers typed as answers.
    static std::set<int> marks(utRvkList_t *list) {
        std::set<int> m;
        int i = 1;
        for (const utRvkObj_s *e = list->getFirst(); e; e = list->getNext(e), ++i)
            if (e->picked) m.insert(i);
        return m;
    }

    // The item number of the last page's first row, and that page's ruler.
    static int lastTop(const std::string &out, std::string *ruler) {
        // The output holds every page drawn during the run, so the search goes backwards for the
        // last title. Without a title the result is 0 and the ruler stays as it was.
        const size_t at = out.rfind(kTitle);
        if (at == std::string::npos) return 0;
        std::istringstream in(out.substr(at));
        std::string line;
        int top = 0;
        while (std::getline(in, line)) {
            if (top == 0) top = entryNumber(line);
            // The ruler is told from other rows by its eight leading blanks, a digit and the
            // absence of a bar, which rules out filler rows. Dropping the eight blanks puts the
            // first visible column at index 0.
            if (line.rfind("        ", 0) == 0 && line.find('|') == std::string::npos &&
                line.find_first_of("0123456789") != std::string::npos)
                *ruler = line.substr(8);
        }
        return top;
    }
};

// Both ends are included; from greater than to gives an empty set.
std::set<int> range(int from, int to) {
    std::set<int> s;
    for (int i = from; i <= to; ++i) s.insert(i);
    return s;
}

TEST_F(PickList, AnswersGiveTheirMarksTopAndResult) {
    const struct Case {
        const char *label;
        std::vector<std::string> answers;  // "O" follows unless the case ends otherwise
        // Marks are clipped to the 30 items: 28:4000000000+ marks 28 to 30, and 0:2+ marks 1 and
        // 2. A reversed range such as 5:3+ marks nothing, and neither does a number beyond the
        // list.
        std::set<int> marked;
        // With 12 items to a page, D goes from 1 to 13 to 25 and then stays, as 37 is past item
        // 30. B shows 19 to 30; U goes from there to 7 and then stops at 1. G 30 puts the last
        // item on top, while G 40 changes nothing.
        int top;
        short rc;
        // The start of the ruler shows the horizontal offset. A plain R moves 20 columns, and L
        // from column 15 stops at 0. At the limit, 1054, the label 1060 follows after six dashes.
        const char *rulerStart;  // null: not looked at
    } cases[] = {
        {"toggle", {"7"}, {7}, 1, PK_RC_OK, "0---------10"},
        {"toggle twice", {"7", "7"}, {}, 1, PK_RC_OK, nullptr},
        {"mark and unmark one", {"7+", "8+", "7-"}, {8}, 1, PK_RC_OK, nullptr},
        {"range marked", {"3:9+"}, range(3, 9), 1, PK_RC_OK, nullptr},
        {"range unmarked", {"3:9+", "3:9-"}, {}, 1, PK_RC_OK, nullptr},
        {"toggles then a range", {"2, 5, 12:14+"}, {2, 5, 12, 13, 14}, 1, PK_RC_OK, nullptr},
        {"reversed range", {"5:3+"}, {}, 1, PK_RC_OK, nullptr},
        {"two single marks", {"5+ 8+"}, {5, 8}, 1, PK_RC_OK, nullptr},
        {"range from 0", {"0:2+"}, {1, 2}, 1, PK_RC_OK, nullptr},
        {"range over billions stops at the list's end",
         {"28:4000000000+"},
         range(28, 30),
         1,
         PK_RC_OK,
         nullptr},
        {"number beyond the list", {"31", "99999999999999999999"}, {}, 1, PK_RC_OK, nullptr},
        {"no digits", {"abc", ""}, {}, 1, PK_RC_OK, nullptr},
        {"all, then none but one", {"+", "-", "4"}, {4}, 1, PK_RC_OK, nullptr},
        {"all", {"+"}, range(1, 30), 1, PK_RC_OK, nullptr},
        {"down", {"D"}, {}, 13, PK_RC_OK, nullptr},
        {"down twice", {"D", "d"}, {}, 25, PK_RC_OK, nullptr},
        {"down at the end stays", {"D", "D", "D"}, {}, 25, PK_RC_OK, nullptr},
        {"bottom", {"B"}, {}, 19, PK_RC_OK, nullptr},
        {"bottom, up", {"B", "U"}, {}, 7, PK_RC_OK, nullptr},
        {"bottom, up twice", {"B", "U", "U"}, {}, 1, PK_RC_OK, nullptr},
        {"top", {"D", "T"}, {}, 1, PK_RC_OK, nullptr},
        {"go beyond the list", {"G 40"}, {}, 1, PK_RC_OK, nullptr},
        {"go to the last", {"G 30"}, {}, 30, PK_RC_OK, nullptr},
        {"go without blank", {"g12"}, {}, 12, PK_RC_OK, nullptr},
        {"right three times stops at 1054",
         {"R 1040", "R", "R", "R"},
         {},
         1,
         PK_RC_OK,
         "------1060"},
        {"left without a number goes back 20", {"R 15", "L"}, {}, 1, PK_RC_OK, "0---------10"},
        {"right by the default", {"R"}, {}, 1, PK_RC_OK, "20--------30"},
        {"cancel", {"3+", "C"}, {3}, 1, PK_RC_QUIT, nullptr},
        {"quit", {"q"}, {}, 1, PK_RC_QUIT, nullptr},
        {"end of input quits", {"3+"}, {3}, 1, PK_RC_QUIT, nullptr},
    };
    for (const Case &c : cases) {
        utRvkList_t list;
        fill(&list, 30);
        std::string input;
        for (const auto &a : c.answers) input += a + "\n";
        const std::string &last = c.answers.back();
        // The case that runs out of input is recognised by its label, so renaming it there means
        // renaming it here; otherwise an O is added and the case no longer tests the end of input.
        const bool ends =
            last == "C" || last == "q" || std::string(c.label) == "end of input quits";
        // Without this O the input would run out after the last answer, and the run would end as
        // PK_RC_QUIT.
        if (!ends) input += "O\n";
        short rc = -1;
        const std::string out = qelotest::withInput(input, [&] { rc = pkPickHandler(&list); });
        EXPECT_EQ(c.rc, rc) << c.label;
        // Marks are checked after a cancel too: leaving the list does not clear them, as the cases
        // expecting item 3 show.
        EXPECT_EQ(c.marked, marks(&list)) << c.label;
        std::string ruler;
        EXPECT_EQ(c.top, lastTop(out, &ruler)) << c.label;
        if (c.rulerStart) {
            // rfind with position 0 can match only at the start, so 0 means that the ruler begins
            // with the expected text.
            EXPECT_EQ(0u, ruler.rfind(c.rulerStart, 0)) << c.label << ": " << ruler;
        }
    }
}

TEST_F(PickList, PageRowsAndAnEmptyList) {
    utRvkList_t list;
    fill(&list, 3);
    const std::string out = qelotest::withInput("Q\n", [&] { pkPickHandler(&list); });
    // 23 usable rows less the prompt's, the owner line and the fixed lines.
    EXPECT_EQ(12u, [&] {
        size_t rows = 0;
        std::istringstream in(out);
        std::string line;
        // Three items leave nine filler rows, which entryNumber() reports as 0; they are therefore
        // matched by their exact text.
        while (std::getline(in, line))
            if (entryNumber(line) > 0 || line == "        | ") ++rows;
        return rows;
    }());
    utRvkList_t empty;
    short rc = -1;
    // An empty list prints nothing and counts as quitting, even though the input holds an O.
    EXPECT_EQ("", qelotest::withInput("O\n", [&] { rc = pkPickHandler(&empty); }));
    EXPECT_EQ(PK_RC_QUIT, rc);
}

TEST(PickListText, RulerAndScreenCuts) {
    // From column 95 the label 100 stands at index 5 and 110 at index 15, each starting on its own
    // column.
    EXPECT_EQ("-----100-------110----",
              FitStringToScreenSize(pkColumnRuler(95, 30).c_str(), 0, 22));
    // The label 20 starts in the last of the 21 columns asked for and runs one past it, so 22
    // characters come back.
    EXPECT_EQ("0---------10--------20", pkColumnRuler(0, 21));  // cut by the caller
    EXPECT_EQ("", FitStringToScreenSize(nullptr, 0, 10));
    // A text that ends before the offset gives one blank, unlike a null pointer, which gives an
    // empty string.
    EXPECT_EQ(" ", FitStringToScreenSize("abc", 3, 10));
    EXPECT_EQ(" ", FitStringToScreenSize("abc", 1054, 10));
    EXPECT_EQ("bc", FitStringToScreenSize("abcd", 1, 2));
    EXPECT_EQ("abcd", FitStringToScreenSize("abcd", 0, 100));
}

}  // namespace
