// Process language and code set, the code-set converters of the catalogue
// reader, and local/wide text conversions.
#include "common/unx/psLocale.h"

#include <langinfo.h>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/string/StrLib.h"

// Turns the process locale into global names and opens the iconv converters that depend on them.
// psEnvInit fills Locale, Language, zpmLocale and CodePage; psNlsInit then reads CodePage to open
// the converters and to choose CodePageId, so it has to run after psEnvInit. psUTF8ToLocal works
// through the record that psNlsInit allocates, until psNlsTerm frees it. The multibyte and wide
// conversions do not touch that record and follow the C library's current LC_CTYPE instead.
char Locale[PS_LOCALE_NAME_SIZE];
char Language[PS_LOCALE_NAME_SIZE];
char zpmLocale[PS_LOCALE_NAME_SIZE];
char CodePage[PS_LOCALE_NAME_SIZE];
int32_t CodePageId;
psNlsInfo_t *psNlsInfo;

namespace {

// iconv_open reports failure with this same value, so its result can go into a slot unchecked and
// be tested on use.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Language directories of the catalogues (compared case-insensitively).
const char *const kSupportedLanguages[] = {"en_US", "cs_CZ", "de_DE", "es_ES", "fr_FR",
                                           "hu_HU", "it_IT", "pl_PL", "pt_BR", "ru_RU",
                                           "zh_CN", "zh_TW", "ko_KR", "ja_JP"};

// Short locale names of other platforms and their languages, in test order.
struct LanguageAlias {
    const char *name;
    const char *language;
};
const LanguageAlias kAliases[] = {
    {"C", "EN_US"},        {"POSIX", "EN_US"},  {"ja", "JA_JP"},
    {"japanese", "JA_JP"}, {"zh", "ZH_CN"},     {"chinese", "ZH_CN"},
    {"ko", "KO_KR"},       {"korean", "KO_KR"}, {"tchinese", "ZH_TW"}};

// Copies src into a name field; false (field emptied) when it does not fit.
bool copyName(char (&dst)[PS_LOCALE_NAME_SIZE], const char *src) {
    size_t n = strlen(src);
    // The terminator needs a byte too: 84 characters fit, 85 do not.
    if (n >= PS_LOCALE_NAME_SIZE) {
        dst[0] = '\0';
        return false;
    }
    memcpy(dst, src, n + 1);
    return true;
}

bool isSupported(const char *language) {
    // Ignoring case lets the upper-case alias results match as well, JA_JP against ja_JP for
    // example.
    for (const char *s : kSupportedLanguages)
        if (strcasecmp(language, s) == 0) return true;
    return false;
}

// Exactly one of the upper-case forms of the supported languages.
bool isUpperSupported(const char *language) {
    for (const char *s : kSupportedLanguages) {
        // Holds the five-character table names and the terminator; an entry of eight or more
        // characters would overrun it.
        char upper[8];
        size_t i = 0;
        for (; s[i]; ++i) upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
        upper[i] = '\0';
        if (strcmp(language, upper) == 0) return true;
    }
    return false;
}

// Canonical code-set name: letters and digits only, lower case, with the
// common aliases of ASCII, Latin-1 and code page 850 folded into one name.
void canonicalCodeSet(const char *name, char *out, size_t size) {
    size_t k = 0;
    // The bound keeps one byte free for the terminator. "ANSI_X3.4-1968" comes out as
    // "ansix341968", which the alias table then turns into "ascii".
    for (const char *p = name; *p && k + 1 < size; ++p)
        if (isalnum(static_cast<unsigned char>(*p)))
            out[k++] = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    out[k] = '\0';
    static const struct {
        const char *alias;
        const char *canonical;
    } aliases[] = {{"ansix341968", "ascii"}, {"usascii", "ascii"},         {"iso646us", "ascii"},
                   {"646", "ascii"},         {"csascii", "ascii"},         {"latin1", "iso88591"},
                   {"l1", "iso88591"},       {"iso885911987", "iso88591"}, {"cp819", "iso88591"},
                   {"ibm819", "iso88591"},   {"ibm850", "cp850"},          {"850", "cp850"}};
    for (const auto &a : aliases)
        if (strcmp(out, a.alias) == 0) {
            // strncpy leaves out the terminator when the source fills the space, hence the
            // explicit one after it.
            strncpy(out, a.canonical, size - 1);
            out[size - 1] = '\0';
            return;
        }
}

void closeConverter(iconv_t cd) {
    // A failed open and a null slot (no conversion needed) both stand for no open converter, so
    // neither may reach iconv_close.
    if (cd != kNoConverter && cd != nullptr) iconv_close(cd);
}

}  // namespace

bool psCodeSetEqual(const char *a, const char *b) {
    if (!a || !b) return false;
    char ca[PS_LOCALE_NAME_SIZE], cb[PS_LOCALE_NAME_SIZE];
    canonicalCodeSet(a, ca, sizeof ca);
    canonicalCodeSet(b, cb, sizeof cb);
    return strcmp(ca, cb) == 0;
}

dsNLSCode_t psEnvInit(int localeFlag) {
    // An empty name makes setlocale adopt the environment's locale; a null one only asks for the
    // current setting and changes nothing.
    const char *query = localeFlag == 1 ? "" : nullptr;
    setlocale(LC_ALL, query);

    // Only the first byte of each separator is kept. The C locale defines no thousands separator,
    // so the comma stands in for it.
    const char *th = nl_langinfo(THOUSEP);
    thousand_sep = th && th[0] ? th[0] : ',';
    const char *rad = nl_langinfo(RADIXCHAR);
    decimal_sep = rad && rad[0] ? rad[0] : '.';
    subsecond_sep = decimal_sep;

    // Copied at once because a later setlocale call may overwrite the string. It is also read
    // before the LC_CTYPE switch below, so that switch does not show in CodePage.
    const char *cs = nl_langinfo(CODESET);
    if (!copyName(CodePage, cs ? cs : "")) CodePage[0] = '\0';

    // An empty LANG counts as unset, as it does for the C library.
    const char *lang = getenv("LANG");
    // A non-empty LANG decides the language even when LC_ALL or LC_MESSAGES says otherwise; the
    // messages locale is asked only without it.
    if (lang && *lang) {
        if (!copyName(Locale, lang)) {
            // Longer than the name fields: no supported language has such a name.
            Language[0] = '\0';
            return DS_NLS_UNSUPPORTED;
        }
    } else {
        const char *msgs = setlocale(LC_MESSAGES, query);
        if (!msgs || !*msgs || !copyName(Locale, msgs)) copyName(Locale, "C");
    }

    copyName(Language, Locale);
    // "de_DE.UTF-8" becomes "de_DE". A modifier without a dot, as in "de_DE@euro", stays in the
    // name and makes the language unsupported.
    if (char *dot = strchr(Language, '.')) *dot = '\0';
    for (const LanguageAlias &a : kAliases) {
        if (strcmp(Language, a.name) == 0) {
            copyName(Language, a.language);
            // Reached for "C" and "POSIX", and only when the caller let the locale be changed.
            // Where en_US is not installed the call fails and LC_CTYPE stays as it was.
            if (localeFlag == 1 && strcmp(a.language, "EN_US") == 0) setlocale(LC_CTYPE, "en_US");
            break;
        }
    }

    if (!isSupported(Language)) return DS_NLS_UNSUPPORTED;
    copyName(zpmLocale, Language);
    StrUpper7Bit(zpmLocale);

    // An upper-case Language normally comes from an alias: LANG "ja" gives JA_JP and so UTF-8,
    // whatever nl_langinfo reported. "de_DE" fails the exact comparison and keeps the reported
    // set. Spellings such as "utf8" are also rewritten to "UTF-8" here.
    if (psCodeSetEqual(CodePage, "UTF-8") || isUpperSupported(Language))
        copyName(CodePage, "UTF-8");
    return DS_NLS_SUPPORTED;
}

int psNlsInit() {
    // Later calls keep the open converters, so a changed CodePage takes effect only after
    // psNlsTerm.
    if (psNlsInfo) return 0;
    psNlsInfo = static_cast<psNlsInfo_t *>(calloc(1, sizeof(psNlsInfo_t)));
    if (!psNlsInfo) return -1;
    psNlsInfo->cd[PS_NLS_UNUSED2] = kNoConverter;
    psNlsInfo->cd[PS_NLS_UNUSED3] = kNoConverter;
    // A failed open does not fail the whole call; the slot just holds kNoConverter and its users
    // have to test for it.
    psNlsInfo->cd[PS_NLS_TO_UCS2] = iconv_open("UCS-2", CodePage);
    psNlsInfo->cd[PS_NLS_FROM_UCS2] = iconv_open(CodePage, "UCS-2");

    // Every set other than the two named here gets the ASCII id, UTF-8 included.
    if (psCodeSetEqual(CodePage, "ISO8859-1"))
        CodePageId = PS_CP_ISO8859_1;
    else if (psCodeSetEqual(CodePage, "IBM-850"))
        CodePageId = PS_CP_850;
    else
        CodePageId = PS_CP_ASCII;

    // The code set alone decides: English texts in ISO8859-1 need converting
    // as much as German ones do.
    if (psCodeSetEqual(CodePage, "UTF-8"))
        psNlsInfo->cd[PS_NLS_FROM_UTF8] = nullptr;
    else
        psNlsInfo->cd[PS_NLS_FROM_UTF8] = iconv_open(CodePage, "UTF-8");
    return 0;
}

int psNlsTerm() {
    if (!psNlsInfo) return 0;
    for (iconv_t cd : psNlsInfo->cd) closeConverter(cd);
    free(psNlsInfo);
    // The null pointer makes psUTF8ToLocal return -1 from now on and lets psNlsInit open a fresh
    // record.
    psNlsInfo = nullptr;
    return 0;
}

int psUTF8ToLocal(const char *in, size_t inLen, char *out, size_t outSize, size_t *written) {
    if (written) *written = 0;
    if (!out || outSize == 0) return -1;
    // Terminated before the remaining checks, so a caller that ignores the result still finds an
    // empty string.
    out[0] = '\0';
    if (!in || !psNlsInfo) return -1;
    iconv_t cd = psNlsInfo->cd[PS_NLS_FROM_UTF8];
    if (cd == kNoConverter) return -1;
    size_t room = outSize - 1;  // the terminator always fits
    if (cd == nullptr) {
        // The cut goes by bytes: with inLen 10 and outSize 8, seven bytes are copied and the
        // result is -1.
        size_t n = inLen < room ? inLen : room;
        memcpy(out, in, n);
        out[n] = '\0';
        if (written) *written = n;
        return n == inLen ? 0 : -1;
    }
    // Puts the descriptor back into its initial shift state, since an earlier call may have
    // stopped in the middle of its input.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *inp = const_cast<char *>(in);
    size_t inLeft = inLen;
    char *outp = out;
    size_t outLeft = room;
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // iconv lowers outLeft as it writes, so the difference is the output length even after an
    // error, and the part converted so far is kept.
    size_t n = room - outLeft;
    out[n] = '\0';
    if (written) *written = n;
    return rc == static_cast<size_t>(-1) || inLeft != 0 ? -1 : 0;
}

int psLocalToUcs(const char *in, size_t inLen, wchar_t *out, size_t outSize, size_t *bytes) {
    if (bytes) *bytes = 0;
    if (!in || !out || outSize == 0) return -1;
    mbstate_t st{};
    const char *src = in;
    // Reads at most inLen bytes, so the input needs no terminator, and stops early at a null
    // character. Text that does not fit is cut without an error.
    size_t n = mbsnrtowcs(out, &src, inLen, outSize - 1, &st);
    // The input holds an invalid multibyte sequence; whatever was already converted is dropped.
    if (n == static_cast<size_t>(-1)) {
        out[0] = L'\0';
        return -1;
    }
    out[n] = L'\0';
    if (bytes) *bytes = sizeof(wchar_t) * n;
    return 0;
}

int psLocalToUcs(const wchar_t *in, size_t count, wchar_t *out, size_t outSize, size_t *bytes) {
    if (bytes) *bytes = 0;
    // Missing arguments count as success here, unlike in the multibyte overload, which returns -1.
    if (!in || !out || outSize == 0) return 0;
    size_t n = count < outSize - 1 ? count : outSize - 1;
    // wmemmove allows in and out to overlap.
    wmemmove(out, in, n);
    out[n] = L'\0';
    // Counts up to the first null character, so one embedded in the input shortens *bytes although
    // the text after it was copied too.
    if (bytes) *bytes = sizeof(wchar_t) * wcslen(out);
    return 0;
}

int psUcsToLocal(const wchar_t *in, size_t len, char *out, size_t outSize) {
    if (!in || !out || outSize == 0) return 0;
    mbstate_t st{};
    const wchar_t *src = in;
    size_t n = wcsnrtombs(out, &src, len, outSize - 1, &st);
    // A character without a local form empties the whole output, and the caller still gets 0.
    out[n == static_cast<size_t>(-1) ? 0 : n] = '\0';
    return 0;
}

int psUcsToLocal(const wchar_t *in, size_t count, wchar_t *out, size_t outSize) {
    size_t bytes;
    return psLocalToUcs(in, count, out, outSize, &bytes);
}

int psUcsToLocal(const wchar_t *in, char *out, size_t outSize) {
    return psUcsToLocal(in, in ? wcslen(in) : 0, out, outSize);
}

int psUcsToLocal(const wchar_t *in, wchar_t *out, size_t outSize) {
    if (!in || !out || outSize == 0) return 0;
    // Fills the rest of the buffer with nulls when the text is short, but adds no terminator when
    // it is too long; the next line supplies it.
    wcsncpy(out, in, outSize - 1);
    out[outSize - 1] = L'\0';
    return 0;
}

void psInputCPToAnsi(char * /*text*/, int /*codePage*/) {}
char *psConvertOemString(char *text) {
    return text;
}
int psSetCodePage(int /*codePage*/) {
    return 0;
}
int psDoesWcsMapToMbs(const wchar_t * /*text*/) {
    return 1;
}
int psUcsToLocalIconv() {
    return 0;
}
int psLocalToUcsIconv() {
    return 0;
}
int psNlsInitOldConverters() {
    return 0;
}
int cvtFromWide() {
    return -1;
}
int cvtToWide() {
    return -1;
}
