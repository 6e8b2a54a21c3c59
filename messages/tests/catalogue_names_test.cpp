// The names that the catalogue's texts give an administrator are the real
// ones: every keyword-looking word is an option keyword of the options file
// (or another name the product reads), every command-line option and
// command is one the utilities' parser knows, written in its table's form.
// A text that names a keyword which does not exist sends the administrator
// to write an option that stops every channel.
#include <gtest/gtest.h>
#include <nl_types.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "agents/oracle/common/qeloOptions.h"
#include "agents/oracle/utility/qeloCmdLine.h"
#include "tests/support/BuildTree.h"

namespace {

const char kMissing[] = "\x7f no such message \x7f";

struct Text {
    int number;
    std::string text;
};

/* Every text of the built American English catalogue. */
std::vector<Text> catalogueTexts() {
    std::vector<Text> texts;
    const std::string path = qelotest::buildPath("catalogue/EN_US/qelo.cat");
    nl_catd cat = catopen(path.c_str(), NL_CAT_LOCALE);
    if (cat == reinterpret_cast<nl_catd>(-1)) {
        ADD_FAILURE() << "cannot open the built catalogue " << path;
        return texts;
    }
    for (int number = 1; number <= 65535; ++number) {
        const char *text = catgets(cat, 1, number, kMissing);
        if (text != nullptr && strcmp(text, kMissing) != 0) texts.push_back({number, text});
    }
    catclose(cat);
    return texts;
}

/* The matches of one group of an extended expression in text. */
std::vector<std::string> matches(const std::string &text, const char *pattern, int group) {
    std::vector<std::string> found;
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED) != 0) {
        ADD_FAILURE() << "bad pattern " << pattern;
        return found;
    }
    regmatch_t m[4];
    for (const char *p = text.c_str();
         *p && regexec(&re, p, 4, m, p == text.c_str() ? 0 : REG_NOTBOL) == 0;
         p += m[0].rm_eo > 0 ? m[0].rm_eo : 1) {
        found.emplace_back(p + m[group].rm_so,
                           static_cast<size_t>(m[group].rm_eo - m[group].rm_so));
    }
    regfree(&re);
    return found;
}

/* Names outside the options file that a text may give, with what reads them. */
const std::set<std::string> &otherRealNames() {
    static const std::set<std::string> names = {
        "ORACLE_HOME",   // the SQL tool is looked for in its bin directory
        "QELO_OPTFILE",  // the environment variable naming the options file
        "EN_US",         // the American English catalogue's language directory
    };
    return names;
}

std::set<std::string> tableKeywords(const qeloKeyword_t *table, int rows) {
    std::set<std::string> words;
    for (int i = 0; i < rows; ++i) words.insert(table[i].keyword);
    return words;
}

class CatalogueNames : public ::testing::Test {
protected:
    void SetUp() override {
        texts = catalogueTexts();
        ASSERT_FALSE(texts.empty());
    }
    std::vector<Text> texts;
};

TEST_F(CatalogueNames, KeywordsAreOptionKeywordsOrOtherRealNames) {
    const std::set<std::string> keywords(optLookup, optLookup + QELO_NUM_OPTIONS);
    ASSERT_EQ(keywords.size(), 21u);
    for (const Text &t : texts) {
        for (const std::string &word :
             matches(t.text, "(^|[^-A-Za-z0-9_])([A-Z][A-Z0-9]*_[A-Za-z0-9_]*[A-Za-z0-9])", 2)) {
            EXPECT_TRUE(keywords.count(word) || otherRealNames().count(word))
                << "message " << t.number << " names " << word
                << ", which is no option keyword: " << t.text;
        }
    }
}

TEST_F(CatalogueNames, OptionsAreTheParsersInItsWrittenForm) {
    std::set<std::string> options = tableKeywords(qeloOptionsTable, QELO_NUM_CLOPTIONS);
    options.insert("-NAME");  // the form of every option, -NAME=value
    for (const Text &t : texts) {
        for (const std::string &word : matches(t.text, "(^|[^A-Za-z0-9_])(-[A-Z][A-Za-z_]*)", 2))
            EXPECT_TRUE(options.count(word))
                << "message " << t.number << " names the option " << word << ": " << t.text;
    }
}

TEST_F(CatalogueNames, CommandsAreTheParsersInItsWrittenForm) {
    const std::set<std::string> commands = tableKeywords(qeloCommandTable, QELO_NUM_COMMANDS);
    for (const Text &t : texts) {
        // A command in the written form (capitals: the shortest form), and
        // the first word of a help listing's line.
        std::vector<std::string> written =
            matches(t.text, "(^|[^-A-Za-z0-9_])([A-Z]{2,}[a-z]+)", 2);
        for (const std::string &word : matches(t.text, "(\n)  ([A-Za-z]+)  ", 2))
            written.push_back(word);
        for (const std::string &word : written)
            EXPECT_TRUE(commands.count(word))
                << "message " << t.number << " writes the command " << word << ": " << t.text;
        // A command named after a program or to be entered, in capitals.
        for (std::string word :
             matches(t.text, "(qeloconf|qelosync|Enter) ([A-Z]+)([^A-Za-z]|$)", 2)) {
            if (word == "COMMAND") continue;  // the usage line's place of the command
            qeloCommandsInfo_t info = {};
            short row = -1;
            EXPECT_EQ(validateCommand(&word[0], &info, &row), QELO_PARSE_OK)
                << "message " << t.number << " names the command " << word << ": " << t.text;
        }
    }
}

}  // namespace
