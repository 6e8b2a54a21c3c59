// Tokeniser with one process-wide state per form (not guarded: one
// tokenising sequence at a time per form). The narrow form tokenises a wide
// copy of the text and maps each token back to the caller's text by counting
// the bytes of the characters before it. It walks forward from the byte after
// the previous token's delimiter, so the NULs it has written over delimiters
// never take part in the count; a token that ends the copy leaves no such
// position, and the sequence is over.
#include "common/string/StrConvert.h"
#include "common/string/StrLib.h"

#include <cstring>

namespace {

struct NarrowTokState {
    char *text = nullptr;     // caller's text; null: no sequence
    StrWideScratch copy{};    // wide copy, at most STR_SCRATCH_CHARS characters
    size_t copyLen = 0;       // characters in the copy
    wchar_t *save = nullptr;  // wide tokeniser state
    bool haveMark = false;    // a walk position is known
    size_t markChar = 0;      // character index of the walk position
    size_t markByte = 0;      // its byte offset in text
};

NarrowTokState gNarrow;
wchar_t *gWideSave = nullptr;

size_t walk(size_t fromChar, size_t fromByte, size_t toChar) {
    size_t off = fromByte;
    for (size_t i = fromChar; i < toChar && gNarrow.text[off] != '\0'; ++i)
        off += strCharBytes(gNarrow.text + off);
    return off;
}

}  // namespace

char *StrTok(char *s, const char *delim) {
    StrWideScratch wdelim;
    if (s) {
        gNarrow.text = nullptr;
        gNarrow.haveMark = false;
        if (*s == '\0') return nullptr;
        if (!delim || strToWide(delim, wdelim) == STR_CONV_FAILED) return nullptr;
        size_t n = strToWide(s, gNarrow.copy);
        if (n == STR_CONV_FAILED || n == 0) return nullptr;
        gNarrow.text = s;
        gNarrow.copyLen = n;
        gNarrow.haveMark = true;
        gNarrow.markChar = 0;
        gNarrow.markByte = 0;
        gNarrow.save = nullptr;
    } else {
        if (!gNarrow.text || !gNarrow.haveMark) return nullptr;
        if (!delim || strToWide(delim, wdelim) == STR_CONV_FAILED) return nullptr;
    }
    wchar_t *tok = wcstok(s ? gNarrow.copy : nullptr, wdelim, &gNarrow.save);
    if (!tok) {
        gNarrow.text = nullptr;
        gNarrow.haveMark = false;
        return nullptr;
    }
    size_t startChar = static_cast<size_t>(tok - gNarrow.copy);
    size_t endChar = startChar + wcslen(tok);
    size_t startByte = walk(gNarrow.markChar, gNarrow.markByte, startChar);
    size_t endByte = walk(startChar, startByte, endChar);
    char *result = gNarrow.text + startByte;
    if (endChar >= gNarrow.copyLen) {
        // The token ends the copy: either the text's own end or the point where
        // the copy was cut, which becomes the token's end.
        gNarrow.text[endByte] = '\0';
        gNarrow.haveMark = false;
        return result;
    }
    size_t delimBytes = strCharBytes(gNarrow.text + endByte);
    gNarrow.text[endByte] = '\0';
    gNarrow.markChar = endChar + 1;
    gNarrow.markByte = endByte + delimBytes;
    return result;
}

wchar_t *StrTok(wchar_t *s, const wchar_t *delim) {
    if (!delim || *delim == L'\0') return nullptr;
    if (s) {
        if (*s == L'\0') return nullptr;
        gWideSave = nullptr;
    } else if (!gWideSave) {
        return nullptr;
    }
    wchar_t *tok = wcstok(s, delim, &gWideSave);
    if (!tok) gWideSave = nullptr;
    return tok;
}
