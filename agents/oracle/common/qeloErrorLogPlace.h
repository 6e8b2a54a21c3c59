// Where a line of the error log "qeloerror.log" went: into the log of the
// directory it belongs in, into the working directory's log instead, or
// nowhere; and the utilities' notice of a line that did not reach its own
// log.
#ifndef AGENTS_ORACLE_COMMON_QELOERRORLOGPLACE_H
#define AGENTS_ORACLE_COMMON_QELOERRORLOGPLACE_H

#define QELO_ERRORLOG_NAME "qeloerror.log"

enum qeloLogPlace { QELO_LOG_IN_PLACE, QELO_LOG_MOVED, QELO_LOG_LOST };

/* Both writers tell it for every line; dir is the directory the line
 * belongs in (ZPMI_LOG, or the installation directory). */
void qeloNoteErrorLogPlace(const char *dir, qeloLogPlace place);

/* The utilities' screen: while on, a line that is moved or lost is told on
 * standard output through the message system, once for each directory and
 * outcome, with message 2670 (moved, naming the working directory's log) or
 * 2671 (lost). Switched off before the message system ends. libvel has no
 * screen and never switches it on. */
void qeloTellErrorLogDetours(bool on);

#endif
