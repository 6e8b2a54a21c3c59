// The date range of qelosync's commands: the two prompts, their defaults
// (1 January 1990 and today, written in the date format of the options),
// and the order test.
#ifndef AGENTS_ORACLE_UTILITY_QELOSYNCDATES_H
#define AGENTS_ORACLE_UTILITY_QELOSYNCDATES_H

#include "common/cu/cuDate.h"

enum { QELO_DEFAULT_DATE_SIZE = 16 };

// Asks for the from-date and the to-date until both parse (nothing but
// blanks may follow a date) and the to-date is not earlier than the
// from-date (compared to the second). An empty
// answer takes the default. Only "+N" (today plus N days) sets a time of
// day, the current one; a date text and a default set the day only. The
// caller zeroes both dates.
void utGetDates(nfDate *fromDate, nfDate *toDate);

// The default texts (QELO_DEFAULT_DATE_SIZE bytes each) in the current
// date format: 1 January 1990 and today.
void utGetDefaultDates(char *fromText, char *toText);

#endif
