// The pick list: a full-screen, line-oriented dialogue in which the user
// marks server objects for deletion. One page of the list is drawn with
// numbered messages, one answer line is read and applied: moving through
// the list, scrolling sideways, marking all or none, OK or cancel, and
// numbers and ranges that mark, unmark or toggle items (items are numbered
// from 1 in list order). The mark is the item's picked field.
//
//   7       toggles item 7          7+ / 7-     marks / unmarks it
//   3:9+    marks items 3 to 9      3:9-        unmarks them
//   2, 5, 12:14+   toggles 2 and 5, marks 12 to 14
#ifndef AGENTS_ORACLE_UTILITY_PKPICKLIST_H
#define AGENTS_ORACLE_UTILITY_PKPICKLIST_H

#include <string>

#include "agents/oracle/utility/qeloSyncObjects.h"

enum {
    PK_RC_OK = 0,      // the user confirmed the marks
    PK_RC_QUIT = 300,  // cancel or quit, end of input, no item, window too small
    PK_MAX_OFFSET = 1054,
    PK_MIN_COLUMNS = 20,  // usable columns and rows the list needs
    PK_MIN_ROWS = 10
};

// Starts with every mark cleared at the first item and offset 0, and reads
// answers until OK (PK_RC_OK, the marks stand) or PK_RC_QUIT.
short pkPickHandler(utRvkList_t *list);

// Clears every mark; the number of items.
int pkInitEntries(utRvkList_t *list);

// Draws one screen: the page from item top, with lines rows to fill (the
// usable rows less the prompt's), columns wide, scrolled right by offset.
// The number of item rows on the page.
int DisplayList(utRvkList_t *list, int top, unsigned lines, unsigned columns, int offset,
                int count);

// The entry text of item number into text (empty above count); 1 when
// that item is marked, else 0.
int pkFormatEntry(utRvkList_t *list, std::string *text, int count, int number);

// mode 0 clears, 1 sets, 2 toggles the mark of item number (0 and 1 both
// are the first item); numbers above count are ignored.
void pkHighlightEntry(utRvkList_t *list, unsigned long number, int count, int mode);

// Applies the numbers and ranges of answer; a range's end beyond the list
// stops at its last item.
void ProcessAnswer(utRvkList_t *list, const char *answer, int count);

// Item number (0 and 1: the first), or null past the end.
utRvkObj_s *gotoListElement(utRvkList_t *list, unsigned long number);

// text from offset, at most width characters; empty for a null text, a
// single blank when offset lies beyond its end.
std::string FitStringToScreenSize(const char *text, int offset, unsigned width);

// The column ruler from column offset, width characters: the column's
// number at every tenth column, '-' elsewhere.
std::string pkColumnRuler(int offset, unsigned width);

#endif
