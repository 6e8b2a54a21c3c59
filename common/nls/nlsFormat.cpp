// Message formatting: the insert engines for printf and ordered-insert
// bodies and the heap-text calls built on them, each written once for both
// character types (narrow char and wide wchar_t).
// Every insert and the formatted text are bounded by the 5181-byte areas;
// an insert that no longer fits is cut, but its arguments are still taken,
// so that the following inserts stay in step with the caller's list.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "common/nls/nlsBuffer.h"
#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsRecord.h"
#include "common/thrd/ScopedLock.h"
#include "common/unx/psLocale.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

/* Longest literal segment copied in one piece. */
const size_t kSegmentArea = NLS_CONVERT_LIMIT;

/* Length of an ordered-insert body that lies in a well-formed record; the
 * parser then checks everything it depends on. */
size_t orderedBodyLength(const char *body) {
    // Byte 5 holds the insert count as a signed char. The walk then follows the record's layout: a
    // 6-byte head, n order bytes, n descriptors of 2 bytes plus a NUL-terminated conversion, and n
    // + 1 NUL-terminated literal segments. With n = 1, conversion "%d" and segments "a" and "",
    // pos goes 7, 9, 12, 14, 15.
    int n = static_cast<signed char>(body[5]);
    // A count above the limit ends the walk at the head, so no strlen runs over tables that such a
    // count would misplace.
    if (n > NLS_MAX_INSERTS) return 6;
    if (n < 0) n = 0;
    size_t pos = 6 + static_cast<size_t>(n);
    for (int i = 0; i < n; i++) {
        pos += 2;
        pos += strlen(body + pos) + 1;
    }
    // There is one segment more than there are inserts, because text may stand before the first
    // and after the last; hence <= n.
    for (int i = 0; i <= n; i++) pos += strlen(body + pos) + 1;
    return pos;
}

/* One formatted value with 0-2 star values, bounded by room. */
template <typename T>
int formatValue(char *dst, size_t room, const char *conv, int stars, const int *star, T value) {
    // The star values go in front of the value because printf takes width and precision from the
    // list before the value they apply to. The result is the length the full text would have had,
    // so it can exceed room, and it is negative when a conversion fails.
    switch (stars) {
        case 1: return snprintf(dst, room, conv, star[0], value);
        case 2: return snprintf(dst, room, conv, star[0], star[1], value);
        default: return snprintf(dst, room, conv, value);
    }
}

// Returns a heap copy that the caller frees, or null when memory runs out. orderedNarrow needs a
// copy because scrubChars changes the text in place, and the caller's argument is const.
wchar_t *wideDup(const wchar_t *w) {
    if (w == nullptr) w = L"(null)";
    size_t n = wcslen(w);
    wchar_t *copy = static_cast<wchar_t *>(malloc((n + 1) * sizeof(wchar_t)));
    if (copy) wmemcpy(copy, w, n + 1);
    return copy;
}

/* Appends a literal segment, cut to its area, after the code-page hook. */
template <typename Buffer>
void appendSegment(Buffer *out, const char *seg) {
    if (seg == nullptr || *seg == '\0') return;
    char *area = static_cast<char *>(malloc(kSegmentArea));
    if (area == nullptr) return;
    // The segment is copied because the code-page hook works on a writable area, while the segment
    // lies inside the record body. At most kSegmentArea - 1 bytes of it are kept.
    snprintf(area, kSegmentArea, "%s", seg);
    psInputCPToAnsi(area, 0);
    out->addToBuffer(area, 0);
    free(area);
}

/* Reads the s star values of one insert. */
void takeStars(int stars, int *star, va_list *args) {
    // The list comes in by pointer so that the ints taken here are also gone for the caller, whose
    // next va_arg must yield the value itself.
    for (int s = 0; s < stars && s < 2; s++) star[s] = va_arg(*args, int);
}

/* The buffer a message of each character type is built in. */
template <typename Ch>
struct BufferFor;
template <>
struct BufferFor<char> {
    using type = nlsCharBuffer;
};
template <>
struct BufferFor<wchar_t> {
    using type = nlsWcharBuffer;
};
template <typename Ch>
using BufferOf = typename BufferFor<Ch>::type;

/* True when a text insert's conversion takes a wide text. */
bool takesWideText(const char *conv) {
    return strstr(conv, "ls") != nullptr;
}

/* One value of a type other than wide text, formatted narrow at dst (room
 * bytes); what snprintf returned. A type without a value shows nothing. */
int formatNarrowValue(char *dst, size_t room, const nlsInsertDesc_t &d, const int *star,
                      va_list *args) {
    switch (d.type) {
        case 0: return formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, const char *));
        case 1: return formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, int));
        case 2: return formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, long long));
        case 3: return formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, double));
        default: *dst = '\0'; return 0;
    }
}

/* Width and precision of a conversion: its digits, or the star values in
 * the order the conversion names them (a negative star value counts as 0). */
void convLayout(const char *conv, const int *star, unsigned *width, unsigned *prec) {
    // next moves on only when a '*' is met, so the first star belongs to whichever field uses it.
    // "%*.*ls" reads star[0] as width and star[1] as precision; "%.*ls" reads star[0] as
    // precision.
    int next = 0;
    auto starValue = [&] {
        int v = star[next++];
        return static_cast<unsigned>(v < 0 ? 0 : v);
    };
    // Skips the '%'; the flags after it are passed over too, so that a leading 0 flag is not read
    // as part of the width.
    const char *p = conv + 1;
    *width = *prec = 0;
    while (*p && strchr("-+ #0'", *p)) p++;
    if (*p == '*') {
        *width = starValue();
        p++;
    } else
        *width = static_cast<unsigned>(strtoul(p, nullptr, 10));
    while (*p >= '0' && *p <= '9') p++;
    // Without a '.' the precision stays 0, which ParseFmt treats as no limit. "%-12.5ls" gives
    // width 12 and precision 5.
    if (*p == '.') {
        p++;
        if (*p == '*')
            *prec = starValue();
        else
            *prec = static_cast<unsigned>(strtoul(p, nullptr, 10));
    }
}

/* The formatted inserts of one ordered-insert message, by slot. */
template <typename Ch>
class InsertTexts;

/* Narrow: the texts lie one after another in the object's insert area.
 * Once the area is full the values are still taken, and shown empty. */
template <>
class InsertTexts<char> {
public:
    explicit InsertTexts(nlsObject_t *obj) : area_(obj->insertArea) {
        for (const char *&t : text_) t = "";
    }
    InsertTexts(const InsertTexts &) = delete;
    InsertTexts &operator=(const InsertTexts &) = delete;

    /* Where the next value is formatted, and its room in bytes. */
    char *room(size_t *size) {
        const size_t left = kAreaSize - used_;
        *size = left ? left : 1;
        return left ? area_ + used_ : full_;
    }
    /* Keeps the value formatted at dst; put is what snprintf returned. */
    void keep(int slot, char *dst, size_t size, int put) {
        if (dst == full_) return;
        if (put < 0) {
            *dst = '\0';
            put = 0;
        }
        size_t len = static_cast<size_t>(put) < size ? static_cast<size_t>(put) : size - 1;
        text_[slot] = dst;
        used_ += len + 1;
    }
    /* A wide text shows '_' for every character without a multibyte form. */
    void keepWide(int slot, const nlsInsertDesc_t &d, const int *star, const wchar_t *value) {
        size_t size;
        char *dst = room(&size);
        int put = 0;
        wchar_t *copy = wideDup(value);
        if (copy) {
            scrubChars(copy);
            put = formatValue(dst, size, d.conv, d.stars, star, copy);
            free(copy);
        } else {
            *dst = '\0';
        }
        keep(slot, dst, size, put);
    }
    void append(nlsCharBuffer *out, int slot) { out->addToBuffer(text_[slot], 0); }

private:
    static constexpr size_t kAreaSize = sizeof(nlsObject_t::insertArea);
    char *area_;
    size_t used_ = 0;
    char full_[1];
    const char *text_[NLS_MAX_INSERTS];
};

/* Wide: each value is formatted narrow in the insert area and widened into
 * a heap text of its own; a wide text is laid out by ParseFmt. */
template <>
class InsertTexts<wchar_t> {
public:
    explicit InsertTexts(nlsObject_t *obj) : area_(obj->insertArea) {}
    ~InsertTexts() {
        for (wchar_t *t : text_) free(t);
    }
    InsertTexts(const InsertTexts &) = delete;
    InsertTexts &operator=(const InsertTexts &) = delete;

    char *room(size_t *size) {
        area_[0] = '\0';
        *size = kAreaSize;
        return area_;
    }
    void keep(int slot, char *dst, size_t, int) {
        nlsWcharBuffer one(1);
        one.addToBuffer(dst, 0);
        if (one.text()) text_[slot] = wideDup(one.text());
    }
    void keepWide(int slot, const nlsInsertDesc_t &d, const int *star, const wchar_t *value) {
        if (value == nullptr) value = L"(null)";
        unsigned width, prec;
        convLayout(d.conv, star, &width, &prec);
        if (width > kAreaSize) width = kAreaSize;
        size_t vlen = wcslen(value);
        size_t cells = (width > vlen ? width : vlen) + 1;
        text_[slot] = static_cast<wchar_t *>(calloc(cells + 1, sizeof(wchar_t)));
        if (text_[slot]) ParseFmt(d.conv, text_[slot], width, prec, value);
    }
    void append(nlsWcharBuffer *out, int slot) {
        if (text_[slot]) out->addToBuffer(text_[slot], 0);
    }

private:
    static constexpr size_t kAreaSize = sizeof(nlsObject_t::insertArea);
    char *area_;
    wchar_t *text_[NLS_MAX_INSERTS] = {};
};

/* Ordered-insert body: the caller's k-th argument fills slot order[k];
 * then segment 0, slot 0, segment 1, ... slot N-1, segment N. */
template <typename Ch>
void orderedInserts(nlsObject_t *obj, BufferOf<Ch> *out, const nlsOrderedBody_t &ob,
                    va_list *args) {
    InsertTexts<Ch> texts(obj);
    for (int k = 0; k < ob.count; k++) {
        int slot = ob.order[k];
        const nlsInsertDesc_t &d = ob.desc[slot];
        int star[2] = {0, 0};
        takeStars(d.stars, star, args);
        if (d.type == 0 && takesWideText(d.conv)) {
            texts.keepWide(slot, d, star, va_arg(*args, const wchar_t *));
            continue;
        }
        size_t size;
        char *dst = texts.room(&size);
        int put = formatNarrowValue(dst, size, d, star, args);
        texts.keep(slot, dst, size, put);
    }
    appendSegment(out, ob.segment[0]);
    for (int i = 0; i < ob.count; i++) {
        texts.append(out, i);
        appendSegment(out, ob.segment[i + 1]);
    }
}

/* Body of either kind into a buffer; len bounds an ordered body. */
template <typename Ch>
int formatBody(nlsObject_t *obj, BufferOf<Ch> *out, const char *body, size_t len, va_list *args) {
    if (body == nullptr || len == 0) return static_cast<int>(out->getMsgLen());
    if (body[0] == 0x01) {
        if (!nlsCheckPrintfBody(body + 1, len - 1)) return static_cast<int>(out->getMsgLen());
        char *area = static_cast<char *>(malloc(NLS_MSG_AREA_SIZE));
        if (area != nullptr) {
            vsnprintf(area, NLS_MSG_AREA_SIZE, body + 1, *args);
            out->addToBuffer(area, 0);
            free(area);
        }
    } else if (body[0] == '\0') {
        nlsOrderedBody_t ob;
        if (nlsParseOrderedBody(body, len, &ob)) orderedInserts<Ch>(obj, out, ob, args);
    }
    return static_cast<int>(out->getMsgLen());
}

// An ordered body begins with a NUL, so strlen would report 0 for it and its tables have to be
// walked instead.
size_t bodyLength(const char *body) {
    if (body == nullptr) return 0;
    return body[0] == '\0' ? orderedBodyLength(body) : strlen(body);
}

/* Builds the message of a cached record; the lock is held by the caller. */
template <typename Ch>
uint64_t buildMessage(nlsObject_t *obj, BufferOf<Ch> *buf, const nlsMsg *msg, va_list *args) {
    size_t len;
    const char *body = nlsRecordBody(msg, &len);
    if (nlsKeepsIdentifier(msg->severity)) buf->addToBuffer(msg->text, NLS_ID_LEN);
    formatBody<Ch>(obj, buf, body, len, args);
    return buf->getMsgLen();
}

/* The return traces of the buffer engines name their form. */
template <typename Ch>
const char *engineReturnTrace();
template <>
const char *engineReturnTrace<char>() {
    return "return from nlOrderInsert (char), msgLen %d:\n";
}
template <>
const char *engineReturnTrace<wchar_t>() {
    return "return from nlOrderInsert(wchar), msgLen %d:\n";
}

template <typename Ch>
int insertIntoBuffer(nlsObject_t *obj, BufferOf<Ch> *out, const char *body, va_list args) {
    va_list ap;
    va_copy(ap, args);
    int len = formatBody<Ch>(obj, out, body, bodyLength(body), &ap);
    va_end(ap);
    TRACEF(TR_NLS, engineReturnTrace<Ch>(), len);
    return len;
}

/* The caller's area is sized by the caller. */
template <typename Ch>
int insertIntoArea(nlsObject_t *obj, Ch *out, const char *body, va_list args) {
    BufferOf<Ch> buf;
    va_list ap;
    va_copy(ap, args);
    int len = formatBody<Ch>(obj, &buf, body, bodyLength(body), &ap);
    va_end(ap);
    if (out == nullptr) return 0;
    if (buf.text())
        memcpy(out, buf.text(), (static_cast<size_t>(len) + 1) * sizeof(Ch));
    else
        *out = Ch(0);
    return buf.text() ? len : 0;
}

/* The message as a new heap text (the caller frees it), or null. */
template <typename Ch>
Ch *vmessage(nlsObject_t *obj, int msgNum, Ch *&out, va_list args, unsigned char *sevOut) {
    out = nullptr;
    if (sevOut) *sevOut = 0;
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) return nullptr;
    nlsMsg *msg = obj->GetMsg(static_cast<uint32_t>(msgNum));
    if (msg != nullptr) {
        BufferOf<Ch> buf;
        va_list ap;
        va_copy(ap, args);
        uint64_t len = buildMessage<Ch>(obj, &buf, msg, &ap);
        va_end(ap);
        if (len > 0 && buf.text()) {
            out = static_cast<Ch *>(calloc(len + 10, sizeof(Ch)));
            if (out) memcpy(out, buf.text(), len * sizeof(Ch));
        }
        if (sevOut) *sevOut = msg->severity;
    }
    return out;
}

template <typename Ch>
int vsprintfText(Ch *&out, int msgNum, va_list args) {
    vmessage(&nlsGlobalObject, msgNum, out, args, nullptr);
    return out ? static_cast<int>(std::char_traits<Ch>::length(out)) : 0;
}

template <typename Ch>
int engVsprintfText(Ch *&out, int msgNum, va_list args) {
    nlsGlobalObject.useEnglish = 1;
    return vsprintfText(out, msgNum, args);
}

}  // namespace

/* ---- insert engines ---- */

int nlsObject_t::nlOrderInsert(nlsCharBuffer *out, const char *body, va_list args) {
    return insertIntoBuffer<char>(this, out, body, args);
}

int nlsObject_t::nlOrderInsert(nlsWcharBuffer *out, const char *body, va_list args) {
    return insertIntoBuffer<wchar_t>(this, out, body, args);
}

int nlsObject_t::nlOrderInsert(char *out, const char *body, va_list args) {
    return insertIntoArea(this, out, body, args);
}

int nlsObject_t::nlOrderInsert(wchar_t *out, const char *body, va_list args) {
    return insertIntoArea(this, out, body, args);
}

/* ---- heap texts: one form per character type; the variadic fronts only
 * hand their arguments on ---- */

char *nlsObject_t::nlVmessage(int msgNum, char *&out, va_list args, unsigned char *sevOut) {
    return vmessage(this, msgNum, out, args, sevOut);
}

wchar_t *nlsObject_t::nlVmessage(int msgNum, wchar_t *&out, va_list args, unsigned char *sevOut) {
    return vmessage(this, msgNum, out, args, sevOut);
}

int nlvsprintf(char *&out, int msgNum, va_list args) {
    return vsprintfText(out, msgNum, args);
}

int nlvsprintf(wchar_t *&out, int msgNum, va_list args) {
    return vsprintfText(out, msgNum, args);
}

int nlEngvsprintf(char *&out, int msgNum, va_list args) {
    return engVsprintfText(out, msgNum, args);
}

int nlEngvsprintf(wchar_t *&out, int msgNum, va_list args) {
    return engVsprintfText(out, msgNum, args);
}

int nlsprintf(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = vsprintfText(out, msgNum, args);
    va_end(args);
    return len;
}

int nlsprintf(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = vsprintfText(out, msgNum, args);
    va_end(args);
    return len;
}

char *nlMessage(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    vmessage(&nlsGlobalObject, msgNum, out, args, nullptr);
    va_end(args);
    return out;
}

wchar_t *nlMessage(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    vmessage(&nlsGlobalObject, msgNum, out, args, nullptr);
    va_end(args);
    return out;
}

int nlEngsprintf(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = engVsprintfText(out, msgNum, args);
    va_end(args);
    return len;
}

int nlEngsprintf(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = engVsprintfText(out, msgNum, args);
    va_end(args);
    return len;
}

/* ---- answers, output, insert patterns ---- */

int nlresponse(int msgNum, char *out) {
    if (out) *out = '\0';
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) return -1;
    nlsMsg *msg = nlsGlobalObject.GetMsg(static_cast<uint32_t>(msgNum));
    // out may be null, in which case the call just tells whether the message exists. strcpy takes
    // no size, so a given out must hold the longest answer text.
    if (msg && out) strcpy(out, msg->answers);
    return msg ? 0 : -1;
}

void msgOut(int severity, char *text) {
    // The severity is an index into outRoutine, so it is checked against the table first.
    if (severity < 0 || severity >= NLS_NUM_SEVERITIES || text == nullptr) return;
    char *copy = static_cast<char *>(malloc(NLS_MSG_AREA_SIZE));
    if (copy == nullptr) return;
    snprintf(copy, NLS_MSG_AREA_SIZE, "%s", text);
    nlsOutRoutine_t routine = nlsGlobalObject.outRoutine[severity];
    // The routine receives a writable copy that is freed as soon as it returns, so it must not
    // keep the pointer.
    if (routine) routine(copy);
    free(copy);
}

void scrubChars(wchar_t *text) {
    if (text == nullptr) return;
    char mb[MB_LEN_MAX];
    mbstate_t state;
    for (; *text; text++) {
        // The state is reset for each character, because a failed wcrtomb leaves it unspecified
        // and would spoil the verdict on the characters that follow. The converted bytes are not
        // used; which characters pass depends on the current locale.
        memset(&state, 0, sizeof state);
        if (wcrtomb(mb, *text, &state) == static_cast<size_t>(-1)) *text = L'_';
    }
}

// out must hold the larger of width and the value's length, plus a terminator; orderedWide
// allocates for that.
void ParseFmt(const char *conv, wchar_t *out, unsigned width, unsigned precision,
              const wchar_t *value) {
    size_t vlen = wcslen(value);
    size_t convLen = strlen(conv);
    if (convLen > 0 && conv[convLen - 1] == 'c')
        vlen = vlen ? 1 : 0;
    else if (precision != 0 && precision < vlen)
        vlen = precision;
    // With width 8, precision 3 and value "abcdef", vlen is 3 and total 8. Right-aligned, the text
    // starts at 5, after five blanks.
    size_t total = width > vlen ? width : vlen;
    for (size_t i = 0; i < total; i++) out[i] = L' ';
    bool left = convLen > 1 && conv[1] == '-';
    size_t at = left ? 0 : total - vlen;
    wmemcpy(out + at, value, vlen);
    out[total] = L'\0';
}

int nlAPIOrderInsert(char *out, const char *body) {
    if (out == nullptr) return 0;
    *out = '\0';
    if (body == nullptr) return 0;
    // out has no size argument, but the pattern is never longer than the body, since each insert
    // shrinks to one '*' and literals keep their length.
    char *p = out;
    if (body[0] == 0x01) {
        for (const char *s = body + 1; *s; s++) {
            if (*s != '%') {
                *p++ = *s;
                continue;
            }
            // An escaped percent sign stays doubled. "%s is %5d%%" becomes "* is *%%".
            if (s[1] == '%') {
                *p++ = '%';
                *p++ = '%';
                s++;
                continue;
            }
            while (s[1] && !strchr("cdeEfgGiopsuxX", s[1])) s++;
            // Steps onto the conversion letter, which the loop's own s++ then passes. A '%' cut
            // off by the end of the text must not step, or the loop would run beyond the
            // terminator.
            if (s[1]) s++;
            *p++ = '*';
        }
    } else if (body[0] == '\0') {
        nlsOrderedBody_t ob;
        if (nlsParseOrderedBody(body, orderedBodyLength(body), &ob)) {
            for (int i = 0; i <= ob.count; i++) {
                // A '*' goes between neighbouring segments: "a", "b" and "c" give "a*b*c".
                if (i > 0) *p++ = '*';
                size_t n = strlen(ob.segment[i]);
                memcpy(p, ob.segment[i], n);
                p += n;
            }
        }
    }
    *p = '\0';
    return static_cast<int>(p - out);
}

int nlapimsg(int msgNum, char *out, unsigned char english) {
    if (out == nullptr) return 0;
    *out = '\0';
    if (nls_mutex == nullptr) return 0;
    if (english == 1) nlsGlobalObject.useEnglish = 1;
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) return 0;
    nlsMsg *msg = nlsGlobalObject.GetMsg(static_cast<uint32_t>(msgNum));
    int len = 0;
    if (msg != nullptr) {
        size_t bodyLen;
        const char *body = nlsRecordBody(msg, &bodyLen);
        // The body lies inside the record's text, so its offset is the length of the identifier
        // before it. It is copied for any severity, unlike in buildMessage.
        size_t idLen = static_cast<size_t>(body - msg->text);
        memcpy(out, msg->text, idLen);
        len = static_cast<int>(idLen) + nlAPIOrderInsert(out + idLen, body);
    }
    return len;
}
