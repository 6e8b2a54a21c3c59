// Byte dumps in the CharForm renderings.
#include "common/ut/utPrintStr.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "common/unx/psLocaleCodeSet.h"
#include "common/ut/pkStdio.h"

namespace {

// Turns raw bytes into readable text. Both public routines have one renderer build the complete
// text and differ in where it goes: a stream, or the end of a string the caller already holds. The
// mixed form is settled once for the whole input, by the multibyte rules of the current locale.
char shown(unsigned char c) {
    return isprint(c) ? (char)c : '.';
}

/* True when every character of the bytes is a single byte. */
bool singleByte(const unsigned char *bytes, int length) {
    mbstate_t st = mbstate_t();
    for (int i = 0; i < length;) {
        // One wider, invalid or cut-off character decides for all the bytes: in a UTF-8 locale 61
        // C3 A9 comes out as 61C3A9 in the mixed form.
        size_t n = mbrlen((const char *)bytes + i, (size_t)(length - i), &st);
        if (n == 0)
            n = 1; /* an embedded NUL */
        else if (n == (size_t)-1 || n == (size_t)-2 || n > 1)
            return false;
        i += (int)n;
    }
    return true;
}

std::string render(const unsigned char *bytes, int length, CharForm form) {
    std::string out;
    if (bytes == nullptr || length < 1) return out;
    if (form == CF_MIXED) form = singleByte(bytes, length) ? CF_CHAR : CF_HEX;
    char hex[3];
    for (int i = 0; i < length; ++i) {
        unsigned char b = bytes[i];
        switch (form) {
            case CF_EBCDIC: out += shown(ebcdictoascii[b]); break;
            case CF_HEX:
                snprintf(hex, sizeof hex, "%.2X", b);
                out += hex;
                break;
            case CF_HEX4:
                if (i > 0 && i % 4 == 0) {
                    out += ' ';
                    // Nested because a multiple of 32 is also one of 4: 33 bytes give 66 digits, 8
                    // blanks and 1 line feed.
                    if (i % 32 == 0) out += '\n';
                }
                snprintf(hex, sizeof hex, "%.2X", b);
                out += hex;
                break;
            default: out += shown(b); break;
        }
    }
    return out;
}

}  // namespace

void PrintStr(FILE *stream, const unsigned char *bytes, int length, CharForm form) {
    if (stream == nullptr) return;
    std::string text = render(bytes, length, form);
    if (!text.empty()) pkFprintf(0, stream, "%s", text.c_str());
}

void PrintStrToBuf(char *buf, const unsigned char *bytes, int length, CharForm form) {
    if (buf == nullptr) return;
    std::string text = render(bytes, length, form);
    // buf must already be terminated, as its end is found with strlen; an empty rendering rewrites
    // just the terminator.
    memcpy(buf + strlen(buf), text.c_str(), text.size() + 1);
}
