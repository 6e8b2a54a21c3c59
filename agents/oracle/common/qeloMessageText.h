// A catalogue message by number as a text of its own, for the writers that
// put it somewhere themselves: the error log, the fixed-text writer, a
// record field.
#ifndef AGENTS_ORACLE_COMMON_QELOMESSAGETEXT_H
#define AGENTS_ORACLE_COMMON_QELOMESSAGETEXT_H

#include "common/nls/nlsText.h"

/* Formats a message by number with its inserts into an owned text, empty
 * when the message gives no text. */
nlsText qeloFormatMsg(int msgNum, ...);

#endif
