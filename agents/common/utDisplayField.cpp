// Texts laid out for display: fixed-width fields and help topics.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/ut/pkStdio.h"

// Writes exactly width bytes plus the terminator, so out needs width + 1 bytes. Width counts
// bytes, not screen columns. Null text gives a field of blanks.
void formatDisplayField(const char *text, char *out, int width) {
    if (out == nullptr || width < 0) return;
    size_t w = static_cast<size_t>(width), used = 0;
    if (text) {
        mbstate_t state;
        memset(&state, 0, sizeof state);
        size_t left = strlen(text);
        while (left > 0) {
            size_t n = mbrlen(text + used, left, &state);
            // An invalid or cut-off sequence is taken as one byte, and the state is cleared since
            // it is no longer usable for the next character.
            if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
                memset(&state, 0, sizeof state);
                n = 1;
            }
            if (used + n > w) break;  // a character is taken whole or not at all
            memcpy(out + used, text + used, n);
            used += n;
            left -= n;
        }
    }
    memset(out + used, ' ', w - used);
    out[w] = '\0';
}

char *nlsGetHelpTopic(char *out, size_t size, int msgNum, ...) {
    if (out == nullptr || size == 0) return out;
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(msgNum, args);
    va_end(args);
    // Without a text, out keeps its earlier content. Going through "%s" keeps percent signs in the
    // message from being read as formats.
    if (text) pkSprintf(0, out, size, "%s", text.get());
    return out;
}
