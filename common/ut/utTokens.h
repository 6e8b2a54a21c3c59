// Text scanners of the options file, trace flags and command lines:
// blank-delimited and quoted tokens, abbreviations and toggle words.
#ifndef COMMON_UT_UTTOKENS_H
#define COMMON_UT_UTTOKENS_H

#include <wchar.h>

enum {
    UT_MAX_TOKEN = 1279,      /* characters of a token */
    UT_TOKEN_BUF_SIZE = 1280, /* output of GetQuotedToken, bytes */
    UT_RC_BAD_QUOTES = 177,   /* malformed quoting */
    UT_RC_TOKEN_LONG = 937,   /* token longer than UT_MAX_TOKEN */
    UT_TOGGLE_NONE = -9999    /* utilParseToggle: no toggle word */
};

extern const char yesToggles[]; /* " YES YE Y ... " */
extern const char noToggles[];  /* " NO N NOPE ... " */

/* Next blank-delimited token, at most size - 1 characters; the cursor stops
 * at the character that ended the token. */
void GetToken(const char **cursor, char *out, unsigned long size);
void GetToken(char **cursor, char *out, unsigned long size);
void GetToken(const wchar_t **cursor, wchar_t *out, unsigned long size);
void GetToken(wchar_t **cursor, wchar_t *out, unsigned long size);

/* Next token with quoting ("a b", 'a b', NAME="a b"); out holds
 * UT_TOKEN_BUF_SIZE bytes. 0, UT_RC_BAD_QUOTES or UT_RC_TOKEN_LONG (out
 * empty on failure). A quoted token comes without its quotes; a NAME="..."
 * token keeps them. */
int GetQuotedToken(const char **cursor, char *out);
int GetQuotedToken(char **cursor, char *out);

/* 1 when word is a non-empty leading part of keyword of at least
 * minLength characters (exact comparison; callers upper-case both). */
int Abbrev(const char *word, const char *keyword, int minLength);
int Abbrev(const wchar_t *word, const wchar_t *keyword, int minLength);

/* yesValue for a yes word, noValue for a no word (any case), else
 * UT_TOGGLE_NONE. */
int utilParseToggle(const char *text, int yesValue, int noValue);

#endif
