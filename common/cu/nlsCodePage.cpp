// Single-byte code pages to and from UCS-2.
#include "common/cu/nlsCodePage.h"

namespace {
#include "common/cu/nlsCodePageTables.inc"

// Translates between single-byte text and UCS-2 for four code pages, each backed by a 256-entry
// table that both directions obtain through nlsGetUCSTable. Decoding is one lookup per byte, while
// encoding copies plain ASCII directly and searches the table only for the upper half of pages 437
// and 850. The value 0xFFFF marks an entry without a mapping, so neither direction accepts it as a
// character.
const uint16_t kUndefined = 0xFFFF;

bool isControl(uint16_t c) {
    return c < 32 || c == 127;
}
}  // namespace

const uint16_t *nlsGetUCSTable(int codePage) {
    switch (codePage) {
        case 367: return ucsTable367;
        case 437: return ucsTable437;
        case 819: return ucsTable819;
        case 850: return ucsTable850;
        default: return nullptr;
    }
}

int nlsLocalToUcs(int codePage, const unsigned char *text, size_t length, uint16_t *out,
                  size_t outSize, size_t *written) {
    if (written) *written = 0;
    const uint16_t *table = nlsGetUCSTable(codePage);
    if (table == nullptr) return NLSCP_BADPAGE;
    // Tested after the page, so an unsupported page is reported even for empty text.
    if (length == 0 || text == nullptr) return NLSCP_OK;
    if (out == nullptr || outSize < length) return NLSCP_NOROOM;
    for (size_t i = 0; i < length; ++i) {
        uint16_t u = table[text[i]];
        if (u == kUndefined) return NLSCP_UNDEFINED;
        out[i] = u;
    }
    if (written) *written = 2 * length;
    return NLSCP_OK;
}

int nlsUcsToLocal(int codePage, const uint16_t *in, size_t inBytes, unsigned char *out,
                  size_t outSize, size_t *written) {
    if (written) *written = 0;
    const uint16_t *table = nlsGetUCSTable(codePage);
    if (table == nullptr) return NLSCP_BADPAGE;
    size_t count = inBytes / 2;
    // The extra byte holds the closing NUL; an odd last input byte was dropped by the division.
    if (out == nullptr || outSize < count + 1) return NLSCP_NOROOM;
    for (size_t i = 0; i < count; ++i) {
        uint16_t c = in[i];
        if (c == kUndefined || isControl(c)) return NLSCP_UNDEFINED;
        int byte = -1;
        if (c < 127) {
            byte = c;
        } else if (codePage == 819) {
            // 128 to 159 leave byte at -1 and are refused.
            if (c >= 160 && c <= 255) byte = c;
        } else if (codePage == 437 || codePage == 850) {
            for (int b = 128; b < 256; ++b)
                if (table[b] == c) {
                    byte = b;
                    break;
                }
        }
        if (byte < 0) return NLSCP_UNDEFINED;
        out[i] = (unsigned char)byte;
    }
    out[count] = '\0';
    if (written) *written = count;
    return NLSCP_OK;
}
