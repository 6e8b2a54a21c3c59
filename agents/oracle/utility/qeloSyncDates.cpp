// The date prompts of qelosync and their defaults.
#include "agents/oracle/utility/qeloSyncDates.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "agents/common/utConsole.h"
#include "common/cu/cuFormats.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

const int kAnswerSize = 31;  // answers of at most 30 characters

// Where the year and the day stand among the format's three fields.
struct FieldPositions {
    int year = 0;
    int day = 0;
};

// Only the year and the day are located; writeDate puts the month in the field that is left. For
// "%m/%d/%Y" field 0 matches nothing, field 1 sets day = 1 and field 2 sets year = 2. A format
// with fewer conversions leaves the remaining positions at 0.
FieldPositions fieldPositions(const char *format) {
    FieldPositions pos;
    const char *p = format;
    for (int field = 0; field < 3; ++field) {
        p = strchr(p, '%');
        // A '%' at the very end stops the walk here, because p += 2 would step past the
        // terminator.
        if (p == nullptr || p[1] == '\0') break;
        if (p[1] == 'Y' || p[1] == 'y') pos.year = field;
        if (p[1] == 'd') pos.day = field;
        p += 2;
    }
    return pos;
}

// Year, month and day in the format's order of fields, QELO_DEFAULT_DATE_SIZE
// bytes at most.
void writeDate(char *out, char sep, const FieldPositions &pos, const char *y, const char *m,
               const char *d) {
    const char *parts[3];
    if (pos.year == 0) {
        parts[0] = y;
        parts[1] = pos.day == 1 ? d : m;
        parts[2] = pos.day == 1 ? m : d;
    } else if (pos.year == 1) {
        parts[0] = pos.day != 0 ? m : d;
        parts[1] = y;
        parts[2] = pos.day != 0 ? d : m;
    } else {
        // With the year last only the day's place is open: "%d.%m.%Y" has day = 0 and gives
        // 01.01.1990 as day, month, year.
        parts[0] = pos.day != 0 ? m : d;
        parts[1] = pos.day != 0 ? d : m;
        parts[2] = y;
    }
    snprintf(out, QELO_DEFAULT_DATE_SIZE, "%s%c%s%c%s", parts[0], sep, parts[1], sep, parts[2]);
}

// Whether a date text ends with its third number, blanks aside: the parse
// reads the three numbers and would take whatever follows them. "+N" is
// checked whole by the parse itself.
bool endsWithTheDate(const char *text) {
    if (text[0] == '+') return true;
    const char *p = text;
    for (int field = 0; field < 3; ++field) {
        if (field > 0 && *p++ != date_sep) return false;
        while (isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    return *p == '\0';
}

// One date: the prompt with its default, then answers until one parses
// whole; an empty answer takes the default.
void askDate(int promptMsg, const char *defaultText, nfDate *date) {
    char answer[kAnswerSize];
    nlprintf(promptMsg, defaultText);
    ReadAnswer(answer, sizeof answer);
    nlprintf(MSG_BLANK_LINE);
    while (answer[0] != '\0') {
        if (endsWithTheDate(answer) && dateParse(answer, date) == DATE_PARSE_OK) return;
        nlprintf(MSG_BAD_DATE);
        nlprintf(MSG_BLANK_LINE);
        nlprintf(promptMsg, defaultText);
        ReadAnswer(answer, sizeof answer);
        nlprintf(MSG_BLANK_LINE);
    }
    dateParse(defaultText, date);
}

}  // namespace

void utGetDefaultDates(char *fromText, char *toText) {
    // The separator is the character after the first two-character conversion: '.' in "%d.%m.%Y".
    // A format of two characters or fewer gives '/'.
    const char sep = strlen(date_fmt_str) > 2 ? date_fmt_str[2] : '/';
    const FieldPositions pos = fieldPositions(date_fmt_str);
    writeDate(fromText, sep, pos, "1990", "01", "01");

    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char y[5], m[3], d[3];
    // tm_year counts from 1900, so 124 becomes "2024", and tm_mon counts from 0. The remainders
    // bound each number to the digits its buffer holds.
    snprintf(y, sizeof y, "%04u", static_cast<unsigned>(tm.tm_year + 1900) % 10000u);
    snprintf(m, sizeof m, "%02u", static_cast<unsigned>(tm.tm_mon + 1) % 100u);
    snprintf(d, sizeof d, "%02u", static_cast<unsigned>(tm.tm_mday) % 100u);
    writeDate(toText, sep, pos, y, m, d);
}

void utGetDates(nfDate *fromDate, nfDate *toDate) {
    char fromText[QELO_DEFAULT_DATE_SIZE], toText[QELO_DEFAULT_DATE_SIZE];
    utGetDefaultDates(fromText, toText);
    for (;;) {
        nlprintf(MSG_BLANK_LINE);
        askDate(MSG_PROMPT_FROM_DATE, fromText, fromDate);
        askDate(MSG_PROMPT_TO_DATE, toText, toDate);
        if (dateCmp(toDate, fromDate) >= 0) return;
        nlprintf(MSG_BLANK_LINE);
        nlprintf(MSG_DATES_REVERSED);
    }
}
