// Fuzz target of the date, time and number texts: the date and time parsers
// (in the current formats and in a format from the input), the format
// checks, the 14-digit date, the number parsers and formatters, and the
// rate and percentage of a transfer from raw doubles. Run with the
// undefined-behaviour checks, an out-of-range conversion of a double to an
// integer is a finding.
//
// Input: byte 0 chooses the date, time and number format codes; bytes 1-16
// are two raw doubles and bytes 17-24 a 64-bit count; the rest is a text,
// split at its first '|' into a format and a text for the format parsers.
#include <stdint.h>
#include <string.h>

#include <string>

#include "common/cu/cuDate.h"
#include "common/cu/cuFormats.h"
#include "common/cu/cuNumber.h"
#include "fuzz/FuzzInput.h"

namespace {

template <typename T>
T take(const uint8_t *data) {
    T v;
    memcpy(&v, data, sizeof v);
    return v;
}

void dates(const std::string &text) {
    nfDate d;
    memset(&d, 0, sizeof d);
    dateParse(text.c_str(), &d);
    timeParse(text.c_str(), &d);
    dateConvert(text.c_str(), &d);
    char dateText[DATE_TEXT_SIZE + 1], timeText[DATE_TEXT_SIZE + 1];
    dateFmt(&d, dateText, timeText);
    dateNfTimeToString(&d, timeText);
    nfDate later;
    dateIncr(&d, static_cast<int>(text.size()) - 100, &later);
    dateCmp(&d, &later);
    makedate(makeday(&d), &later);
    char sep = 0;
    validateDateFmtStr(text.c_str(), sep);
    validateTimeFmtStr(text.c_str(), sep);
    const size_t bar = text.find('|');
    if (bar != std::string::npos) {
        const std::string format = text.substr(0, bar), value = text.substr(bar + 1);
        strpDate(value.c_str(), format.c_str(), &d);
        strpTime(value.c_str(), format.c_str(), &d);
    }
}

void numbers(const std::string &text, double a, double b, uint64_t count) {
    uint64_t v = 0;
    numFormatStringToUint64(text.c_str(), &v);
    ChtoI64(text.c_str(), 10);
    ChtoI64(text.c_str(), 16);
    char buf[300];
    const uint8_t width = static_cast<uint8_t>(count & 0xFF);
    numStrFormat(text.c_str(), buf, width, static_cast<uint8_t>((count >> 8) & 7));
    numFormatUint64ToString(v, buf, width);
    numFormatInt32ToString(static_cast<int32_t>(count), buf, width,
                           static_cast<uint8_t>((count >> 8) & 7));
    numFormatUint64ToMegKB(count, buf, width);
    char rate[40];
    numCalcXferRate(count, rate, a);
    wchar_t wide[40];
    numCalcXferRate(v, b, wide, 40);
    numCalcOnlyXferRate(count, b);
    numCalcXferPercentage(static_cast<uint32_t>(count), a);
    numReductionRatioX10k(count, v);
    Percent64(count, v);
    uint64_t rem = 0;
    if (v != 0) Div64(count, v, &rem);
    Div64byU64(count, v);
    I64toCh(count, buf, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 25) return 0;
    setDateFmt(data[0] % 6);
    setTimeFmt((data[0] / 6) % 5);
    setNumberFmt((data[0] / 30) % 7);
    const double a = take<double>(data + 1), b = take<double>(data + 9);
    const uint64_t count = take<uint64_t>(data + 17);
    const std::string text = fuzzin::text(data + 25, size - 25);
    dates(text);
    numbers(text, a, b, count);
    return 0;
}
