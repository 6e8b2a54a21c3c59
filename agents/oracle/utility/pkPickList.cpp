// The pick list's answers: the commands and the numbers and ranges.
#include "agents/oracle/utility/pkPickList.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"
#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

const int kAnswerSize = 255;  // answers of at most 254 characters
const unsigned long kDefaultScroll = 20;
// '+' and '-' end a number here because they say what to do with it. They are left out of the
// argument delimiters, so "G-5" holds no number for G while "G5", "G 5" and "G:5" do.
const char kNumberDelims[] = " +-:,\t\n";
const char kArgumentDelims[] = " :,\t\n";

// pkHighlightEntry takes these values as its mode. markRange knows only set and clear: whatever is
// not kSet clears.
enum Mode { kClear = 0, kSet = 1, kToggle = 2 };

// The number after a command letter; false when there is none.
bool argument(const char *answer, unsigned long *value) {
    // Skips the command letter, so the answer must not be empty; the callers have already matched
    // its first character.
    const char *p = answer + 1;
    p += strspn(p, kArgumentDelims);
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    *value = strtoul(p, nullptr, 10);
    return true;
}

// Marks the items from start to end (at most count) with mode.
void markRange(utRvkList_t *list, unsigned long start, unsigned long end, int count, int mode) {
    // A reversed range such as 9:3+ changes nothing. With 25 items, 20:40+ is cut to 20 to 25, and
    // 30:40+ finds no first element and marks nothing. A start of 0 becomes 1, so 0:3+ marks 1 to
    // 3, while 0+ still ends at 0 and marks nothing.
    if (start > end || count <= 0) return;
    if (end > static_cast<unsigned long>(count)) end = static_cast<unsigned long>(count);
    if (start == 0) start = 1;
    utRvkObj_s *e = gotoListElement(list, start);
    for (unsigned long i = start; e && i <= end; ++i, e = list->getNext(e))
        e->picked = mode == kSet ? 1 : 0;
}

void setAll(utRvkList_t *list, int picked) {
    for (utRvkObj_s *e = list->getFirst(); e; e = list->getNext(e)) e->picked = picked;
}

}  // namespace

int pkInitEntries(utRvkList_t *list) {
    setAll(list, 0);
    return list->getCount();
}

utRvkObj_s *gotoListElement(utRvkList_t *list, unsigned long number) {
    utRvkObj_s *e = list->getFirst();
    // The list is walked from its head, so the cost grows with number; the null test ends the walk
    // at the tail.
    for (unsigned long i = 1; e && i < number; ++i) e = list->getNext(e);
    return e;
}

void pkHighlightEntry(utRvkList_t *list, unsigned long number, int count, int mode) {
    // A negative count is refused before the cast, which would turn it into a huge limit.
    if (count < 0 || number > static_cast<unsigned long>(count)) return;
    utRvkObj_s *e = gotoListElement(list, number);
    if (e == nullptr) return;
    if (mode == kToggle)
        e->picked = e->picked ? 0 : 1;
    else
        e->picked = mode == kSet ? 1 : 0;
}

void ProcessAnswer(utRvkList_t *list, const char *answer, int count) {
    unsigned long start = 0;
    bool pendingStart = false;
    const char *p = answer;
    for (;;) {
        p += strspn(p, kNumberDelims);
        if (*p == '\0') break;
        const size_t len = strcspn(p, kNumberDelims);
        // A token without leading digits reads as 0; one beyond the
        // largest number reads as the largest, which no list reaches.
        const unsigned long number =
            isdigit(static_cast<unsigned char>(*p)) ? strtoul(p, nullptr, 10) : 0;
        // The character right after the token decides its meaning. In "3:9+", 3 is followed by ':'
        // and kept as the start, then 9 is followed by '+' and the range 3 to 9 is marked. The
        // separator itself is skipped at the top of the next round.
        const char sep = p[len];
        p += len;
        if (sep == ':') {
            start = number;
            pendingStart = true;
        } else if (sep == '+' || sep == '-') {
            markRange(list, pendingStart ? start : number, number, count,
                      sep == '+' ? kSet : kClear);
            start = 0;
            pendingStart = false;
        } else if (number >= 1) {
            // Numbers of 0, including tokens that are no number, are kept out because
            // pkHighlightEntry would take 0 as the first item.
            pkHighlightEntry(list, number, count, kToggle);
        }
    }
}

short pkPickHandler(utRvkList_t *list) {
    static const char fn[] = "pkPickHandler()";
    const int n = pkInitEntries(list);
    if (n == 0) return PK_RC_QUIT;
    int top = 1, offset = 0;
    unsigned rows = 0, columns = 0;
    psGetScreenSize(&rows, &columns);
    while (columns >= PK_MIN_COLUMNS && rows >= PK_MIN_ROWS) {
        const int page = DisplayList(list, top, rows - 1, columns, offset, n);
        char answer[kAnswerSize];
        if (!ReadAnswerLine(answer, sizeof answer)) {
            // Nobody is left to answer: leave the list, deleting nothing.
            nlprintf(MSG_BLANK_LINE);
            QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - end of input\n", fn);
            return PK_RC_QUIT;
        }
        unsigned long value = 0;
        switch (toupper(static_cast<unsigned char>(answer[0]))) {
            case '+': setAll(list, 1); break;
            case '-': setAll(list, 0); break;
            case 'T': top = 1; break;
            case 'B':
                if (top + page - 1 < n) top = n - page + 1;
                break;
            case 'D':
                if (top + page - 1 < n) top += page;
                break;
            case 'U': top = top - page < 1 ? 1 : top - page; break;
            case 'G':
                if (argument(answer, &value) && value >= 1 &&
                    value <= static_cast<unsigned long>(n))
                    top = static_cast<int>(value);
                break;
            case 'L':
                if (!argument(answer, &value)) value = kDefaultScroll;
                offset = value >= static_cast<unsigned long>(offset)
                             ? 0
                             : offset - static_cast<int>(value);
                break;
            case 'R':
                if (!argument(answer, &value)) value = kDefaultScroll;
                offset = value >= static_cast<unsigned long>(PK_MAX_OFFSET - offset)
                             ? PK_MAX_OFFSET
                             : offset + static_cast<int>(value);
                break;
            case 'O': return PK_RC_OK;
            case 'C':
            case 'Q': return PK_RC_QUIT;
            default: ProcessAnswer(list, answer, n); break;
        }
        psGetScreenSize(&rows, &columns);
    }
    nlprintf(MSG_SCREEN_TOO_SMALL);
    return PK_RC_QUIT;
}
