// Dates written with separators, read by where the first separator stands.
#include <ctype.h>
#include <string.h>

#include "agents/common/utConsole.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuDate.h"

namespace {

const size_t kMinLength = 10;

// The decimal number at *p up to sep or the end; false for no digits.
bool takePart(const char *&p, char sep, long *value) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    long v = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        if (v < 100000) v = v * 10 + (*p - '0');
        ++p;
    }
    if (*p == sep) ++p;
    *value = v;
    return true;
}

}  // namespace

int convertDateStringToNfDate(const char *text, nfDate *date) {
    if (date == nullptr) return QELO_RC_DATE_TEXT;
    memset(date, 0, sizeof *date);
    if (text == nullptr) return QELO_RC_DATE_TEXT;
    while (*text == ' ') ++text;
    char word[32];
    size_t len = strcspn(text, " ");
    if (len < kMinLength || len >= sizeof word) {
        // A first word longer than any date is no date either.
        if (len < kMinLength) return QELO_RC_DATE_TEXT;
        len = sizeof word - 1;
    }
    memcpy(word, text, len);
    word[len] = '\0';

    enum { kMonthFirst, kDayFirst, kYearFirst } order;
    char sep;
    const char *early = strpbrk(word, "/-.");
    if (early && early - word >= 1 && early - word <= 2) {
        sep = *early;
        order = sep == '/' ? kMonthFirst : kDayFirst;
    } else if (word[4] == '-' || word[4] == '.') {
        sep = word[4];
        order = kYearFirst;
    } else {
        return QELO_RC_DATE_TEXT;
    }
    long a = 0, b = 0, c = 0;
    const char *p = word;
    if (!takePart(p, sep, &a) || !takePart(p, sep, &b) || !takePart(p, sep, &c))
        return QELO_RC_DATE_TEXT;
    long year = order == kYearFirst ? a : c;
    long month = order == kMonthFirst ? a : b;
    long day = order == kMonthFirst ? b : (order == kDayFirst ? a : c);
    SetTwo(date->year, static_cast<uint16_t>(year));
    date->mon = static_cast<unsigned char>(month);
    date->day = static_cast<unsigned char>(day);
    return 0;
}
