// Message formatting: the insert engines for printf and ordered-insert
// bodies, in narrow and wide forms, and the heap-text calls built on them.
// Every insert and the formatted text are bounded by the 5181-byte areas;
// an insert that no longer fits is cut, but its arguments are still taken,
// so that the following inserts stay in step with the caller's list.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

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

/* Narrow ordered-insert body: each slot's text goes into the insert area. */
void orderedNarrow(nlsObject_t *obj, nlsCharBuffer *out, const nlsOrderedBody_t &ob,
                   va_list *args) {
    const char *slotText[NLS_MAX_INSERTS];
    size_t used = 0;
    char *area = obj->insertArea;
    const size_t areaSize = sizeof obj->insertArea;
    // Slots start as empty text, so one that gets no value still adds a valid, empty string when
    // the message is put together.
    for (int i = 0; i < ob.count; i++) slotText[i] = "";
    for (int k = 0; k < ob.count; k++) {
        // Arguments arrive in the record's order, not in display order. With order {1, 0} the
        // first argument is formatted into slot 1 and so appears second in the text.
        int slot = ob.order[k];
        const nlsInsertDesc_t &d = ob.desc[slot];
        int star[2] = {0, 0};
        takeStars(d.stars, star, args);
        /* Once the area is full the values are still taken, and shown empty. */
        char full[1];
        // The slot texts lie one behind the other in the insert area, each with its NUL. used
        // never passes areaSize, because each step adds at most room, so this subtraction cannot
        // wrap.
        size_t room = areaSize - used;
        char *dst = room ? area + used : full;
        if (room == 0) room = 1;
        int put = 0;
        switch (d.type) {
            case 0:
                if (strstr(d.conv, "ls") != nullptr) {
                    wchar_t *copy = wideDup(va_arg(*args, const wchar_t *));
                    if (copy) {
                        // snprintf fails as a whole when a %ls text holds a character the locale
                        // cannot express. Replacing such characters with '_' first keeps the rest
                        // of the insert.
                        scrubChars(copy);
                        put = formatValue(dst, room, d.conv, d.stars, star, copy);
                        free(copy);
                    } else {
                        *dst = '\0';
                    }
                } else {
                    put =
                        formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, const char *));
                }
                break;
            case 1: put = formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, int)); break;
            case 2:
                put = formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, long long));
                break;
            case 3:
                put = formatValue(dst, room, d.conv, d.stars, star, va_arg(*args, double));
                break;
            // An unknown type takes no value from the list, as its size would not be known, and
            // leaves the slot empty.
            default: *dst = '\0'; break;
        }
        // With the area full, dst is the one-byte dummy, which ends with this pass of the loop.
        // The slot must keep its "" rather than point there.
        if (dst == full) continue;
        if (put < 0) {
            *dst = '\0';
            put = 0;
        }
        // put is the uncut length, so it is limited to what was really stored. With room 10 and
        // put 25, len becomes 9 and used grows by 10, which fills the area exactly.
        size_t len = static_cast<size_t>(put) < room ? static_cast<size_t>(put) : room - 1;
        slotText[slot] = dst;
        used += len + 1;
    }
    // Output starts only after all values are taken, since a later argument may belong to an
    // earlier slot. Segment 0 leads, then each slot is followed by its own segment.
    appendSegment(out, ob.segment[0]);
    for (int i = 0; i < ob.count; i++) {
        out->addToBuffer(slotText[i], 0);
        appendSegment(out, ob.segment[i + 1]);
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

/* Wide ordered-insert body: numbers and narrow texts are formatted narrow
 * and widened; wide texts are laid out by ParseFmt. */
void orderedWide(nlsObject_t *obj, nlsWcharBuffer *out, const nlsOrderedBody_t &ob, va_list *args) {
    // Null marks a slot without text. It is skipped on output, and free accepts it.
    wchar_t *slotText[NLS_MAX_INSERTS] = {};
    char *area = obj->insertArea;
    const size_t areaSize = sizeof obj->insertArea;
    for (int k = 0; k < ob.count; k++) {
        int slot = ob.order[k];
        const nlsInsertDesc_t &d = ob.desc[slot];
        int star[2] = {0, 0};
        takeStars(d.stars, star, args);
        // The insert area is used afresh for each insert, since the result moves to the heap
        // before the next one. Clearing it keeps the previous text from showing up again when the
        // type is unknown.
        area[0] = '\0';
        if (d.type == 0 && strstr(d.conv, "ls") != nullptr) {
            const wchar_t *value = va_arg(*args, const wchar_t *);
            if (value == nullptr) value = L"(null)";
            unsigned width, prec;
            convLayout(d.conv, star, &width, &prec);
            // The width may come from a caller's star value, so it is capped before it decides the
            // size of the allocation below.
            if (width > areaSize) width = areaSize;
            size_t vlen = wcslen(value);
            // ParseFmt writes the larger of width and text length, plus the terminator. For width
            // 10 and a 4-character value, cells is 11 and 12 zeroed cells are allocated.
            size_t cells = (width > vlen ? width : vlen) + 1;
            slotText[slot] = static_cast<wchar_t *>(calloc(cells + 1, sizeof(wchar_t)));
            if (slotText[slot]) ParseFmt(d.conv, slotText[slot], width, prec, value);
            continue;
        }
        switch (d.type) {
            case 0:
                formatValue(area, areaSize, d.conv, d.stars, star, va_arg(*args, const char *));
                break;
            case 1: formatValue(area, areaSize, d.conv, d.stars, star, va_arg(*args, int)); break;
            case 2:
                formatValue(area, areaSize, d.conv, d.stars, star, va_arg(*args, long long));
                break;
            case 3:
                formatValue(area, areaSize, d.conv, d.stars, star, va_arg(*args, double));
                break;
            default: break;
        }
        nlsWcharBuffer one(1);
        // Adding the narrow area to a wide buffer is what widens it. The result is duplicated
        // because the buffer ends with this pass, while the slots are read after the loop.
        one.addToBuffer(area, 0);
        if (one.text()) slotText[slot] = wideDup(one.text());
    }
    appendSegment(out, ob.segment[0]);
    for (int i = 0; i < ob.count; i++) {
        if (slotText[i]) out->addToBuffer(slotText[i], 0);
        // The slots belong to this function, and each is freed once its text has been added.
        free(slotText[i]);
        appendSegment(out, ob.segment[i + 1]);
    }
}

/* Body of either kind into a buffer; len bounds an ordered body. */
template <typename Buffer>
int formatBody(nlsObject_t *obj, Buffer *out, const char *body, size_t len, va_list *args) {
    // The result is the length of the whole buffer, including what it held before, such as the
    // identifier added by buildMessage. A body that is empty or refused leaves that length
    // unchanged.
    if (body == nullptr || len == 0) return static_cast<int>(out->getMsgLen());
    if (body[0] == 0x01) {
        // A first byte of 0x01 marks a printf body, whose format starts at the next byte. It is
        // checked before use, because vsnprintf takes whatever arguments the format names from the
        // caller's list.
        if (!nlsCheckPrintfBody(body + 1, len - 1)) return static_cast<int>(out->getMsgLen());
        char *area = static_cast<char *>(malloc(NLS_MSG_AREA_SIZE));
        if (area != nullptr) {
            vsnprintf(area, NLS_MSG_AREA_SIZE, body + 1, *args);
            out->addToBuffer(area, 0);
            free(area);
        }
    } else if (body[0] == '\0') {
        // A first byte of NUL marks an ordered body. A body starting with any other byte adds
        // nothing.
        nlsOrderedBody_t ob;
        if (nlsParseOrderedBody(body, len, &ob)) {
            // The buffer's character type picks the engine at compile time, so the branch for the
            // other buffer type is never instantiated.
            if constexpr (sizeof(*out->text()) == 1)
                orderedNarrow(obj, out, ob, args);
            else
                orderedWide(obj, out, ob, args);
        }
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
template <typename Buffer>
uint64_t buildMessage(nlsObject_t *obj, Buffer *buf, const nlsMsg *msg, va_list *args) {
    size_t len;
    const char *body = nlsRecordBody(msg, &len);
    // The identifier goes in first, and only for the severities that show it. Its length is
    // therefore part of the returned count.
    if (nlsKeepsIdentifier(msg->severity)) buf->addToBuffer(msg->text, NLS_ID_LEN);
    formatBody(obj, buf, body, len, args);
    return buf->getMsgLen();
}

}  // namespace

/* ---- insert engines ---- */

int nlsObject_t::nlOrderInsert(nlsCharBuffer *out, const char *body, va_list args) {
    // The engines take a va_list by pointer. Where va_list is an array type, a parameter of that
    // type is really a pointer and &args would not fit, so a local copy is made; it also leaves
    // the caller's list unmoved.
    va_list ap;
    va_copy(ap, args);
    int len = formatBody(this, out, body, bodyLength(body), &ap);
    va_end(ap);
    TRACEF(TR_NLS, "return from nlOrderInsert (char), msgLen %d:\n", len);
    return len;
}

int nlsObject_t::nlOrderInsert(nlsWcharBuffer *out, const char *body, va_list args) {
    va_list ap;
    va_copy(ap, args);
    int len = formatBody(this, out, body, bodyLength(body), &ap);
    va_end(ap);
    TRACEF(TR_NLS, "return from nlOrderInsert(wchar), msgLen %d:\n", len);
    return len;
}

// No size is passed, so out must have room for the whole formatted message and its terminator. The
// text is built in a buffer first and then copied.
int nlsObject_t::nlOrderInsert(char *out, const char *body, va_list args) {
    nlsCharBuffer buf;
    va_list ap;
    va_copy(ap, args);
    int len = formatBody(this, &buf, body, bodyLength(body), &ap);
    va_end(ap);
    if (out == nullptr) return 0;
    if (buf.text())
        memcpy(out, buf.text(), static_cast<size_t>(len) + 1);
    else
        *out = '\0';
    return buf.text() ? len : 0;
}

// As in the narrow form, but lengths count wide characters, so out needs len + 1 wchar_t cells.
int nlsObject_t::nlOrderInsert(wchar_t *out, const char *body, va_list args) {
    nlsWcharBuffer buf;
    va_list ap;
    va_copy(ap, args);
    int len = formatBody(this, &buf, body, bodyLength(body), &ap);
    va_end(ap);
    if (out == nullptr) return 0;
    if (buf.text())
        wmemcpy(out, buf.text(), static_cast<size_t>(len) + 1);
    else
        *out = L'\0';
    return buf.text() ? len : 0;
}

/* ---- heap texts ---- */

char *nlsObject_t::nlVmessage(int msgNum, char *&out, va_list args, unsigned char *sevOut) {
    // Cleared before anything can fail, so every early return leaves the caller with null and
    // severity 0.
    out = nullptr;
    if (sevOut) *sevOut = 0;
    // Held until return, because the cached record is still read for its body and severity after
    // GetMsg.
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) return nullptr;
    nlsMsg *msg = GetMsg(static_cast<uint32_t>(msgNum));
    if (msg != nullptr) {
        nlsCharBuffer buf;
        va_list ap;
        va_copy(ap, args);
        uint64_t len = buildMessage(this, &buf, msg, &ap);
        va_end(ap);
        if (len > 0 && buf.text()) {
            // calloc supplies the terminator, so only len bytes are copied: a 20-byte message gets
            // 30 bytes, the last 10 of them zero.
            out = static_cast<char *>(calloc(1, len + 10));
            if (out) memcpy(out, buf.text(), len);
        }
        // The severity is reported whenever the record exists, even if the text came out empty and
        // out stayed null.
        if (sevOut) *sevOut = msg->severity;
    }
    return out;
}

wchar_t *nlsObject_t::nlVmessage(int msgNum, wchar_t *&out, va_list args, unsigned char *sevOut) {
    out = nullptr;
    if (sevOut) *sevOut = 0;
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) return nullptr;
    nlsMsg *msg = GetMsg(static_cast<uint32_t>(msgNum));
    if (msg != nullptr) {
        nlsWcharBuffer buf;
        va_list ap;
        va_copy(ap, args);
        uint64_t len = buildMessage(this, &buf, msg, &ap);
        va_end(ap);
        if (len > 0 && buf.text()) {
            // The count of 10 spare cells is in wide characters here, and calloc's zeroes again
            // end the text.
            out = static_cast<wchar_t *>(calloc(len + 10, sizeof(wchar_t)));
            if (out) wmemcpy(out, buf.text(), len);
        }
        if (sevOut) *sevOut = msg->severity;
    }
    return out;
}

// A null out, whether from a missing message, an empty text or lack of memory, yields length 0.
// Severity is not asked for, hence the null last argument.
int nlvsprintf(char *&out, int msgNum, va_list args) {
    nlsGlobalObject.nlVmessage(msgNum, out, args, nullptr);
    return out ? static_cast<int>(strlen(out)) : 0;
}

int nlsprintf(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = nlvsprintf(out, msgNum, args);
    va_end(args);
    return len;
}

char *nlMessage(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsGlobalObject.nlVmessage(msgNum, out, args, nullptr);
    va_end(args);
    return out;
}

// The wish for English travels as a flag in the global object, not as an argument, so it has to be
// set before the call that fetches the record.
int nlEngvsprintf(char *&out, int msgNum, va_list args) {
    nlsGlobalObject.useEnglish = 1;
    return nlvsprintf(out, msgNum, args);
}

int nlEngsprintf(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = nlEngvsprintf(out, msgNum, args);
    va_end(args);
    return len;
}

int nlvsprintf(wchar_t *&out, int msgNum, va_list args) {
    nlsGlobalObject.nlVmessage(msgNum, out, args, nullptr);
    return out ? static_cast<int>(wcslen(out)) : 0;
}

int nlsprintf(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = nlvsprintf(out, msgNum, args);
    va_end(args);
    return len;
}

wchar_t *nlMessage(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsGlobalObject.nlVmessage(msgNum, out, args, nullptr);
    va_end(args);
    return out;
}

int nlEngvsprintf(wchar_t *&out, int msgNum, va_list args) {
    nlsGlobalObject.useEnglish = 1;
    return nlvsprintf(out, msgNum, args);
}

int nlEngsprintf(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = nlEngvsprintf(out, msgNum, args);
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
