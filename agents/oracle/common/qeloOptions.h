// qeloOptions.h - the options file "qelo.opt" shared by all deliverables.
//
// One keyword and value per line; 21 keywords whose index is also the index
// of the value slot in orcObj_t::optValues. Any options-file failure is
// reported through the fixed-text writer and returns 2534.
#ifndef AGENTS_ORACLE_COMMON_QELOOPTIONS_H
#define AGENTS_ORACLE_COMMON_QELOOPTIONS_H

#include <stdio.h>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/unx/psqeloInstallDirs.h"
#include "qeloMessages.h"

/* The result of every options-file failure, and the message that says so. */
#define QELO_RC_OPTFILE MSG_OPTIONS_FILE_BAD

/* Keyword texts in slot order. */
extern const char *const optLookup[QELO_NUM_OPTIONS];

/* The options file of the installation directory (psqeloInstallDirs.h,
 * whose directories are the defaults of ZPMI_DIR, ZPMI_ORC_DIR and ZPMI_LOG):
 * <inst>/qelo.opt. */
void psqeloGetDefaultOptfile(char *out, size_t size);

/* Fills the whole context afresh: defaults, options file, filespace
 * normalisation, first password decision. 0 or 2534. */
int qeloSetOptions(orcObj_t *ctx);

/* Opens the options file (QELO_OPTFILE or the default); path gets the path
 * used (1025 bytes). Only a regular file that no one but its owner may
 * write is opened, and a FIFO or device never makes it wait. 0 or 2534
 * (message 2615 written, its cause beside it). */
int qeloOpenOptionFile(FILE **fp, char *path, int *lineNo, int *lineFlag);

/* Reads every line into the context. 0 or 2534. A line that does not fit
 * 512 characters or holds a NUL byte refuses the file, and nothing of it is
 * used; so does a QELO_AVG_SIZE that is not a whole number from 0 to
 * 2147483647. */
int qeloParseOptionFile(orcObj_t *ctx, FILE *fp, const char *path, int *lineNo, int *lineFlag);

/* Value of one upper-case keyword from an open options file into value
 * (at least 512 bytes). 0, or -1 when absent or without value. */
int qeloGetOption(FILE *fp, const char *keyword, char *value, int *lineNo, int *lineFlag);

/* Normalises QELO_FS in place ("/x", "\x" -> "/x", "x" -> "/x"). */
void qeloCheckFS(orcObj_t *ctx);

/* The value rule of every keyword except QELO_TEST_FLAGS: leading blanks
 * skipped, double quotes dropped, trailing blanks (and CR) cut. */
void qeloCleanOptionValue(const char *raw, char *out, size_t size);

#endif
