// Catalogue record decoding: identifier, severity, answer trailer, code-set
// conversion, pseudo-NULs, and the checks that keep a damaged record from
// driving the formatting. Layout in nlsRecord.h.
#include "common/nls/nlsRecord.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#include "common/commonlib/trace.h"
#include "common/nls/nlsObject.h"
#include "common/ut/utHeapPtr.h"

namespace {

const char kSeverityLetters[] = "ZTRKIWESL";
const char kPseudoNul = 0x10;
const char kAnswerMark = 0x12;
const size_t kTrailerWindow = 15;

/* Converts UTF-8 into out (at most outSize - 1 bytes, terminated); keeps
 * what was converted when the conversion stops early. Returns the length. */
size_t convertUtf8(iconv_t conv, const char *in, size_t inLen, char *out, size_t outSize) {
    iconv(conv, nullptr, nullptr, nullptr, nullptr);
    char *inP = const_cast<char *>(in);
    char *outP = out;
    size_t inLeft = inLen;
    size_t outLeft = outSize - 1;
    size_t rc = iconv(conv, &inP, &inLeft, &outP, &outLeft);
    iconv(conv, nullptr, nullptr, &outP, &outLeft); /* shift state of stateful sets */
    *outP = '\0';
    TRACEF(TR_NLS, "rc %d, Input length %d, written %d\n", static_cast<int>(rc),
           static_cast<int>(inLen), static_cast<int>(outP - out));
    return static_cast<size_t>(outP - out);
}

bool isOneOf(char c, const char *set) {
    return c != '\0' && strchr(set, c) != nullptr;
}

}  // namespace

int nlsSeverityOfLetter(char letter) {
    if (letter == 'M') return -1;
    const char *p = letter ? strchr(kSeverityLetters, letter) : nullptr;
    return p ? static_cast<int>(p - kSeverityLetters) : -2;
}

bool nlsKeepsIdentifier(int severity) {
    return severity >= nlsSevK && severity <= nlsSevS;
}

void ReplacePseudoNull(char *text) {
    if (text == nullptr) return;
    size_t len = strlen(text);
    if (len == 0) return;
    if (text[0] == 0x01) {
        for (size_t i = 0; i < len; i++)
            if (text[i] == kPseudoNul) text[i] = '\0';
        return;
    }
    unsigned char flags = len > 1 ? static_cast<unsigned char>(text[1]) : 0;
    if (text[0] == kPseudoNul) text[0] = '\0';
    static const unsigned char bit[3] = {8, 4, 2};
    for (size_t i = 2; i <= 4 && i < len; i++)
        if (text[i] == kPseudoNul && (flags & bit[i - 2])) text[i] = '\0';
    for (size_t i = 5; i < len; i++)
        if (text[i] == kPseudoNul) text[i] = '\0';
}

namespace {

/* One printf conversion as the formatting hands it to the C library. */
struct nlsConvSpec_t {
    int stars;   /* '*' for the width and the precision */
    char len[3]; /* length modifier: "", "h", "hh", "l", "ll", "j", "z", "t", "L" */
    char letter; /* the conversion letter (0 at the end of the text) */
    size_t end;  /* offset just behind the letter */
};

/* Digits of a width or precision: false when the value exceeds the longest
 * text a message area holds (a larger one would make the C library pad or
 * compute for as long as the number says). */
bool boundedDigits(const char *text, size_t len, size_t *pos) {
    unsigned long v = 0;
    while (*pos < len && text[*pos] >= '0' && text[*pos] <= '9') {
        v = v * 10 + static_cast<unsigned long>(text[*pos] - '0');
        if (v > NLS_MAX_FIELD_WIDTH) return false;
        ++*pos;
    }
    return true;
}

/* Parses the conversion that starts with the '%' at text[pos]: flags, width,
 * precision, length modifier and letter. False for a form the formatting
 * does not take (positional "n$" fields included) or an oversized field. */
bool parseConversion(const char *text, size_t len, size_t pos, nlsConvSpec_t *out) {
    memset(out, 0, sizeof *out);
    size_t p = pos + 1;
    while (p < len && isOneOf(text[p], "-+ #0'")) p++;
    if (p < len && text[p] == '*') {
        out->stars++;
        p++;
    } else if (!boundedDigits(text, len, &p)) {
        return false;
    }
    if (p < len && text[p] == '.') {
        p++;
        if (p < len && text[p] == '*') {
            out->stars++;
            p++;
        } else if (!boundedDigits(text, len, &p)) {
            return false;
        }
    }
    if (p < len && isOneOf(text[p], "hljztL")) {
        out->len[0] = text[p++];
        if ((out->len[0] == 'h' || out->len[0] == 'l') && p < len && text[p] == out->len[0])
            out->len[1] = text[p++];
    }
    if (p >= len) return false;
    out->letter = text[p++];
    out->end = p;
    return true;
}

bool noLength(const nlsConvSpec_t &c) {
    return c.len[0] == 0;
}

/* The conversions a printf body may hold: what the C library defines for
 * one argument of the caller's kinds (text, wide text, int, 64-bit int,
 * double, pointer). Anything else (%n, %m, %C, %S, "n$" fields, a length
 * that the letter does not take, %Lf for a double) is refused. */
bool printfConversionKnown(const nlsConvSpec_t &c) {
    if (isOneOf(c.letter, "diouxX")) return c.len[0] != 'L';
    if (c.letter == 'c' || c.letter == 's') return noLength(c) || (c.len[0] == 'l' && !c.len[1]);
    if (isOneOf(c.letter, "fFeEgGaA")) return noLength(c) || !strcmp(c.len, "l");
    if (c.letter == 'p') return noLength(c);
    return false;
}

/* Walks the printf conversions of a body ("%%" is none), handing each to
 * take: false at the first that does not parse or that take refuses. */
template <typename Take>
bool eachConversion(const char *body, size_t len, Take take) {
    for (size_t i = 0; i < len; i++) {
        if (body[i] != '%') continue;
        if (i + 1 < len && body[i + 1] == '%') {
            i++;
            continue;
        }
        nlsConvSpec_t c;
        if (!parseConversion(body, len, i, &c) || !take(c)) return false;
        i = c.end - 1;
    }
    return true;
}

}  // namespace

bool nlsCheckConversion(const char *conv, int type, int stars) {
    if (stars < 0 || stars > 2) return false;
    if (type < 0 || type > 3) return true; /* takes no value, shows nothing */
    const size_t len = strlen(conv);
    nlsConvSpec_t c;
    if (len == 0 || conv[0] != '%' || !parseConversion(conv, len, 0, &c)) return false;
    if (c.end != len || c.stars != stars) return false;
    switch (type) {
        case 0: return c.letter == 's' && (noLength(c) || !strcmp(c.len, "l"));
        case 1: return isOneOf(c.letter, "diouxXc") && (noLength(c) || c.len[0] == 'h');
        case 2:
            return isOneOf(c.letter, "diouxX") && !noLength(c) && c.len[0] != 'h' &&
                   c.len[0] != 'L';
        default: return isOneOf(c.letter, "fFeEgGaA") && noLength(c);
    }
}

bool nlsCheckPrintfBody(const char *body, size_t len) {
    return eachConversion(body, len,
                          [](const nlsConvSpec_t &c) { return printfConversionKnown(c); });
}

bool nlsParseOrderedBody(const char *body, size_t len, nlsOrderedBody_t *out) {
    memset(out, 0, sizeof *out);
    if (len < 6 || body[0] != '\0') return false;
    int n = static_cast<signed char>(body[5]);
    if (n > NLS_MAX_INSERTS) return false;
    if (n < 0) n = 0;
    size_t pos = 6;
    if (pos + static_cast<size_t>(n) > len) return false;
    bool filled[NLS_MAX_INSERTS] = {};
    for (int k = 0; k < n; k++) {
        int slot = static_cast<unsigned char>(body[pos + k]);
        if (slot >= n || filled[slot]) return false; /* each slot filled once */
        filled[slot] = true;
        out->order[k] = slot;
    }
    pos += n;
    /* A NUL-terminated piece must end inside the text. */
    auto piece = [&](const char **p) {
        if (pos >= len) return false;
        const void *nul = memchr(body + pos, '\0', len - pos);
        if (nul == nullptr) return false;
        *p = body + pos;
        pos = static_cast<size_t>(static_cast<const char *>(nul) - body) + 1;
        return true;
    };
    for (int i = 0; i < n; i++) {
        if (pos + 2 > len) return false;
        out->desc[i].stars = static_cast<unsigned char>(body[pos]);
        out->desc[i].type = static_cast<unsigned char>(body[pos + 1]);
        pos += 2;
        if (!piece(&out->desc[i].conv)) return false;
        if (!nlsCheckConversion(out->desc[i].conv, out->desc[i].type, out->desc[i].stars))
            return false;
    }
    for (int i = 0; i <= n; i++)
        if (!piece(&out->segment[i])) return false;
    out->count = n;
    return true;
}

namespace {

/* Appends one insert ("*s") to a list of at most NLS_MAX_INSERTS. */
bool addInsert(char *out, int *count, int stars, const char *type) {
    if (*count >= NLS_MAX_INSERTS || stars < 0 || stars > 2) return false;
    size_t len = strlen(out);
    snprintf(out + len, NLS_INSERTS_TEXT_SIZE - len, "%s%.*s%s", *count ? "," : "", stars, "**",
             type);
    ++*count;
    return true;
}

/* The insert type that one printf conversion takes, or null. The same
 * forms the message source accepts for each type, and %lf for a double. */
const char *printfInsertType(const nlsConvSpec_t &c) {
    const bool none = noLength(c);
    const bool shortInt = none || !strcmp(c.len, "h") || !strcmp(c.len, "hh");
    if (c.letter == 's') return none ? "s" : !strcmp(c.len, "l") ? "ls" : nullptr;
    if (c.letter == 'c') return shortInt ? "d" : nullptr;
    if (isOneOf(c.letter, "diouxX")) {
        if (shortInt) return "d";
        return c.len[0] == 'L' || c.len[0] == 'h' ? nullptr : "lld";
    }
    if (isOneOf(c.letter, "fFeEgGaA")) return none || !strcmp(c.len, "l") ? "f" : nullptr;
    return nullptr;
}

bool printfInserts(const char *body, size_t len, char *out) {
    len = strnlen(body, len); /* the C library's formatting stops at a NUL */
    int count = 0;
    return eachConversion(body, len, [&](const nlsConvSpec_t &c) {
        const char *type = printfInsertType(c);
        return type != nullptr && addInsert(out, &count, c.stars, type);
    });
}

bool orderedInserts(const char *body, size_t len, char *out) {
    nlsOrderedBody_t ob;
    if (!nlsParseOrderedBody(body, len, &ob)) return false;
    int count = 0;
    static const char *const kTypes[] = {"s", "d", "lld", "f"};
    for (int k = 0; k < ob.count; k++) {
        const nlsInsertDesc_t &d = ob.desc[ob.order[k]];
        if (d.type < 0 || d.type > 3) return false;
        /* The formatting takes a wide text for a conversion with "ls". */
        const char *type = d.type == 0 && strstr(d.conv, "ls") ? "ls" : kTypes[d.type];
        if (!addInsert(out, &count, d.stars, type)) return false;
    }
    return true;
}

}  // namespace

bool nlsRecordInserts(const nlsMsg *msg, char *out) {
    out[0] = '\0';
    size_t len;
    const char *body = nlsRecordBody(msg, &len);
    bool known;
    if (len > 0 && body[0] == 0x01)
        known = printfInserts(body + 1, len - 1, out);
    else if (len > 0 && body[0] == '\0')
        known = orderedInserts(body, len, out);
    else
        known = false;
    if (known && out[0] == '\0') strcpy(out, "-");
    return known;
}

const char *nlsRecordBody(const nlsMsg *msg, size_t *len) {
    size_t skip = nlsKeepsIdentifier(msg->severity) ? NLS_ID_LEN : 0;
    if (skip > msg->textLen) skip = msg->textLen;
    *len = msg->textLen - skip;
    return msg->text + skip;
}

namespace {

/* A text on the heap and its length. */
struct nlsHeapText_t {
    HeapPtr<char> text;
    size_t len = 0;
};

/* The severity letter (the first non-digit at position 4 or later), its
 * position and its code; a text too short for the letter and its blank is
 * corrupted. */
nlsDecodeRc_t readSeverity(const char *raw, size_t rawLen, size_t *letterPos, int *severity) {
    size_t p = 4;
    while (p < rawLen && raw[p] >= '0' && raw[p] <= '9') p++;
    if (p >= rawLen) return nlsDecodeCorrupted;
    int sev = nlsSeverityOfLetter(raw[p]);
    if (sev == -1) return nlsDecodeHidden;
    if (sev < 0 || rawLen < p + 2) return nlsDecodeCorrupted;
    *letterPos = p;
    *severity = sev;
    return nlsDecodeOk;
}

/* Answer letters: after the last 0x12 within the last 15 bytes, or none. */
void readAnswers(const char *raw, size_t rawLen, char (&answers)[16]) {
    memset(answers, 0, sizeof answers);
    for (size_t i = rawLen; i > 0 && i + kTrailerWindow > rawLen; i--) {
        if (raw[i - 1] == kAnswerMark) {
            strncpy(answers, raw + i, sizeof answers - 1);
            return;
        }
    }
}

/* The text kept: the body alone, or the whole text with the identifier cut
 * to four digits; a kept identifier shorter than its nine bytes is
 * corrupted. */
nlsDecodeRc_t keptText(const char *raw, size_t rawLen, size_t letterPos, int severity,
                       nlsHeapText_t *out) {
    out->text.reset(static_cast<char *>(malloc(rawLen + 1)));
    if (!out->text) return nlsDecodeNoMemory;
    char *kept = out->text.get();
    if (!nlsKeepsIdentifier(severity)) {
        out->len = rawLen - (letterPos + 2);
        memcpy(kept, raw + letterPos + 2, out->len);
    } else {
        size_t drop = letterPos > 7 ? letterPos - 7 : 0;
        memcpy(kept, raw, 3);
        memcpy(kept + 3, raw + 3 + drop, rawLen - 3 - drop);
        out->len = rawLen - drop;
    }
    kept[out->len] = '\0';
    if (nlsKeepsIdentifier(severity) && out->len < NLS_ID_LEN) return nlsDecodeCorrupted;
    return nlsDecodeOk;
}

/* Code-set conversion into scratch space of its own: the local text may need
 * more bytes than the UTF-8 one. The leading kind byte (or the first four
 * bytes) are not text and stay as they are. Without a converter the text
 * stays as it is. */
nlsDecodeRc_t toLocalCodeSet(iconv_t conv, nlsHeapText_t *text) {
    if (conv == nullptr || conv == reinterpret_cast<iconv_t>(-1)) return nlsDecodeOk;
    const char *kept = text->text.get();
    size_t keep = kept[0] == 0x01 ? 1 : 4;
    if (keep > text->len) keep = text->len;
    HeapPtr<char> converted(static_cast<char *>(malloc(keep + NLS_CONVERT_LIMIT)));
    if (!converted) return nlsDecodeNoMemory;
    memcpy(converted.get(), kept, keep);
    text->len = keep + convertUtf8(conv, kept + keep, text->len - keep, converted.get() + keep,
                                   NLS_CONVERT_LIMIT);
    text->text = std::move(converted);
    return nlsDecodeOk;
}

/* Everything from the last 0x12 on is the trailer (or a stray mark). */
void cutAnswerTrailer(nlsHeapText_t *text) {
    char *t = text->text.get();
    for (size_t i = text->len; i > 0; i--) {
        if (t[i - 1] == kAnswerMark) {
            text->len = i - 1;
            t[text->len] = '\0';
            return;
        }
    }
}

/* The cache record of the text, pseudo-NULs replaced; null without memory. */
HeapPtr<nlsMsg> newRecord(uint32_t msgNum, int severity, const char (&answers)[16],
                          const nlsHeapText_t &text) {
    HeapPtr<nlsMsg> msg(static_cast<nlsMsg *>(calloc(1, offsetof(nlsMsg, text) + text.len + 45)));
    if (!msg) return msg;
    msg->msgNum = static_cast<uint16_t>(msgNum & 0xFFFF);
    msg->severity = static_cast<uint8_t>(severity);
    memcpy(msg->answers, answers, sizeof answers);
    memcpy(msg->text, text.text.get(), text.len);
    msg->text[text.len] = '\0';
    msg->textLen = static_cast<uint32_t>(text.len);
    ReplacePseudoNull(msg->text);
    return msg;
}

/* A body of either kind must hold the layout the formatting relies on; a
 * body of another kind formats to nothing and is left as it is. */
bool bodyIsSound(const nlsMsg *msg) {
    size_t bodyLen;
    const char *body = nlsRecordBody(msg, &bodyLen);
    nlsOrderedBody_t parsed;
    if (bodyLen > 0 && body[0] == 0x01) return nlsCheckPrintfBody(body + 1, bodyLen - 1);
    if (bodyLen > 0 && body[0] == '\0') return nlsParseOrderedBody(body, bodyLen, &parsed);
    return true;
}

}  // namespace

nlsDecodeRc_t nlsDecodeRecord(const char *raw, uint32_t msgNum, iconv_t conv, nlsMsg **out) {
    *out = nullptr;
    const size_t rawLen = strlen(raw);
    size_t letterPos = 0;
    int severity = 0;
    nlsDecodeRc_t rc = readSeverity(raw, rawLen, &letterPos, &severity);
    if (rc != nlsDecodeOk) return rc;
    char answers[16];
    readAnswers(raw, rawLen, answers);
    nlsHeapText_t text;
    rc = keptText(raw, rawLen, letterPos, severity, &text);
    if (rc == nlsDecodeOk) rc = toLocalCodeSet(conv, &text);
    if (rc != nlsDecodeOk) return rc;
    cutAnswerTrailer(&text);
    HeapPtr<nlsMsg> msg = newRecord(msgNum, severity, answers, text);
    if (!msg) return nlsDecodeNoMemory;
    if (!bodyIsSound(msg.get())) return nlsDecodeCorrupted;
    *out = msg.release();
    return nlsDecodeOk;
}
