// Number texts under each number-format code, 64-bit arithmetic near its
// limits, unit texts and byte order.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "common/cu/cuByteOrder.h"
#include "common/cu/cuFormats.h"
#include "common/cu/cuNumber.h"

namespace {

// Checks number formatting, parsing and 64-bit arithmetic with tables that concentrate on limits:
// exact and too-small widths, values near UINT64_MAX, zero divisors and NaN. The separators are
// process-wide and set by setNumberFmt, so each test that compares formatted text selects a code
// first. Results are preset to recognisable values where a routine must either store something or
// leave the output alone.
struct SepCase {
    int code;
    char thousands;
    char decimal;
};

TEST(NumberFormatCodes, EachCodeSetsBothSeparators) {
    const SepCase cases[] = {
        {1, ',', '.'},  {2, ',', ','},  {3, ' ', ','}, {4, ' ', '.'},
        {5, '.', ','},  {6, '\'', ','}, {0, ',', '.'},  // the C locale has no thousands separator: ','
        {77, ',', '.'},                                 // unknown codes take the locale's as well
    };
    for (const SepCase &c : cases) {
        setNumberFmt(c.code);
        EXPECT_EQ(c.thousands, thousand_sep) << c.code;
        EXPECT_EQ(c.decimal, decimal_sep) << c.code;
        // The subsecond separator has no column of its own because it has to follow the decimal
        // one.
        EXPECT_EQ(decimal_sep, subsecond_sep) << c.code;
    }
}

// A null text means the call must be refused.
struct U64Case {
    const char *label;
    int code;
    uint64_t value;
    int width;
    const char *text;
};

// The width must cover digits, separators and the NUL. 1234567 needs 7 + 2 + 1 = 10, so 10
// succeeds and 9 is refused.
TEST(NumFormatUint64ToString, GroupsDigitsWithTheThousandsSeparator) {
    const U64Case cases[] = {
        {"million", 1, 1234567, 36, "1,234,567"},
        {"threeDigits", 1, 999, 36, "999"},
        {"fourDigits", 1, 1000, 36, "1,000"},
        {"zero", 1, 0, 36, "0"},
        {"exactWidth", 1, 1234567, 10, "1,234,567"},
        {"tooNarrow", 1, 1234567, 9, nullptr},
        {"largest", 1, UINT64_MAX, 36, "18,446,744,073,709,551,615"},
        {"dots", 5, 1234567, 36, "1.234.567"},
        {"blanks", 3, 1234567, 36, "1 234 567"},
        {"apostrophes", 6, 1234567, 36, "1'234'567"},
    };
    for (const U64Case &c : cases) {
        setNumberFmt(c.code);
        // The preset text shows whether a refused call wrote anything.
        char buf[40] = "untouched";
        char *r = numFormatUint64ToString(c.value, buf, (uint8_t)c.width);
        if (c.text == nullptr) {
            EXPECT_EQ(nullptr, r) << c.label;
            EXPECT_STREQ("untouched", buf) << c.label;
        } else {
            // This formatter starts at the front of the buffer, unlike numStrFormat, whose result
            // points further in.
            ASSERT_EQ(buf, r) << c.label;
            EXPECT_STREQ(c.text, r) << c.label;
        }
    }
    // The last table row left code 6 active.
    setNumberFmt(1);
    wchar_t wide[40];
    ASSERT_NE(nullptr, numFormatUint64ToString(1234567, wide, 36));
    EXPECT_STREQ(L"1,234,567", wide);
}

// err is the sum of the error codes expected in target[0], used when text is null.
struct StrCase {
    const char *label;
    int code;
    const char *digits;
    int width;
    int decimals;
    const char *text;
    int err;
};

// The last digits of the text become the decimals: 1234567 with 2 decimals splits into 12345 and
// 67, and a short 5 is filled up to 0.05. The sign takes no part in grouping, so -123 gets no
// separator. Null text with width 1 reports 1 + 4 = 5. 123,456 needs 7 characters, but width 4
// leaves 3, hence 16.
TEST(NumStrFormat, DecimalsSeparatorsAndErrors) {
    const StrCase cases[] = {
        {"padsDecimals", 1, "5", 36, 2, "0.05", 0},
        {"negativeGrouped", 1, "-1234", 36, 0, "-1,234", 0},
        {"negativeThreeDigits", 1, "-123", 36, 0, "-123", 0},
        {"negativeDecimals", 1, "-5", 36, 2, "-0.05", 0},
        {"europeanDecimals", 5, "1234567", 36, 2, "12.345,67", 0},
        {"nullText", 1, nullptr, 36, 0, nullptr, 1},
        {"longestText", 1, "12345678901234567890123456789012345", 60, 0,
         "12,345,678,901,234,567,890,123,456,789,012,345", 0},
        {"textTooLong", 1, "123456789012345678901234567890123456", 60, 0, nullptr, 2},
        {"widthTooSmall", 1, "1", 1, 0, nullptr, 4},
        {"errorsAddUp", 1, nullptr, 1, 0, nullptr, 5},
        {"targetTooShort", 1, "123456", 4, 0, nullptr, 16},
    };
    for (const StrCase &c : cases) {
        setNumberFmt(c.code);
        char target[64];
        // Filling with x makes the strlen check meaningful: it yields width - 1 only if the
        // leading blanks and the closing NUL were really written.
        memset(target, 'x', sizeof target);
        char *r = numStrFormat(c.digits, target, (uint8_t)c.width, (uint8_t)c.decimals);
        if (c.text) {
            ASSERT_NE(nullptr, r) << c.label;
            EXPECT_STREQ(c.text, r) << c.label;
            EXPECT_EQ((size_t)c.width - 1, strlen(target)) << c.label << ": right-aligned field";
        } else {
            EXPECT_EQ(nullptr, r) << c.label;
            EXPECT_EQ(c.err, (unsigned char)target[0]) << c.label;
        }
    }
}

// Code 2 uses a comma for both separators, so its text can't be split back into whole part and
// decimals by the separator alone.
TEST(NumStrFormat, BothSeparatorsUnderEachNumberCode) {
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {1, "12,345.67"}, {2, "12,345,67"}, {3, "12 345,67"},
        {4, "12 345.67"}, {5, "12.345,67"}, {6, "12'345,67"},
    };
    for (auto &c : cases) {
        setNumberFmt(c.code);
        char target[40];
        char *r = numStrFormat("1234567", target, 36, 2);
        ASSERT_NE(nullptr, r) << c.code;
        EXPECT_STREQ(c.text, r) << c.code;
    }
}

TEST(NumFormat32, RightAlignedFieldOfWidthMinusOne) {
    setNumberFmt(1);
    char buf[64];
    char *r = numFormatUint32ToString(1234567, buf, 12, 0);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("1,234,567", r);
    // Width 12 leaves 11 characters: two blanks and the nine of the number. r points past the
    // blanks, buf shows the whole field.
    EXPECT_STREQ("  1,234,567", buf);

    r = numFormatInt32ToString(-5, buf, 40, 2);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("-0.05", r);
    EXPECT_EQ(39u, strlen(buf));

    // A number wider than the field is refused rather than cut.
    EXPECT_EQ(nullptr, numFormatUint32ToString(1234567, buf, 5, 0));
    EXPECT_EQ(nullptr, numFormatUint32ToString(1, buf, 1, 0));
    // The cast selects the narrow overload; a bare nullptr would fit the wide one equally well.
    EXPECT_EQ(nullptr, numFormatUint32ToString(1, (char *)nullptr, 10, 0));
}

struct MegCase {
    uint64_t bytes;
    const char *text;
};

// Byte counts have no decimals, and their unit is a blank and B, which gives two blanks in a row.
// 1536 / 1024 gives 1.50. PB is the largest unit, so the biggest value, just under 2^64, shows as
// 2^64 / 2^50 = 16,384.00 PB.
TEST(NumFormatUint64ToMegKB, ChoosesTheUnit) {
    setNumberFmt(1);
    const MegCase cases[] = {
        {500, "500  B"},
        {1536, "1.50 KB"},
        {3ULL << 20, "3.00 MB"},
        {1073741824, "1.00 GB"},
        {1ULL << 40, "1.00 TB"},
        {1ULL << 50, "1.00 PB"},
        {UINT64_MAX, "16,384.00 PB"},
    };
    for (const MegCase &c : cases) {
        char buf[30];
        char *r = numFormatUint64ToMegKB(c.bytes, buf, 20);
        ASSERT_NE(nullptr, r);
        EXPECT_STREQ(c.text, r) << c.bytes;
        // The field is filled to width - 1 whatever the length of the number.
        EXPECT_EQ(19u, strlen(buf)) << c.bytes;
    }
}

struct ParseCase {
    const char *text;
    int rc;
    uint64_t value;
};

// 16E is 16 * 2^60 = 2^64, one more than fits, while 15E still does. A leading 0 means octal, so
// 010 is 8. A unit without a number and a negative number are both refused.
TEST(NumFormatStringToUint64, UnitsBasesAndOverflow) {
    const ParseCase cases[] = {
        {"4K", 0, 4096},       {"2g", 0, 2147483648ULL},
        {"1P", 0, 1ULL << 50}, {"15E", 0, 15ULL << 60},
        {"16E", 109, 0},       {"4B", 0, 4},
        {"123", 0, 123},       {"0x10", 0, 16},
        {"010", 0, 8},         {"10Q", 109, 0},
        {"", 109, 0},          {"K", 109, 0},
        {"-5", 109, 0},        {"18446744073709551616", 109, 0},
    };
    for (const ParseCase &c : cases) {
        // Starts at 777 because a failed parse must store 0, not keep the old value.
        uint64_t v = 777;
        EXPECT_EQ(c.rc, numFormatStringToUint64(c.text, &v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }
    uint64_t v = 0;
    EXPECT_EQ(109, numFormatStringToUint64((const char *)nullptr, &v));
    EXPECT_EQ(109, numFormatStringToUint64("1", nullptr));
    EXPECT_EQ(0, numFormatStringToUint64(L"8M", &v));
    EXPECT_EQ(8ULL << 20, v);
}

struct RatioCase {
    uint64_t source, stored;
    uint32_t ratio;
};

// The ratio is (source - stored) / source in hundredths of a percent, with a fraction rounded up:
// two thirds gives 6667, and a reduction barely above one half gives 5001. The rows near 2^62 and
// above would overflow if a size were simply multiplied by 10000.
TEST(NumReductionRatioX10k, ExactForAnySize) {
    const RatioCase cases[] = {
        {1000, 250, 7500},
        {1000, 0, 10000},
        {1000, 1200, 0},
        {0, 5, 0},
        {1000, 1000, 0},
        {1ULL << 62, 1ULL << 61, 5000},
        {3ULL << 60, 1ULL << 60, 6667},
        {UINT64_MAX, UINT64_MAX / 2, 5001},
        {UINT64_MAX, UINT64_MAX / 5000, 9999},
    };
    for (const RatioCase &c : cases)
        EXPECT_EQ(c.ratio, numReductionRatioX10k(c.source, c.stored))
            << c.source << "/" << c.stored;
}

struct PercentCase {
    uint64_t a, b;
    uint32_t pct;
};

// Fractions are cut off here: 1/3 gives 33, and UINT64_MAX / 2 falls just short of half, so it
// gives 49. UINT64_MAX is divisible by 3, which makes the 300 exact.
TEST(Percent64, NoOverflowNearTheLimits) {
    const PercentCase cases[] = {
        {1, 3, 33},
        {5, 0, 100},
        {0, 7, 0},
        {1ULL << 40, 1ULL << 41, 50},
        {1ULL << 63, 1ULL << 63, 100},
        {UINT64_MAX, UINT64_MAX, 100},
        {UINT64_MAX / 2, UINT64_MAX, 49},
        {UINT64_MAX, UINT64_MAX / 3, 300},
        {UINT64_MAX, 1, UINT32_MAX},  // beyond 32 bits: saturated
    };
    for (const PercentCase &c : cases) EXPECT_EQ(c.pct, Percent64(c.a, c.b)) << c.a << "/" << c.b;
}

TEST(Arithmetic64, MulAndDivAtTheLimits) {
    // Preset to 5 because Mul64 clears the flag even when, as here, the product 2^64 wraps to 0. A
    // caller can't use it to detect overflow.
    int16_t flag = 5;
    EXPECT_EQ(0u, Mul64(1ULL << 32, 1ULL << 32, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(UINT64_MAX - 1, Mul64(UINT64_MAX, 2, nullptr));

    // Division by zero gives quotient 0 and remainder 0. In the last row the divisor 2^32 splits
    // the value into its upper and lower 32 bits, both all ones.
    struct {
        uint64_t a, b, q, r;
    } div[] = {
        {10, 3, 3, 1},
        {2, 5, 0, 2},
        {0, 5, 0, 0},
        {5, 0, 0, 0},
        {UINT64_MAX, 1, UINT64_MAX, 0},
        {UINT64_MAX, 1ULL << 32, 0xFFFFFFFFULL, 0xFFFFFFFFULL},
    };
    for (auto &c : div) {
        uint64_t rem = 99;
        EXPECT_EQ(c.q, Div64(c.a, c.b, &rem)) << c.a << "/" << c.b;
        EXPECT_EQ(c.r, rem) << c.a << "/" << c.b;
    }
    EXPECT_DOUBLE_EQ(0.0, Div64byU64(0, 3));
    EXPECT_DOUBLE_EQ(0.0, Div64byU32(3, 0));
    EXPECT_DOUBLE_EQ(18446744073709551615.0, Div64byU64(UINT64_MAX, 1));
    EXPECT_DOUBLE_EQ(2.5, Div64byU32(5, 2));
}

TEST(I64Text, BasesRoundTrip) {
    struct {
        int base;
        const char *text;
    } cases[] = {
        {10, "18446744073709551615"},
        {16, "FFFFFFFFFFFFFFFF"},
        {8, "1777777777777777777777"},
    };
    for (auto &c : cases) {
        // Octal needs the most room: 64 bits take 22 digits, the first being 1, plus the NUL.
        char buf[23];
        ASSERT_EQ(buf, I64toCh(UINT64_MAX, buf, c.base));
        EXPECT_STREQ(c.text, buf);
        EXPECT_EQ(UINT64_MAX, ChtoI64(c.text, c.base));
    }
    char buf[23];
    // An unsupported base gives null when writing but 0 when reading, which looks the same as the
    // text for zero.
    EXPECT_EQ(nullptr, I64toCh(5, buf, 2));
    EXPECT_EQ(0u, ChtoI64("101", 2));
    EXPECT_EQ(0u, ChtoI64("zz", 10));
}

TEST(ByteOrder, MostSignificantByteFirst) {
    unsigned char two[2];
    // 2026 is 7 * 256 + 234, so the bytes are 07 and EA.
    SetTwo(two, 2026);
    EXPECT_EQ(0x07, two[0]);
    EXPECT_EQ(0xEA, two[1]);
    EXPECT_EQ(2026, GetTwo(two));

    const unsigned char four[4] = {0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(256u, GetFour(four));
    unsigned char f[4];
    // The top bit is set here and in the eight-byte value below, so a sign extension while joining
    // the bytes would show.
    SetFour(f, 0xF1020304u);
    EXPECT_EQ(0xF1, f[0]);
    EXPECT_EQ(0x04, f[3]);
    EXPECT_EQ(0xF1020304u, GetFour(f));

    unsigned char eight[8];
    SetEight(eight, 0x8102030405060708ULL);
    const unsigned char expect[8] = {0x81, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, memcmp(expect, eight, 8));
    EXPECT_EQ(0x8102030405060708ULL, GetEight(eight));
}

TEST(TransferRate, KilobytesPerSecondWithTwoDecimals) {
    setNumberFmt(1);
    char buf[40];
    // 2^20 bytes are 1024 KB, moved in 1,000,000 microseconds, or one second. A duration of zero
    // gives 0.00 instead of a division by zero.
    EXPECT_STREQ("1,024.00", numCalcXferRate(1ULL << 20, buf, 1000000.0));
    EXPECT_STREQ("0.00", numCalcXferRate(1ULL << 20, buf, 0.0));
    EXPECT_DOUBLE_EQ(512.0, numCalcOnlyXferRate(1ULL << 20, 2000000.0));
    // Five elements hold four characters and the NUL, so the wide form cuts 1,024.00 short where
    // the integer formatters would refuse.
    wchar_t wide[5];
    numCalcXferRate(1ULL << 20, 1000000.0, wide, 5);
    EXPECT_STREQ(L"1,02", wide);  // at most size - 1 characters
}

// The ceiling is UINT64_MAX read as hundredths, which gives the .15 at the end. NaN and negative
// durations give 0.00, and the percentage is held within 0 to 99 even for infinities.
TEST(TransferRate, OutOfRangeAndNaNAreClamped) {
    setNumberFmt(1);
    char buf[40];
    EXPECT_STREQ("184,467,440,737,095,516.15", numCalcXferRate(UINT64_MAX, buf, 1.0));
    EXPECT_STREQ("184,467,440,737,095,516.15", numCalcXferRate(1, buf, 1e-300));
    EXPECT_STREQ("0.00", numCalcXferRate(1ULL << 20, buf, nan("")));
    EXPECT_STREQ("0.00", numCalcXferRate(1ULL << 20, buf, -1000000.0));
    EXPECT_EQ(0, numCalcXferPercentage(100, nan("")));
    EXPECT_EQ(99, numCalcXferPercentage(100, HUGE_VAL));
    EXPECT_EQ(0, numCalcXferPercentage(100, -HUGE_VAL));
}

// Progress isn't linear: half of the total already shows 70. Reaching or passing the total still
// shows 99, and a total of 0 gives 0.
TEST(TransferPercentage, GrowsFastAndStaysBelow100) {
    EXPECT_EQ(0, numCalcXferPercentage(100, 0));
    EXPECT_EQ(99, numCalcXferPercentage(100, 100));
    EXPECT_EQ(99, numCalcXferPercentage(100, 250));
    EXPECT_EQ(70, numCalcXferPercentage(100, 50));
    EXPECT_EQ(0, numCalcXferPercentage(0, 5));
}

TEST(Uint160, WordsInOrder) {
    dsUint160_t v = Set160(1, 2, 3, 4, 5);
    EXPECT_EQ(1u, v.word[0]);
    EXPECT_EQ(5u, v.word[4]);
    // A single word goes into the last, least significant position.
    dsUint160_t m = Make160(9);
    EXPECT_EQ(0u, m.word[0]);
    EXPECT_EQ(9u, m.word[4]);
}

}  // namespace
