// Conversions between narrow and wide text in the string library's fixed
// scratch areas, and the mapping of wide character positions back to byte
// offsets of the narrow text. Internal to the string library.
#ifndef COMMON_STRING_STRCONVERT_H
#define COMMON_STRING_STRCONVERT_H

#include <cstddef>
#include <cwchar>
#include "common/string/StrLib.h"

// Wide scratch: STR_SCRATCH_CHARS characters and a terminator.
typedef wchar_t StrWideScratch[STR_SCRATCH_CHARS + 1];
// Narrow scratch: STR_SCRATCH_BYTES bytes and a terminator.
typedef char StrNarrowScratch[STR_SCRATCH_BYTES + 1];

constexpr size_t STR_CONV_FAILED = static_cast<size_t>(-1);

// At most STR_SCRATCH_CHARS characters of s into out (always terminated).
// Returns the character count, or STR_CONV_FAILED for an invalid sequence.
size_t strToWide(const char *s, wchar_t *out);
// As strToWide, but never fails: an invalid byte becomes the character of
// its byte value. For comparisons and classifications of text that may not
// be valid in the locale.
size_t strToWideLoose(const char *s, wchar_t *out);
// Whole characters of s into at most maxBytes bytes of out, then a
// terminator (out holds maxBytes + 1). Returns the byte count, or
// STR_CONV_FAILED when a character cannot be converted.
size_t strToNarrow(const wchar_t *s, char *out, size_t maxBytes);
// Byte length of the multibyte character at s (1 for an invalid or
// incomplete one, 0 at the terminator).
size_t strCharBytes(const char *s);
// Byte offset in s of its character number k.
size_t strOffsetOfChar(const char *s, size_t k);
// Bytes of the multibyte character held in c (first byte lowest; a negative
// char value is one byte) converted to a wide character. False when it is
// not one valid character.
bool strCharFromInt(int c, wchar_t *out);

#endif
