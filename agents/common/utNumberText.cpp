// Number texts of the console helpers: byte counts with a unit and decimal
// numbers, in the process's thousands and decimal separators.
#include <stdlib.h>
#include <string.h>

#include "agents/common/utConsole.h"
#include "common/cu/cuFormats.h"
#include "common/cu/cuNumber.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/ut/pkStdio.h"
#include "qeloMessages.h"

namespace {

const char *const kUnits[] = {" B", "KB", "MB", "GB", "TB", "PB", "EB"};

// The message's text into out (size bytes), or false.
bool formatNumber(int msgNum, double value, char *out, size_t size) {
    nlsText text = nlText(msgNum, value);
    if (!text) return false;
    pkSprintf(0, out, size, "%s", text.get());
    return true;
}

}  // namespace

void formatSizeInBytesToString(uint64_t bytes, char *out) {
    if (out == nullptr) return;
    out[0] = '\0';
    uint64_t n = bytes, dividend = bytes;
    unsigned divisions = 0;
    while (n >= 9999) {
        dividend = n;
        n = Div64(n, 1024, nullptr);
        ++divisions;
    }
    const double shown = divisions == 0 ? static_cast<double>(bytes) : dividend / 1024.0;
    char num[QELO_SIZE_TEXT_SIZE];
    if (!formatNumber(MSG_SIZE_FIGURE, shown, num, sizeof num)) return;
    const size_t len = strlen(num);
    // "dddd.dd" in eight: the decimal separator, and the thousands one
    // after a four-digit integer part.
    if (len == 8) {
        num[len - 3] = decimal_sep;
        if (num[1] != ' ') {
            num[0] = num[1];
            num[1] = thousand_sep;
        }
    }
    pkSprintf(0, out, QELO_SIZE_TEXT_SIZE, "%s%s", num, kUnits[divisions]);
}

void formatDouble(double value, char *out, int decimals) {
    if (out == nullptr) return;
    char num[QELO_DOUBLE_TEXT_SIZE];
    if (!formatNumber(decimals == 3 ? MSG_THREE_DECIMALS : MSG_TWO_DECIMALS, value, num,
                      sizeof num)) {
        out[0] = '\0';
        return;
    }
    // Sign, integer digits grouped by three from the point, the point.
    const char *p = num;
    size_t o = 0;
    const size_t room = QELO_DOUBLE_TEXT_SIZE - 1;
    for (; *p == ' ' || *p == '-' || *p == '+'; ++p)
        if (o < room) out[o++] = *p;
    size_t digits = strspn(p, "0123456789");
    for (size_t i = 0; i < digits && o < room; ++i) {
        if (i > 0 && (digits - i) % 3 == 0 && o < room) out[o++] = thousand_sep;
        if (o < room) out[o++] = p[i];
    }
    p += digits;
    if (*p == '.' && o < room) {
        out[o++] = decimal_sep;
        ++p;
    }
    while (*p && o < room) out[o++] = *p++;
    out[o] = '\0';
}
