// Numeric services: decimal texts with the process's separators
// (cuFormats.h), byte counts with units, transfer rates, reduction ratio,
// unit-suffixed text to number, 64-bit arithmetic and the 160-bit type.
// Widths are unsigned 8-bit counts that include the terminating NUL.
#ifndef COMMON_CU_CUNUMBER_H
#define COMMON_CU_CUNUMBER_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

/* Five 32-bit words, most significant first. */
struct dsUint160_t {
    uint32_t word[5];
};

/* Result codes of numFormatStringToUint64. */
enum { NUM_RC_OK = 0, NUM_RC_NOMEM = 102, NUM_RC_INVALID = 109 };

/* Decimal text with thousands separators; null (buffer untouched) when the
 * width is below digits + separators + 1. */
char *numFormatUint64ToString(uint64_t value, char *buf, uint8_t width);
wchar_t *numFormatUint64ToString(uint64_t value, wchar_t *buf, uint8_t width);

/* Right-aligned in the buffer with the given decimals; the result points at
 * the number's first character; null for a null buffer or a width below 2. */
char *numFormatInt32ToString(int32_t value, char *buf, uint8_t width, uint8_t decimals);
char *numFormatUint32ToString(uint32_t value, char *buf, uint8_t width, uint8_t decimals);
wchar_t *numFormatInt32ToString(int32_t value, wchar_t *buf, uint8_t width, uint8_t decimals);
wchar_t *numFormatUint32ToString(uint32_t value, wchar_t *buf, uint8_t width, uint8_t decimals);

/* Formats a digit text ("-" allowed first) into target (width - 1 blanks,
 * number at the right). Null on error with the code in target[0]:
 * 1 null text, 2 text of 36 characters or more, 4 width below 2 (added up),
 * 16 target too short. */
char *numStrFormat(const char *digits, char *target, uint8_t width, uint8_t decimals);

/* "%*s %s": the count in B, KB, MB, GB, TB or PB; points past leading blanks. */
char *numFormatUint64ToMegKB(uint64_t bytes, char *buf, uint8_t width);
wchar_t *numFormatUint64ToMegKB(uint64_t bytes, wchar_t *buf, uint8_t width);

/* Kilobytes per second with two decimals (at most size - 1 characters). */
void numCalcXferRate(uint64_t bytes, double microseconds, wchar_t *buf, size_t size);
char *numCalcXferRate(uint64_t bytes, char *buf, double microseconds); /* buf >= 34 */
double numCalcOnlyXferRate(uint64_t bytes, double microseconds);
int numCalcXferPercentage(uint32_t total, double done);

/* Text (decimal, 0x hex, 0 octal) with an optional unit B K M G T P E
 * (powers of 1024): NUM_RC_OK or NUM_RC_INVALID (result 0 on overflow);
 * the wide form also NUM_RC_NOMEM. */
int numFormatStringToUint64(const char *text, uint64_t *result);
int numFormatStringToUint64(const wchar_t *text, uint64_t *result);

/* Reduction from source to stored size in hundredths of a percent
 * (0..10000); 0 for an empty source or a stored size above the source. */
uint32_t numReductionRatioX10k(uint64_t sourceSize, uint64_t storedSize);

/* a * b modulo 2^64; *overflow (may be null) is cleared. */
uint64_t Mul64(uint64_t a, uint64_t b, int16_t *overflow);
/* a / b and *remainder; 0 and remainder 0 when either is 0. */
uint64_t Div64(uint64_t a, uint64_t b, uint64_t *remainder);
double Div64byU64(uint64_t a, uint64_t b); /* 0.0 when either is 0 */
double Div64byU32(uint64_t a, uint32_t b);
/* a * 100 / b without overflow; 100 for b = 0, 0 for a = 0; results above
 * UINT32_MAX give UINT32_MAX. */
uint32_t Percent64(uint64_t a, uint64_t b);

/* Text of a value in base 10, 16 (capital letters) or 8; null for another
 * base. The buffer holds at least 23 bytes. */
char *I64toCh(uint64_t value, char *buf, int base);
/* The value of a text in base 10, 16 or 8; 0 for another base or no number. */
uint64_t ChtoI64(const char *text, int base);

dsUint160_t Set160(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);
dsUint160_t Make160(uint32_t w);

#endif
