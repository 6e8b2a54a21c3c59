// A catalogue message by number as a text of its own, for the writers that
// put it somewhere themselves: the error log, the fixed-text writer, a
// record field.
#ifndef AGENTS_ORACLE_COMMON_QELOMESSAGETEXT_H
#define AGENTS_ORACLE_COMMON_QELOMESSAGETEXT_H

/* Formats a message by number with its inserts into a heap text (the
 * caller frees it), or null when it gives no text. */
char *qeloFormatMsg(int msgNum, ...);

#endif
