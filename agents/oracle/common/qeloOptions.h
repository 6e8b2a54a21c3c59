/*
 * qeloOptions.h - the options file "qelo.opt" shared by all deliverables.
 *
 * One keyword and value per line; 21 keywords whose index is also the index
 * of the value slot in orcObj_t::optValues. Any options-file failure is
 * reported through the fixed-text writer and returns 2534.
 */
#ifndef QELO_OPTIONS_H
#define QELO_OPTIONS_H

#include <stdio.h>

#include "agents/oracle/common/orcObj.h"

#define QELO_RC_OPTFILE 2534

/* Keyword texts in slot order. */
extern const char *const optLookup[QELO_NUM_OPTIONS];

/* Fixed directories of the installation (build settings). */
const char *psqeloGetQeloDir(void);                   /* installation directory */
const char *psqeloGetApiDir(void);                    /* default ZPMI_DIR */
void psqeloGetDefaultOptfile(char *out, size_t size); /* <inst>/qelo.opt */

/* Fills the whole context afresh: defaults, options file, filespace
 * normalisation, first password decision. 0 or 2534. */
int qeloSetOptions(orcObj_t *ctx);

/* Opens the options file (QELO_OPTFILE or the default); path gets the path
 * used (1025 bytes). 0 or 2534 (message 2615 written). */
int qeloOpenOptionFile(FILE **fp, char *path, int *lineNo, int *lineFlag);

/* Reads every line into the context. 0 or 2534. */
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
