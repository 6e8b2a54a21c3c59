// Blank-delimited and quoted tokens, abbreviations and toggle words.
#include "common/ut/utTokens.h"

#include <ctype.h>
#include <string.h>
#include <wctype.h>

#include <string>

// Cuts text into tokens and matches words. The scanners work on a cursor the caller keeps and
// passes again for the next token; the quoted scanner picks one of two helpers by the first
// non-blank character and moves the cursor only on success. Abbreviations share one template for
// narrow and wide text, and toggle words are looked up in two blank-separated lists.
const char yesToggles[] =
    " YES YE Y YUP TRUE T ON YOUBETCHA OUI SI JA 1 COOL AFFIRMATIVE 10-4 WAY EXCELLENT BODACIOUS "
    "SURE ";
// Each word needs exactly one blank on both sides, the first and last too, because the lookup
// searches for the word with its blanks. A doubled blank would make an empty text match.
const char noToggles[] = " NO N NOPE FALSE F OFF OF NOWAYMAN NON NEIN 0 UNCOOL NEGATIVE BOGUS ";

namespace {

const size_t kMaxToggleLen = 100;

bool isBlank(char c) {
    return isspace((unsigned char)c) != 0;
}

/* Length of the (multibyte) character at p; 1 for a byte that does not
 * start a valid character. */
size_t charLen(const char *p, mbstate_t &st) {
    size_t n = mbrlen(p, MB_CUR_MAX, &st);
    if (n == (size_t)-1 || n == (size_t)-2 || n == 0) {
        // After an error the conversion state is unspecified, so it is reset before the next
        // character.
        st = mbstate_t();
        return 1;
    }
    return n;
}

int quotedToken(const char *&p, char *out) {
    const char quote = *p;
    const char *start = p + 1;
    // Counts double quotes, the opening one included. A quote closes the token only when this
    // count is even and a blank or the end follows, so 'it's ok' gives it's ok, and a single quote
    // inside an open "..." does not close.
    int doubles = quote == '"' ? 1 : 0;
    const char *s = start;
    if (*s == '"') { /* counted, and stays in the text */
        ++doubles;
        ++s;
    }
    for (; *s; ++s) {
        if (*s == '"') ++doubles;
        if (*s == quote && doubles % 2 == 0 && (s[1] == '\0' || isBlank(s[1]))) break;
    }
    if (*s == '\0') return (s - start) > UT_MAX_TOKEN ? UT_RC_TOKEN_LONG : UT_RC_BAD_QUOTES;
    size_t len = (size_t)(s - start);
    if (len > UT_MAX_TOKEN) return UT_RC_TOKEN_LONG;
    memcpy(out, start, len);
    out[len] = '\0';
    p = s + 1;
    return 0;
}

int plainToken(const char *&p, char *out) {
    const char *s = p;
    while (*s && !isBlank(*s)) {
        // s > p keeps s[-1] inside the token. The inner loop stops on the closing quote and the
        // ++s below steps over it, so NAME="a b" is one token of 10 characters.
        if ((*s == '"' || *s == '\'') && s > p && s[-1] == '=') {
            /* NAME="a b": blanks inside the quoted part do not end the token */
            const char quote = *s;
            int doubles = quote == '"' ? 1 : 0;
            if (s[1] == '\0') return UT_RC_BAD_QUOTES;
            for (++s; *s; ++s) {
                if (*s == '"') ++doubles;
                if (*s == quote && doubles % 2 == 0 && (s[1] == '\0' || isBlank(s[1]))) break;
            }
            if (*s == '\0') return UT_RC_BAD_QUOTES;
        }
        ++s;
    }
    size_t len = (size_t)(s - p);
    if (len > UT_MAX_TOKEN) return UT_RC_TOKEN_LONG;
    memcpy(out, p, len);
    out[len] = '\0';
    // Steps over the blank that ended the token, but never past the terminator.
    p = *s ? s + 1 : s;
    return 0;
}

template <typename C>
int abbrevOf(const C *word, const C *keyword, int minLength, size_t (*len)(const C *)) {
    if (word == nullptr || keyword == nullptr) return 0;
    size_t wl = len(word);
    // An empty word fails even when minLength is 0 or negative. With minLength 2, QUE matches
    // QUERY but Q does not.
    if (wl == 0 || wl > len(keyword) || (long)wl < (long)minLength) return 0;
    for (size_t i = 0; i < wl; ++i)
        if (word[i] != keyword[i]) return 0;
    return 1;
}

}  // namespace

void GetToken(const char **cursor, char *out, unsigned long size) {
    if (out == nullptr || size == 0) return;
    out[0] = '\0';
    if (cursor == nullptr || *cursor == nullptr || size <= 1) return;

    mbstate_t st = mbstate_t();
    const char *p = *cursor;
    while (*p) {
        size_t n = charLen(p, st);
        if (n != 1 || !isBlank(*p)) break;
        p += n;
    }
    size_t used = 0;
    while (*p && !isBlank(*p)) {
        size_t n = charLen(p, st);
        // The cursor stays on the character that did not fit, so the next call returns the rest as
        // another token: with size 4, abcdef gives abc, then def.
        if (used + n > size - 1) break; /* never split a character */
        memcpy(out + used, p, n);
        used += n;
        p += n;
    }
    out[used] = '\0';
    *cursor = p;
}

void GetToken(char **cursor, char *out, unsigned long size) {
    GetToken(const_cast<const char **>(cursor), out, size);
}

void GetToken(const wchar_t **cursor, wchar_t *out, unsigned long size) {
    if (out == nullptr || size == 0) return;
    out[0] = L'\0';
    if (cursor == nullptr || *cursor == nullptr || size <= 1) return;
    const wchar_t *p = *cursor;
    while (*p && iswspace((wint_t)*p)) ++p;
    // size counts wide characters here, not bytes, with one kept for the terminator.
    size_t used = 0;
    while (*p && !iswspace((wint_t)*p) && used < size - 1) out[used++] = *p++;
    out[used] = L'\0';
    *cursor = p;
}

void GetToken(wchar_t **cursor, wchar_t *out, unsigned long size) {
    GetToken(const_cast<const wchar_t **>(cursor), out, size);
}

int GetQuotedToken(const char **cursor, char *out) {
    if (out == nullptr) return UT_RC_BAD_QUOTES;
    out[0] = '\0';
    if (cursor == nullptr || *cursor == nullptr) return 0;
    const char *p = *cursor;
    while (isBlank(*p)) ++p;
    // At the end of the text plainToken returns 0 with an empty out and leaves p there. The quotes
    // '' also give an empty token, so an empty out alone does not prove the end.
    int rc = (*p == '"' || *p == '\'') ? quotedToken(p, out) : plainToken(p, out);
    if (rc != 0) {
        out[0] = '\0';
        return rc;
    }
    *cursor = p;
    return 0;
}

int GetQuotedToken(char **cursor, char *out) {
    return GetQuotedToken(const_cast<const char **>(cursor), out);
}

int Abbrev(const char *word, const char *keyword, int minLength) {
    return abbrevOf<char>(word, keyword, minLength, strlen);
}

int Abbrev(const wchar_t *word, const wchar_t *keyword, int minLength) {
    return abbrevOf<wchar_t>(word, keyword, minLength, wcslen);
}

int utilParseToggle(const char *text, int yesValue, int noValue) {
    if (text == nullptr || strlen(text) > kMaxToggleLen) return UT_TOGGLE_NONE;
    // The added blanks make only whole list entries match: "tr" becomes " TR ", which is not found
    // inside " TRUE ".
    std::string word = " ";
    for (const char *p = text; *p; ++p) word += (char)toupper((unsigned char)*p);
    word += ' ';
    if (strstr(yesToggles, word.c_str())) return yesValue;
    if (strstr(noToggles, word.c_str())) return noValue;
    return UT_TOGGLE_NONE;
}
