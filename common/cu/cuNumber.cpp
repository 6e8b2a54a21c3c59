// Decimal texts, unit texts, rates and 64-bit arithmetic.
#include "common/cu/cuNumber.h"

#include <ctype.h>
#include <errno.h>
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "common/cu/cuFormats.h"

namespace {

const int kFieldWidth = 35;      /* numStrFormat field of the 32-bit formatters */
const size_t kMaxDigitText = 36; /* numStrFormat accepts shorter texts only */
const int kI64TextSize = 23;     /* 22 octal digits of 2^64 - 1 and the NUL */

/* Narrow to wide byte by byte: separators are single bytes of the locale. */
wchar_t *widen(const char *in, wchar_t *out, size_t size) {
    size_t i = 0;
    for (; in[i] && i + 1 < size; ++i) out[i] = (wchar_t)(unsigned char)in[i];
    out[i] = L'\0';
    return out;
}

/* Formats through numStrFormat in a 35-byte field and places the field in
 * buf (width - 1 characters). Null when the number does not fit. */
char *placeField(const char *digits, char *buf, uint8_t width, uint8_t decimals) {
    if (buf == nullptr || width < 2) return nullptr;
    char field[kFieldWidth + 1];
    char *start = numStrFormat(digits, field, kFieldWidth, decimals);
    if (start == nullptr) {
        buf[0] = '\0';
        return nullptr;
    }
    const int fieldLen = kFieldWidth - 1;
    int numOffset = (int)(start - field);
    if (width > kFieldWidth) {
        int pad = width - kFieldWidth;
        memset(buf, ' ', (size_t)pad);
        memcpy(buf + pad, field, (size_t)fieldLen + 1);
        return buf + pad + numOffset;
    }
    int keep = width - 1;
    // Surplus blanks on the left are cut to leave width - 1 characters. 1,234,567 starts at offset
    // 25: width 10 cuts 34 - 9 = 25 and just fits, width 9 would cut 26 and is refused.
    int cut = fieldLen - keep;
    if (numOffset < cut) { /* the left part would be lost */
        buf[0] = '\0';
        return nullptr;
    }
    memcpy(buf, field + cut, (size_t)keep + 1);
    return buf + (numOffset - cut);
}

// Runs narrowFn on a scratch buffer of width bytes. Widening yields one character per byte, so the
// offset of the returned pointer carries over to buf.
template <typename Fn>
wchar_t *wideOf(wchar_t *buf, uint8_t width, Fn narrowFn) {
    if (buf == nullptr || width < 2) return nullptr;
    std::string tmp((size_t)width, '\0');
    char *r = narrowFn(&tmp[0]);
    if (r == nullptr) {
        buf[0] = L'\0';
        return nullptr;
    }
    widen(tmp.c_str(), buf, width);
    return buf + (r - tmp.c_str());
}

}  // namespace

// width counts the NUL: 1234567 has 7 digits and 2 separators, so it needs 10. The text starts at
// buf[0] without padding, and a width too small leaves buf untouched.
char *numFormatUint64ToString(uint64_t value, char *buf, uint8_t width) {
    if (buf == nullptr) return nullptr;
    char digits[kI64TextSize];
    I64toCh(value, digits, 10);
    int n = (int)strlen(digits);
    int seps = n > 3 ? (n - 1) / 3 : 0;
    if (width < n + seps + 1) return nullptr;

    char text[kI64TextSize + 8];
    int pos = n + seps;
    text[pos] = '\0';
    for (int i = n - 1, k = 0; i >= 0; --i, ++k) {
        if (k > 0 && k % 3 == 0) text[--pos] = thousand_sep;
        text[--pos] = digits[i];
    }
    memcpy(buf, text, (size_t)(n + seps) + 1);
    return buf;
}

wchar_t *numFormatUint64ToString(uint64_t value, wchar_t *buf, uint8_t width) {
    return wideOf(buf, width, [&](char *b) { return numFormatUint64ToString(value, b, width); });
}

// Expects digits with an optional leading '-'; the last decimals of them go behind the decimal
// separator. "-1234567" with 2 decimals and width 12 gives one blank and "-12,345.67", and the
// result points at the '-'. On failure the result is null and target[0] holds a code, not text:
// the sum of 1, 2 and 4 for bad arguments, or 16 for a field too narrow. One byte of target must
// be writable even when width is 0.
char *numStrFormat(const char *digits, char *target, uint8_t width, uint8_t decimals) {
    if (target == nullptr) return nullptr;
    int err = 0;
    if (digits == nullptr)
        err += 1;
    else if (strlen(digits) >= kMaxDigitText)
        err += 2;
    if (width < 2) err += 4;
    if (err) {
        target[0] = (char)err;
        return nullptr;
    }

    memset(target, ' ', (size_t)width - 1);
    target[width - 1] = '\0';

    std::string text(digits);
    bool negative = !text.empty() && text[0] == '-';
    size_t first = negative ? 1 : 0;
    // Zeros go in behind the sign until one integer digit stands before the decimals: "-5" with 2
    // decimals becomes "-005" and prints as -0.05.
    if (decimals > 0)
        while (text.size() - first < (size_t)decimals + 1) text.insert(first, 1, '0');

    int pos = width - 2; /* next position to write, from the right */
    int written = 0;     /* digits of the integer part written */
    auto put = [&](char c) {
        if (pos < 0) return false;
        target[pos--] = c;
        return true;
    };
    int i = (int)text.size() - 1;
    for (int k = 0; k < decimals && i >= (int)first; ++k, --i)
        if (!put(text[(size_t)i])) goto tooShort;
    if (decimals > 0 && !put(decimal_sep)) goto tooShort;
    for (; i >= 0; --i) {
        char c = text[(size_t)i];
        if (c != '-' && written > 0 && written % 3 == 0)
            if (!put(thousand_sep)) goto tooShort;
        if (!put(c)) goto tooShort;
        if (c != '-') ++written;
    }
    return target + pos + 1;

tooShort:
    memset(target, ' ', (size_t)width - 1);
    target[0] = 16;
    return nullptr;
}

char *numFormatInt32ToString(int32_t value, char *buf, uint8_t width, uint8_t decimals) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", value);
    return placeField(digits, buf, width, decimals);
}

char *numFormatUint32ToString(uint32_t value, char *buf, uint8_t width, uint8_t decimals) {
    char digits[16];
    snprintf(digits, sizeof digits, "%u", value);
    return placeField(digits, buf, width, decimals);
}

wchar_t *numFormatInt32ToString(int32_t value, wchar_t *buf, uint8_t width, uint8_t decimals) {
    return wideOf(buf, width,
                  [&](char *b) { return numFormatInt32ToString(value, b, width, decimals); });
}

wchar_t *numFormatUint32ToString(uint32_t value, wchar_t *buf, uint8_t width, uint8_t decimals) {
    return wideOf(buf, width,
                  [&](char *b) { return numFormatUint32ToString(value, b, width, decimals); });
}

// Carries the scaled number as an integer of hundredths: 1536 bytes give 150, shown as "1.50 KB".
// The text is right-aligned in width - 1 characters and cut there if longer; the result skips the
// leading blanks.
char *numFormatUint64ToMegKB(uint64_t bytes, char *buf, uint8_t width) {
    if (buf == nullptr || width < 1) return nullptr;
    static const struct {
        int shift;
        const char *unit;
    } kUnits[] = {
        {50, "PB"},
        {40, "TB"},
        {30, "GB"},
    };
    uint32_t shown;
    uint8_t decimals = 2;
    const char *unit = nullptr;
    if (bytes < 1024) {
        shown = (uint32_t)bytes;
        decimals = 0;
        unit = " B";
    } else if (bytes < (1ULL << 20)) {
        shown = (uint32_t)(bytes * 100 / 1024);
        unit = "KB";
    } else if (bytes < (1ULL << 30)) {
        shown = (uint32_t)(bytes * 100 / (1ULL << 20));
        unit = "MB";
    } else {
        shown = 0;
        for (const auto &u : kUnits) {
            if (bytes >= (1ULL << u.shift)) {
                // Adding 0.005 before the factor 100 rounds to the nearest hundredth, where the KB
                // and MB branches truncate.
                shown = (uint32_t)((Div64byU64(bytes, 1ULL << u.shift) + 0.005) * 100);
                unit = u.unit;
                break;
            }
        }
    }
    char number[41];
    char *num = numFormatUint32ToString(shown, number, 40, decimals);
    if (num == nullptr) num = number;
    int field = (int)width - (int)strlen(unit) - 2;
    if (field < 0) field = 0;
    std::string text((size_t)field + strlen(num) + strlen(unit) + 2, '\0');
    snprintf(&text[0], text.size(), "%*s %s", field, num, unit);
    snprintf(buf, width, "%s", text.c_str());
    char *p = buf;
    while (*p == ' ') ++p;
    return p;
}

wchar_t *numFormatUint64ToMegKB(uint64_t bytes, wchar_t *buf, uint8_t width) {
    return wideOf(buf, width, [&](char *b) { return numFormatUint64ToMegKB(bytes, b, width); });
}

// Units of 1024 bytes per second: 2048 bytes in 500000 microseconds are 2 / 0.5 = 4. A time of 0
// gives 0.
double numCalcOnlyXferRate(uint64_t bytes, double microseconds) {
    double seconds = microseconds / 1000000.0;
    if (seconds == 0.0) return 0.0;
    return ((double)bytes / 1024.0) / seconds;
}

void numCalcXferRate(uint64_t bytes, double microseconds, wchar_t *buf, size_t size) {
    if (buf == nullptr || size == 0) return;
    // A time of NaN, a negative or a tiny one gives a rate that no integer
    // holds: the hundredths are clamped to what 64 bits hold, NaN counts as 0.
    const double cents = numCalcOnlyXferRate(bytes, microseconds) * 100.0;
    uint64_t whole = 0;
    if (cents >= 18446744073709551616.0)
        whole = UINT64_MAX;
    else if (cents > 0)
        whole = (uint64_t)cents;
    // A rate of 4 arrives here as 400 and prints as 4.00. The largest value has 20 digits and
    // takes 26 characters with separators, so it fits the field and the 34 wide characters of the
    // narrow overload.
    char digits[kI64TextSize];
    I64toCh(whole, digits, 10);
    char field[37];
    const char *text = numStrFormat(digits, field, 36, 2);
    if (text == nullptr) text = "";
    widen(text, buf, size);
}

char *numCalcXferRate(uint64_t bytes, char *buf, double microseconds) {
    if (buf == nullptr) return nullptr;
    wchar_t wide[34];
    numCalcXferRate(bytes, microseconds, wide, 34);
    size_t i = 0;
    for (; wide[i]; ++i) buf[i] = (char)wide[i];
    buf[i] = '\0';
    return buf;
}

// Follows a quarter sine wave, so the figure climbs quickly at first and slowly towards the end:
// half of total gives 70, all of it 99. The clamps keep the angle between 0 and 1.57, where the
// sine only rises.
int numCalcXferPercentage(uint32_t total, double done) {
    if (total == 0) return 0;
    if (!(done > 0)) done = 0; /* NaN too */
    if (done > total) done = total;
    return (int)(sin(done / total * 1.57) * 100);
}

// Base 0 lets strtoull read "0x10" as 16 and "010" as 8. Unit letters stand for powers of 1024, in
// either case. Only the character right behind the number is checked, so "10MB" reads like "10M"
// while "10 M" is refused.
int numFormatStringToUint64(const char *text, uint64_t *result) {
    if (result == nullptr) return NUM_RC_INVALID;
    *result = 0;
    if (text == nullptr || *text == '\0') return NUM_RC_INVALID;

    const char *p = text;
    while (isspace((unsigned char)*p)) ++p;
    if (!isdigit((unsigned char)*p)) return NUM_RC_INVALID; /* no sign, no empty number */

    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(p, &end, 0);
    if (errno != 0 || end == p) return NUM_RC_INVALID;

    int power;
    switch (toupper((unsigned char)*end)) {
        case '\0':
        case 'B': power = 0; break;
        case 'K': power = 1; break;
        case 'M': power = 2; break;
        case 'G': power = 3; break;
        case 'T': power = 4; break;
        case 'P': power = 5; break;
        case 'E': power = 6; break;
        default: return NUM_RC_INVALID;
    }
    // Checked before shifting, because bits pushed out at the top would vanish unnoticed: for 'E'
    // the shift is 60 and the largest number 15.
    if (power > 0 && v > (UINT64_MAX >> (10 * power))) return NUM_RC_INVALID;
    *result = (uint64_t)v << (10 * power);
    return NUM_RC_OK;
}

int numFormatStringToUint64(const wchar_t *text, uint64_t *result) {
    if (text == nullptr || result == nullptr)
        return numFormatStringToUint64((const char *)nullptr, result);
    size_t need = wcstombs(nullptr, text, 0);
    if (need == (size_t)-1) {
        *result = 0;
        return NUM_RC_INVALID;
    }
    char *narrow = (char *)malloc(need + 1);
    if (narrow == nullptr) return NUM_RC_NOMEM;
    wcstombs(narrow, text, need + 1);
    int rc = numFormatStringToUint64(narrow, result);
    free(narrow);
    return rc;
}

// Share saved in hundredths of a percent: 1000 bytes stored as 250 give 10000 - 2500 = 7500. An
// empty source or data that did not shrink gives 0. The product is taken in 128 bits since
// storedSize * 10000 can exceed 64.
uint32_t numReductionRatioX10k(uint64_t sourceSize, uint64_t storedSize) {
    if (sourceSize == 0) return 0;
    unsigned __int128 part = (unsigned __int128)storedSize * 10000 / sourceSize;
    return part >= 10000 ? 0 : (uint32_t)(10000 - part);
}

uint64_t Mul64(uint64_t a, uint64_t b, int16_t *overflow) {
    if (overflow) *overflow = 0;
    return a * b;
}

// A zero divisor gives quotient and remainder 0 instead of a trap.
uint64_t Div64(uint64_t a, uint64_t b, uint64_t *remainder) {
    if (a == 0 || b == 0) {
        if (remainder) *remainder = 0;
        return 0;
    }
    if (remainder) *remainder = a % b;
    return a / b;
}

double Div64byU64(uint64_t a, uint64_t b) {
    return (a == 0 || b == 0) ? 0.0 : (double)a / (double)b;
}

double Div64byU32(uint64_t a, uint32_t b) {
    return (a == 0 || b == 0) ? 0.0 : (double)a / (double)b;
}

// Truncates, so 1 of 3 is 33. The divisor is tested first, which makes 0 of 0 count as 100;
// results above 100 are possible and stop at UINT32_MAX.
uint32_t Percent64(uint64_t a, uint64_t b) {
    if (b == 0) return 100;
    if (a == 0) return 0;
    unsigned __int128 q = (unsigned __int128)a * 100 / b;
    return q > UINT32_MAX ? UINT32_MAX : (uint32_t)q;
}

// buf must hold the longest text of the base with its NUL: 21 bytes for decimal, 17 for
// hexadecimal, 23 for octal. Another base returns null and leaves buf as it was.
char *I64toCh(uint64_t value, char *buf, int base) {
    if (buf == nullptr) return nullptr;
    const char *fmt;
    switch (base) {
        case 10: fmt = "%" PRIu64; break;
        case 16: fmt = "%" PRIX64; break;
        case 8: fmt = "%" PRIo64; break;
        default: return nullptr;
    }
    snprintf(buf, kI64TextSize, fmt, value);
    return buf;
}

// Reading stops at the first character that is no digit of the base, so "12ab" in base 10 is 12. A
// text without a number and an unsupported base give 0, just like a real zero.
uint64_t ChtoI64(const char *text, int base) {
    if (text == nullptr) return 0;
    uint64_t v = 0;
    int n;
    switch (base) {
        case 10: n = sscanf(text, "%" SCNu64, &v); break;
        case 16: n = sscanf(text, "%" SCNx64, &v); break;
        case 8: n = sscanf(text, "%" SCNo64, &v); break;
        default: return 0;
    }
    return n == 1 ? v : 0;
}

dsUint160_t Set160(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    dsUint160_t r = {{w0, w1, w2, w3, w4}};
    return r;
}

// The value lands in the last of the five words, so Make160(7) equals Set160(0, 0, 0, 0, 7).
dsUint160_t Make160(uint32_t w) {
    return Set160(0, 0, 0, 0, w);
}
