// The pick list's screen: title, node and owner, the column header and
// rule, one page of entries, the column ruler, the key help and the prompt.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/unx/psConsole.h"
#include "agents/common/utConsole.h"
#include "agents/oracle/utility/pkPickList.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

namespace {

// Lines besides the entries: title, node, blank, header, rule, ruler and
// three lines of key help (the owner line comes on top when there is one).
const unsigned kFixedLines = 9;
// The text between the quotes is 10 characters wide, so 2 of the 12 columns are left free at the
// right edge.
const int kEntryIndent = 12;   // " x 1234 | " and a margin
const int kHeaderIndent = 10;  // the header's own indent
const unsigned kRuleIndent = 8;
const char kFillerRow[] = "        | ";

std::string messageText(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(msgNum, args);
    va_end(args);
    return text.str();
}

void printLine(const std::string &text) {
    nlprintf(MSG_TEXT_LINE, text.c_str());
}

// The subtraction is unsigned, so it has to stop at 0: 8 columns less 10 would otherwise wrap to a
// huge width and nothing would be cut.
unsigned widthLess(unsigned columns, int less) {
    return columns > static_cast<unsigned>(less) ? columns - static_cast<unsigned>(less) : 0;
}

}  // namespace

std::string FitStringToScreenSize(const char *text, int offset, unsigned width) {
    if (text == nullptr) return "";
    const size_t len = strlen(text);
    if (offset < 0) offset = 0;
    // Tested before text + offset is formed, which could otherwise point past the terminator. With
    // "abcdef", offset 2 and width 3 give "cde", and offset 6 gives the blank.
    if (static_cast<size_t>(offset) >= len && len > 0) return " ";
    if (len == 0) return "";
    return std::string(text + offset, strnlen(text + offset, width));
}

std::string pkColumnRuler(int offset, unsigned width) {
    std::string ruler;
    // A number starts at its own column and fills one column per digit, so column advances by its
    // length: offset 8 and width 6 give "--10--". A number begun near the end is written whole and
    // can pass width; DisplayList cuts the ruler to its row.
    for (long column = offset; column - offset < static_cast<long>(width);) {
        if (column % 10 == 0) {
            std::string number = std::to_string(column);
            ruler += number;
            column += static_cast<long>(number.size());
        } else {
            ruler += '-';
            ++column;
        }
    }
    return ruler;
}

namespace {

// The entry text of element e; 1 when it is marked, else 0.
int formatElement(const utRvkObj_s *e, std::string *text) {
    nfDate stored;
    dateDsdateToNfdate(&e->insDate, &stored);
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&stored, date, time);
    char size[QELO_SIZE_TEXT_SIZE];
    formatSizeInBytesToString((static_cast<uint64_t>(e->sizeHi) << 32) + e->sizeLo, size);
    *text = messageText(MSG_PICK_ENTRY, date, time, size, e->name);
    return e->picked ? 1 : 0;
}

}  // namespace

int pkFormatEntry(utRvkList_t *list, std::string *text, int count, int number) {
    text->clear();
    if (number < 1 || number > count) return 0;
    const utRvkObj_s *e = gotoListElement(list, static_cast<unsigned long>(number));
    return e == nullptr ? 0 : formatElement(e, text);
}

int DisplayList(utRvkList_t *list, int top, unsigned lines, unsigned columns, int offset,
                int count) {
    const utRvkObj_s *first = list->getFirst();
    const bool ownerLine = first != nullptr && first->owner[0] != '\0';
    psClearScrn();
    printLine(FitStringToScreenSize(messageText(MSG_PICK_TITLE).c_str(), 0, columns));
    printLine(FitStringToScreenSize(messageText(MSG_SHOW_NODE, first ? first->node : "").c_str(), 0,
                                    columns));
    if (ownerLine)
        printLine(
            FitStringToScreenSize(messageText(MSG_SHOW_OWNER, first->owner).c_str(), 0, columns));
    nlprintf(MSG_BLANK_LINE);
    printLine(FitStringToScreenSize(messageText(MSG_PICK_HEADER).c_str(), offset,
                                    widthLess(columns, kHeaderIndent)));
    nlprintf(MSG_TEXT, "        ");
    nlprintf(MSG_TEXT, std::string(widthLess(columns, static_cast<int>(kRuleIndent)), '-').c_str());
    nlprintf(MSG_BLANK_LINE);

    const unsigned fixed = kFixedLines + (ownerLine ? 1 : 0);
    const int page = lines > fixed ? static_cast<int>(lines - fixed) : 1;
    std::string entry;
    // One walk to the page's first item, then from item to item.
    const utRvkObj_s *e =
        top >= 1 && top <= count ? gotoListElement(list, static_cast<unsigned long>(top)) : nullptr;
    for (int k = 0; k < page; ++k, e = e ? list->getNext(e) : nullptr) {
        const int number = top + k;
        if (number > count) {
            printLine(kFillerRow);
            continue;
        }
        entry.clear();
        const int marked = e ? formatElement(e, &entry) : 0;
        nlprintf(
            MSG_PICK_ROW, marked ? 'x' : ' ', number,
            FitStringToScreenSize(entry.c_str(), offset, widthLess(columns, kEntryIndent)).c_str());
    }

    nlprintf(MSG_TEXT, "        ");
    const unsigned rulerWidth = widthLess(columns, static_cast<int>(kRuleIndent));
    printLine(FitStringToScreenSize(pkColumnRuler(offset, columns).c_str(), 0, rulerWidth));
    for (int msg : {MSG_PICK_KEYS_MARK, MSG_PICK_KEYS_MOVE, MSG_PICK_KEYS_END})
        printLine(FitStringToScreenSize(messageText(msg).c_str(), 0, columns));
    nlprintf(MSG_PICK_PROMPT);
    fflush(stdout);
    return page;
}
