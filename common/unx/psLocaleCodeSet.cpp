// Byte-area code-set conversions: EBCDIC <-> ASCII through generated
// tables, and UCS-2 byte-order conversions of wide text.
#include "common/unx/psLocaleCodeSet.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/unx/psLocaleEbcdic.inc"

namespace {

// Bytes that both directions leave alone.
bool keptByte(unsigned char b) {
    // The test sees the byte before translation, so the table entries at these two indexes are
    // never used.
    return b == 0x18 || b == 0x19;
}

void translate(const unsigned char *table, int codeSetId, unsigned char *area, size_t len) {
    if (codeSetId != PS_CS_EBCDIC || !area) return;
    for (size_t i = 0; i < len; ++i)
        if (!keptByte(area[i])) area[i] = table[area[i]];
}

}  // namespace

void Cvt2ClientCS(int codeSetId, unsigned char *area, size_t len) {
    translate(ebcdictoascii, codeSetId, area, len);
}

void Cvt2ServerCS(int codeSetId, unsigned char *area, size_t len) {
    translate(asciitoebcdic, codeSetId, area, len);
}

void Cvt2LocalUcs(wchar_t *text) {
    for (unsigned char *p = reinterpret_cast<unsigned char *>(text);
         *reinterpret_cast<wchar_t *>(p) != L'\0'; p += sizeof(wchar_t)) {
        // Only the character just tested is changed, so the loop still meets the terminator
        // intact. On a little-endian machine 'A' goes from 41 00 00 00 to 00 41 00 00.
        unsigned char t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void Cvt2NfUcs(wchar_t *text, uint16_t *ucs) {
    size_t n = wcslen(text);
    unsigned char *out = reinterpret_cast<unsigned char *>(ucs);
    // Runs through index n to take the terminator along, so ucs needs room for n + 1 units.
    for (size_t i = 0; i <= n; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        out[2 * i] = static_cast<unsigned char>((c >> 8) & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(c & 0xFF);
    }
    // The result is shorter than the wide text: "AB" becomes 00 41 00 42 00 00, six bytes over the
    // first half of twelve. From here on text must not be read as wide characters.
    memcpy(text, ucs, 2 * (n + 1));
}

void Cvt2NfUcs(wchar_t *text) {
    size_t n = wcslen(text);
    uint16_t *scratch = static_cast<uint16_t *>(malloc(sizeof(wchar_t) * n + sizeof(wchar_t)));
    if (!scratch) return;
    Cvt2NfUcs(text, scratch);
    free(scratch);
}

void Cvt2PsUcs(void *buf) {
    unsigned char *b = static_cast<unsigned char *>(buf);
    size_t n = 0;
    while (b[2 * n] != 0 || b[2 * n + 1] != 0) ++n;
    // From the end: each wide character lands at or after its own unit.
    for (size_t i = n + 1; i-- > 0;) {
        // Going forwards would destroy input: writing character 0 fills bytes 0 to 3, and unit 1
        // lies in bytes 2 and 3.
        wchar_t c = static_cast<wchar_t>((b[2 * i] << 8) | b[2 * i + 1]);
        memcpy(b + sizeof(wchar_t) * i, &c, sizeof c);
    }
}
