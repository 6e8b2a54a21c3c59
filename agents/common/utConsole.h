// Console helpers of the utilities: paged printing of numbered messages,
// typed answers, yes/no and choice prompts whose accepted letters come from
// the message catalogue, and number and size texts in the process's
// separators. The terminal itself is agents/common/unx/psConsole.h.
//
// The last group serves callers outside the utilities' commands (the
// administrative helpers): case bits, name patterns, dates written with
// separators, display fields, decimal texts and reduction ratios.
//
// Single-threaded use by the utilities; messages go through the started
// message system.
#ifndef AGENTS_COMMON_UTCONSOLE_H
#define AGENTS_COMMON_UTCONSOLE_H

#include <stddef.h>
#include <stdint.h>

#include "agents/common/zpmapi.h"

struct nfDate;

// Prints one line, the message msgNum with its inserts, and counts it in
// *lineCount (the lines of the current page; the caller starts it at 0 and
// passes the same counter for a whole listing). Once the page is full
// (rows - 1 lines) the prompt for Enter (message 485) is shown and waited
// for first, unless standard output is a file or a pipe; then the page
// starts again. Prints nothing when a message cannot be formatted. The
// message number is an int: va_start after a promoted parameter is undefined.
void printMsgToScreen(unsigned *lineCount, int msgNum, ...);

// One line of standard input (at most 1023 characters) without its newline
// and leading blanks, at most size - 1 characters into answer; empty at end
// of input.
void ReadAnswer(char *answer, int size);
// ReadAnswer that tells the end of input from an empty line: 1 when a
// line was read, 0 at end of input or on a read error (answer empty).
int ReadAnswerLine(char *answer, int size);

// Asks message 371 and waits for an answer: 1 for its first answer letter
// (yes), 0 for the second and at end of input.
int PromptYN(void);

// Reads answers (at most 10 characters each) until one is accepted by the
// answer letters of message msgNum, upper-cased and tried in order:
//   a letter equal to the answer's first character (any case): its position
//   (1 for the first letter); a newline letter accepts an empty answer;
//   '*' accepts anything: the first character plus 256 (256 for empty);
//   '#' accepts a whole non-negative decimal number: the number negated.
// A refused answer prints message 372 with the accepted choices and reads
// again. At end of input: 0.
int CheckResp(unsigned msgNum);

// 0 and *value when text is a whole non-negative decimal number, else 1
// (*value is stored all the same).
int Num2Int(const char *text, unsigned long *value);

// Byte count with unit: the number, two decimals, right-aligned in eight
// characters in the process's separators, then "B"/"KB"/.../"EB" (" B"
// for bytes): 9999 bytes give "    9.76KB". Empty when message 7 cannot be
// formatted. out holds at least QELO_SIZE_TEXT_SIZE bytes.
enum { QELO_SIZE_TEXT_SIZE = 32 };
void formatSizeInBytesToString(uint64_t bytes, char *out);

// ---- helpers of the administrative code ----

// Upper-cases the single-byte letters of text in place and records their
// former case in caseBits: bits 0-1 of the first byte hold the mode (0 no
// lower-case letter, 1 mixed, 2 all letters lower case); in mode 1 every
// single-byte letter, in order, has one bit from bit 2 of the first byte
// on, 1 when it was lower case. *bytesUsed gets the bytes of caseBits used
// (1 in modes 0 and 2). caseBits holds at least (strlen(text) + 9) / 8
// bytes.
void UpperCase(char *text, unsigned char *caseBits, unsigned short *bytesUsed);
// Restores the case that UpperCase recorded.
void MixCase(char *text, const unsigned char *caseBits);

// Formats message msgNum with its inserts into out (size bytes; a longer
// text is cut); out is left unchanged when the message cannot be
// formatted. Returns out.
char *nlsGetHelpTopic(char *out, size_t size, int msgNum, ...);

// value with 3 decimals (message 9) or 2 (message 8, any other decimals),
// thousands and decimal separators of the process. out holds at least
// QELO_DOUBLE_TEXT_SIZE bytes.
enum { QELO_DOUBLE_TEXT_SIZE = 40 };
void formatDouble(double value, char *out, int decimals);

// True when text matches pattern: '*' matches any run of characters (also
// an empty one); every other character must equal the text's, in upper
// case unless caseSensitive is 1. An empty pattern matches only an empty
// text; null pointers match nothing.
bool patternMatch(const char *pattern, const char *text, int caseSensitive);

// The whole characters of text that fit into width bytes, padded with
// blanks to exactly width bytes and ended; out holds width + 1 bytes.
void formatDisplayField(const char *text, char *out, int width);

// Reads the year, month and day of a date written with separators from
// text's first word (at least 10 characters): '/' as the second or third
// character gives month/day/year, '-' there day-month-year, '.' there
// day.month.year; otherwise '-' as the fifth character gives
// year-month-day and '.' there year.month.day. The date is cleared first.
// 0, or QELO_RC_DATE_TEXT for a null or short text, no separator or a
// missing part.
enum { QELO_RC_DATE_TEXT = 1202 };
int convertDateStringToNfDate(const char *text, nfDate *date);

// The reduction of one transfer: the percentage by which it shrank
// overall, and the ratios of its deduplication and of its compression, in
// percent.
struct dataRatios {
    int reductionPercent;
    double dedupRatio;
    double compressRatio;
};

// The program's own record of one transfer's reduction: the byte counts
// before and after deduplication and before and after compression, whether
// anything was reduced, and the reduction worked out earlier (a percentage,
// and two ratios in hundredths of a percent, as numReductionRatioX10k gives
// them).
struct dataReductionStatus {
    uint64_t dedupSourceBytes;
    uint64_t dedupStoredBytes;
    uint64_t compressSourceBytes;
    uint64_t compressStoredBytes;
    int reduced;  // 0: neither deduplicated nor compressed
    int storedPercent;
    uint32_t storedDedupRatioX10k;
    uint32_t storedCompressRatioX10k;
};

// Kind 1 works the ratios out of the byte counts: the percentage is 100
// less the percentage the compressed bytes are of the bytes before
// deduplication (0 when nothing was reduced), each ratio that of its pair.
// Any other kind copies the stored percentage and ratios. 0, or
// QELO_RC_NO_RECORD when either record is null.
enum { QELO_RC_NO_RECORD = 102 };
int calculateDataRatios(const dataReductionStatus *status, dataRatios *ratios, int kind);
// The same from the API's statistics of an object send (flags of 1 say
// that the object was deduplicated or compressed): the bytes sent, after
// deduplication (the bytes sent when not deduplicated) and after
// compression (the bytes after deduplication when not compressed).
int calculateDataRatios(const zpmEndSendObjExOut_t *stats, dataRatios *ratios);

#endif
