// String library: the string functions the whole system uses instead of the
// C library's. Every function has a narrow form (NUL-terminated text in the
// locale's multibyte code set) and a wide form (4-byte wchar_t); mixed forms
// convert one side. Differences from the C library, which callers rely on:
//  - many functions accept null pointers with fixed results (noted per entry);
//  - StrCpy/StrnCpy are safe for overlapping areas;
//  - narrow searches, spans, tokens, case conversions and case-insensitive
//    comparisons work on characters, not bytes, by converting through wide
//    text in fixed scratch areas; they therefore see at most
//    STR_SCRATCH_CHARS characters (longer texts are cut for the operation).
// Pointer results point into the first argument unless noted otherwise.
// Everything is re-entrant except StrTok, which keeps one unguarded
// process-wide state per form.
#ifndef COMMON_STRING_STRLIB_H
#define COMMON_STRING_STRLIB_H

#include <cstddef>
#include <cwchar>

// Size of the conversion scratch areas: wide characters, and narrow bytes.
constexpr size_t STR_SCRATCH_CHARS = 2303;
constexpr size_t STR_SCRATCH_BYTES = 4 * STR_SCRATCH_CHARS;  // 9212

// Error of the three-argument StrrChr: the narrow text cannot be converted.
constexpr int STR_RC_CONVERSION = 207;

// Text that the WN StrCpy writes (cut to the source's byte length) when the
// narrow source cannot be converted.
extern const char STR_CONVERSION_ERROR_TEXT[];  // "Conversion error - invalid source!"

// ---- length -------------------------------------------------------------
size_t StrLen(const wchar_t *s);        // characters; null gives 0
size_t StrLen(const char *s);           // bytes; null gives 0
size_t StrLenInByte(const wchar_t *s);  // 4 x characters; s not null
size_t StrLenInByte(const char *s);     // bytes; s not null
size_t StrLenInChar(const wchar_t *s);  // characters; s not null
size_t StrLenInChar(
    const char *s);  // multibyte characters (an invalid byte counts as one); s not null

// ---- copy ---------------------------------------------------------------
// WW, NN: overlap-safe copy with terminator; null destination or source gives
// null and copies nothing; returns the destination.
wchar_t *StrCpy(wchar_t *dst, const wchar_t *src);
char *StrCpy(char *dst, const char *src);
// WN: converts at most STR_SCRATCH_CHARS characters (terminated there when
// full); an unconvertible source writes STR_CONVERSION_ERROR_TEXT cut to the
// source's byte length.
wchar_t *StrCpy(wchar_t *dst, const char *src);
// NW: converts into at most STR_SCRATCH_CHARS bytes.
char *StrCpy(char *dst, const wchar_t *src);

// As strncpy (at most n, NUL padding up to n, no terminator when the source
// has n or more), overlap-safe; null destination or source gives null.
wchar_t *StrnCpy(wchar_t *dst, const wchar_t *src, size_t n);
char *StrnCpy(char *dst, const char *src, size_t n);
// Mixed: the source is converted (WN: at most STR_SCRATCH_CHARS characters),
// then at most n characters (WN) or bytes (NW) are copied as above. An
// unconvertible source gives null and leaves the destination unchanged.
wchar_t *StrnCpy(wchar_t *dst, const char *src, size_t n);
char *StrnCpy(char *dst, const wchar_t *src, size_t n);

// ---- concatenation ------------------------------------------------------
wchar_t *StrCat(wchar_t *dst, const wchar_t *src);  // not null
char *StrCat(char *dst, const char *src);           // not null
// Mixed forms: an unconvertible source leaves the destination unchanged.
wchar_t *StrCat(wchar_t *dst, const char *src);  // converts (2303) and appends
char *StrCat(char *dst, const wchar_t *src);     // converts (9212 bytes) and appends
wchar_t *StrnCat(wchar_t *dst, const wchar_t *src, size_t n);
wchar_t *StrnCat(wchar_t *dst, const char *src, size_t n);
char *StrnCat(char *dst, const wchar_t *src, size_t n);
char *StrnCat(char *dst, const char *src, size_t n);

// Heap append. `heap` is a heap text (malloc) owned by the caller. On success
// a new heap text holding both texts is returned and `heap` is freed.
// WW, NN: either argument null or no memory: null, `heap` left as it was.
// WN, NW: `heap` null: null; `add` null, unconvertible or no memory: `heap`
// is freed and null is returned.
wchar_t *StrApp(wchar_t *heap, const wchar_t *add);
wchar_t *StrApp(wchar_t *heap, const char *add);
char *StrApp(char *heap, const wchar_t *add);
char *StrApp(char *heap, const char *add);

// ---- comparison ---------------------------------------------------------
// A narrow side converted to wide text takes an invalid byte as the
// character of its value; a wide side that has no narrow form compares as
// the empty text.
int StrCmp(const wchar_t *a, const wchar_t *b);  // wcscmp
int StrCmp(const wchar_t *a, const char *b);     // wcscmp, b converted
int StrCmp(const char *a, const char *b);        // unsigned bytes; -1, 0, 1; not null
int StrCmp(const char *a, const wchar_t *b);     // b converted; -1, 0, 1; not null
int StrnCmp(const wchar_t *a, const wchar_t *b, size_t n);
int StrnCmp(const wchar_t *a, const char *b, size_t n);
int StrnCmp(const char *a, const char *b, size_t n);  // -1, 0, 1; 0 for n = 0

// Case-insensitive (towupper per character). Null: b null gives 1 when a is
// not null, else 0; a null gives -1. Otherwise -1/0/1 at the end of a text,
// or the difference of the upper-cased characters at the first difference.
int StriCmp(const wchar_t *a, const wchar_t *b);
int StriCmp(const wchar_t *a, const char *b);
int StriCmp(const char *a, const wchar_t *b);
int StriCmp(const char *a, const char *b);
// The same over at most n characters; n = 0 gives 0.
int StrniCmp(const wchar_t *a, const wchar_t *b, size_t n);
int StrniCmp(const wchar_t *a, const char *b, size_t n);
int StrniCmp(const char *a, const char *b, size_t n);

// Locale collation; b null gives 1 (a not null) or 0; a null gives -1.
int StrColl(const wchar_t *a, const wchar_t *b);
int StrColl(const char *a, const char *b);

// ---- search -------------------------------------------------------------
wchar_t *StrStr(const wchar_t *s, const wchar_t *pat);  // null or empty: null
char *StrStr(const char *s, const char *pat);           // null or empty: null
wchar_t *StrChr(const wchar_t *s, wchar_t c);           // wcschr
// Character search. c holds the bytes of one multibyte character, first byte
// in the lowest byte (a plain char, also a negative one, is one byte). An
// empty or unconvertible text, or an unconvertible c, gives null; NUL in a
// non-empty text finds the terminator. s not null.
char *StrChr(const char *s, int c);
wchar_t *StriChr(const wchar_t *s, wchar_t c);  // either case
char *StriChr(const char *s, int c);
wchar_t *StrrChr(const wchar_t *s, wchar_t c);
char *StrrChr(const char *s, int c);
// As StrrChr; *err = 0, or STR_RC_CONVERSION (result null) when the narrow
// text cannot be converted.
wchar_t *StrrChr(const wchar_t *s, wchar_t c, int *err);
char *StrrChr(const char *s, int c, int *err);
// Initial span of accepted (StrSpn) or not rejected (StrcSpn) characters;
// either text null or empty gives 0; the narrow forms count bytes.
size_t StrSpn(const wchar_t *s, const wchar_t *accept);
size_t StrSpn(const char *s, const char *accept);
size_t StrcSpn(const wchar_t *s, const wchar_t *reject);
size_t StrcSpn(const char *s, const char *reject);
// First character of s that is in set; null or empty texts, or (narrow) an
// unconvertible or empty conversion, give null.
wchar_t *StrpBrk(const wchar_t *s, const wchar_t *set);
char *StrpBrk(const char *s, const char *set);

// Tokeniser like strtok, on characters; one process-wide state per form, not
// guarded: one tokenising sequence at a time per form. The narrow form sees
// at most STR_SCRATCH_CHARS characters of a text and returns pointers into
// the caller's text, writing a NUL over the delimiter that ends a token.
wchar_t *StrTok(wchar_t *s, const wchar_t *delim);
char *StrTok(char *s, const char *delim);

// ---- case ---------------------------------------------------------------
// In place, every character; null accepted (returns the argument).
wchar_t *StrUpper(wchar_t *s);  // towupper
char *StrUpper(char *s);        // psStrUpper
wchar_t *StrLower(wchar_t *s);
char *StrLower(char *s);  // psStrLower
// In place, ASCII letters only; null accepted.
wchar_t *StrUpper7Bit(wchar_t *s);
char *StrUpper7Bit(char *s);
wchar_t *StrLower7Bit(wchar_t *s);
char *StrLower7Bit(char *s);
// The first n characters (narrow: through wide text, at most 2303).
wchar_t *StrnUpper(wchar_t *s, size_t n);
char *StrnUpper(char *s, size_t n);
// Narrow case conversion through wide text. The converted text is written
// back only when it fits in the original's byte length; otherwise the text
// is left unchanged. Texts of STR_SCRATCH_CHARS characters or more are left
// unchanged. Null accepted. Returns s.
char *psStrUpper(char *s);
char *psStrLower(char *s);
// 1 when every character equals its lower (upper) form; null or empty: 1.
int IsStrLower(const wchar_t *s);
int IsStrLower(const char *s);
int IsStrUpper(const wchar_t *s);
int IsStrUpper(const char *s);

// ---- characters ---------------------------------------------------------
// Next character; null or at the terminator gives null. Narrow: after the
// current multibyte character, one byte for an invalid one.
wchar_t *CharAdv(const wchar_t *s);
char *CharAdv(const char *s);
int CharSize(const wchar_t *s);  // 1
int CharSize(const char *s);     // mblen
// One character. Results: bytes written or read; a failed conversion writes
// NUL (0) and gives 0. Narrow output must hold MB_LEN_MAX + 1 bytes and is
// terminated.
int CharConv(char *out, wchar_t in);         // wctomb
int CharConv(wchar_t *out, const char *in);  // mbtowc
int CharConv(char *out, const char *in);     // one multibyte character stored
// Locale character classes; a narrow character is taken as an unsigned byte.
int IsSpace(char c);
int IsSpace(wchar_t c);
int IsAlpha(char c);
int IsAlpha(wchar_t c);
int IsDigit(char c);
int IsDigit(wchar_t c);
int IsLower(char c);
int IsLower(wchar_t c);
int IsUpper(char c);
int IsUpper(wchar_t c);
int IsPrint(char c);
int IsPrint(wchar_t c);
int IsAlnum(char c);
int IsAlnum(wchar_t c);
int IsCntrl(char c);
int IsCntrl(wchar_t c);
int IsGraph(char c);
int IsGraph(wchar_t c);
char ToLower(char c);
wchar_t ToLower(wchar_t c);
char ToUpper(char c);
wchar_t ToUpper(wchar_t c);
// N: null gives 0, empty 1, else 1 when every character is one byte. W: 0.
int IsSBCSStr(const wchar_t *s);
int IsSBCSStr(const char *s);

// Replaces every occurrence of one character by another in place (narrow:
// single-byte characters, found as characters, never inside a multibyte
// one). A text of 1279 characters (narrow: bytes) or more is instead cut to
// 1279 by a terminator and not otherwise changed. Null accepted.
constexpr size_t STR_REPLACE_MAX = 1279;
void ReplaceChar(char *s, char from, char to);
void ReplaceChar(wchar_t *s, wchar_t from, wchar_t to);

// ---- heap copies ---------------------------------------------------------
// Heap copies (malloc; the caller frees). Null gives null.
wchar_t *StrDup(const wchar_t *s);
char *StrDup(const char *s);
// Two-argument forms: the first argument only selects the output form.
wchar_t *StrDup(const wchar_t *unused, const wchar_t *s);
char *StrDup(const char *unused, const char *s);
wchar_t *StrDup(const wchar_t *unused, const char *s);  // converted; zeroed area of 4 x bytes + 4
char *StrDup(const char *unused, const wchar_t *s);     // converted; area of 4 x chars + 4

// n bytes as 2n upper-case hexadecimal digits, terminated; n = 0 writes
// nothing. out holds 2n + 1 characters. Returns out.
char *hex2String(const unsigned char *bytes, size_t n, char *out);
wchar_t *hex2String(const unsigned char *bytes, size_t n, wchar_t *out);

char *MemMove(char *dst, const char *src, size_t n);
wchar_t *MemMove(wchar_t *dst, const wchar_t *src, size_t n);  // n in characters

// ---- numbers -------------------------------------------------------------
long StrToL(const char *s, char **end, int base);
long StrToL(const wchar_t *s, wchar_t **end, int base);
double StrToD(const char *s, char **end);
double StrToD(const wchar_t *s, wchar_t **end);
unsigned long StrToUl(const char *s, char **end, int base);
unsigned long StrToUl(const wchar_t *s, wchar_t **end, int base);
long long StrToLL(const char *s, char **end, int base);
long long StrToLL(const wchar_t *s, wchar_t **end, int base);
unsigned long long StrToUll(const char *s, char **end, int base);
unsigned long long StrToUll(const wchar_t *s, wchar_t **end, int base);
// Wide forms narrow the text, parse it and set *end as many characters into
// the wide text as the parse consumed bytes.
unsigned long psStrToUl(const char *s, char **end, int base);
unsigned long psStrToUl(const wchar_t *s, wchar_t **end, int base);
long long psStrToLL(const char *s, char **end, int base);
long long psStrToLL(const wchar_t *s, wchar_t **end, int base);
unsigned long long psStrToUll(const char *s, char **end, int base);
unsigned long long psStrToUll(const wchar_t *s, wchar_t **end, int base);

#endif
