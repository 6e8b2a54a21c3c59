// Process language and code set: read from the locale at message-system
// creation (psEnvInit), the code-set converters used by the catalogue reader
// (psNlsInit / psNlsTerm / psUTF8ToLocal), and small conversions between
// local multibyte text and wide text.
// Code-set names are compared by their canonical form (case, '-' and '_'
// ignored), so the C library's "ISO-8859-1" and "ISO8859-1" are the same set
// and its name of the C locale's set, "ANSI_X3.4-1968", counts as ASCII.
// State is process-wide and unguarded: set up and torn down while no message
// is being formatted.
#ifndef COMMON_UNX_PSLOCALE_H
#define COMMON_UNX_PSLOCALE_H

#include <iconv.h>
#include <cstddef>
#include <cstdint>

constexpr size_t PS_LOCALE_NAME_SIZE = 85;  // name fields hold 84 characters

// Language kind returned by psEnvInit.
typedef int dsNLSCode_t;
constexpr dsNLSCode_t DS_NLS_UNSUPPORTED = 1;
constexpr dsNLSCode_t DS_NLS_SUPPORTED = 4;

// Code-set ids of CodePageId.
constexpr int32_t PS_CP_ISO8859_1 = 819;
constexpr int32_t PS_CP_850 = 850;
constexpr int32_t PS_CP_ASCII = 367;

extern char Locale[PS_LOCALE_NAME_SIZE];     // locale name from LANG (or the messages locale)
extern char Language[PS_LOCALE_NAME_SIZE];   // Locale cut at '.', normalised
extern char zpmLocale[PS_LOCALE_NAME_SIZE];  // upper-case supported language, else empty
extern char CodePage[PS_LOCALE_NAME_SIZE];   // code-set name
extern int32_t CodePageId;                   // PS_CP_*
extern char thousand_sep;
extern char decimal_sep;
extern char subsecond_sep;

// Converter record. Slot value (iconv_t)-1: cannot be used; null: not needed.
enum psNlsSlot {
    PS_NLS_TO_UCS2 = 0,
    PS_NLS_FROM_UCS2 = 1,
    PS_NLS_UNUSED2 = 2,
    PS_NLS_UNUSED3 = 3,
    PS_NLS_FROM_UTF8 = 4,
    PS_NLS_SLOTS = 5
};
struct psNlsInfo_t {
    iconv_t cd[PS_NLS_SLOTS];
};
extern psNlsInfo_t *psNlsInfo;  // null until psNlsInit

// Locale flag 1: take the locale from the environment; otherwise only query
// the current one. Sets the globals above; returns DS_NLS_SUPPORTED for a
// supported language, else DS_NLS_UNSUPPORTED (also for a LANG value longer
// than the name fields hold).
dsNLSCode_t psEnvInit(int localeFlag);
int psNlsInit();  // opens the converters once; 0, or -1 without memory
int psNlsTerm();  // closes them and frees the record; 0

// True when two code-set names name the same set ("ISO-8859-1" and
// "iso8859_1"; "ANSI_X3.4-1968" and "US-ASCII"). Either null: false.
bool psCodeSetEqual(const char *a, const char *b);

// UTF-8 to the local code set through slot 4 (copied as is when slot 4 is
// null). The output is NUL-terminated after the converted bytes (outSize
// includes the terminator); *written = bytes converted. 0 when all input was
// converted, -1 otherwise (also without a usable converter).
int psUTF8ToLocal(const char *in, size_t inLen, char *out, size_t outSize, size_t *written);

// Local text to wide text (mbstowcs); *bytes = 4 x characters (0 on
// failure); 0 or -1. outSize in characters, terminator included.
int psLocalToUcs(const char *in, size_t inLen, wchar_t *out, size_t outSize, size_t *bytes);
// Wide input: copies count characters and terminates; *bytes = byte length.
int psLocalToUcs(const wchar_t *in, size_t count, wchar_t *out, size_t outSize, size_t *bytes);
// Wide text to local text (wcstombs); 0.
int psUcsToLocal(const wchar_t *in, size_t len, char *out, size_t outSize);
int psUcsToLocal(const wchar_t *in, size_t count, wchar_t *out, size_t outSize);
int psUcsToLocal(const wchar_t *in, char *out, size_t outSize);
int psUcsToLocal(const wchar_t *in, wchar_t *out, size_t outSize);  // copies outSize - 1

// Code-page hooks of other platforms.
void psInputCPToAnsi(char *text, int codePage);  // does nothing
char *psConvertOemString(char *text);            // text unchanged
int psSetCodePage(int codePage);                 // 0
int psDoesWcsMapToMbs(const wchar_t *text);      // 1
int psUcsToLocalIconv();                         // 0
int psLocalToUcsIconv();                         // 0
int psNlsInitOldConverters();                    // 0
int cvtFromWide();                               // -1
int cvtToWide();                                 // -1

#endif
