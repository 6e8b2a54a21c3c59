// The event-log path: a message as typed insert items followed by its text,
// laid out in a caller's area. Every write is checked against the room the
// caller gives before anything reaches its area.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "common/commonlib/trTables.h"
#include "common/cu/cuByteOrder.h"
#include "common/cu/cuDate.h"
#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsRecord.h"
#include "common/thrd/ScopedLock.h"
#include "common/ut/GlobalRC.h"
#include "common/ut/utHeapPtr.h"

namespace {

// Turns a message and its arguments into binary items, one after another, and can add the
// formatted text behind them. collectItems finds the record, walks the conversions in its body and
// fetches matching arguments; ItemWriter checks the room and has nlInsertItem store length, type
// and value. nlEventMessage delivers items alone, while nlLogPrintf also formats the text and
// passes it to the outputs chosen by flags. Items are collected under nls_mutex, because the
// record stays in the cache; the text is formatted after that lock is released.
uint8_t eventTypeOf(int severity) {
    switch (severity) {
        case nlsSevT: return 7;
        case nlsSevI: return 2;
        case nlsSevW: return 3;
        case nlsSevE: return 4;
        case nlsSevS: return 5;
        default: return 0;
    }
}

/* Size of one item as nlInsertItem writes it. */
size_t itemSize(short type, int wide, const void *value) {
    // Each size includes a 4-byte header, two bytes of length and two of type. Text has no
    // terminator: abc takes 7 bytes, and a null pointer only the 4 of the header.
    switch (type) {
        case EV_ITEM_CHAR: return 5;
        case EV_ITEM_INT16: return 6;
        case EV_ITEM_INT32: return 8;
        case EV_ITEM_TEXT: {
            if (value == nullptr) return 4;
            if (!wide) return 4 + strlen(static_cast<const char *>(value));
            // Wide text is stored as multibyte, so its converted length counts; text that cannot
            // be converted becomes an empty item.
            size_t n = wcstombs(nullptr, static_cast<const wchar_t *>(value), 0);
            return 4 + (n == static_cast<size_t>(-1) ? 0 : n);
        }
        default: return 4;
    }
}

/* Collects items into area (room bytes); false when they do not fit. */
struct ItemWriter {
    char *at;
    size_t left;
    // Stays false once an item has been refused, so a smaller later item cannot slip in after a
    // gap.
    bool fits = true;
    void put(short type, int wide, const void *value) {
        size_t n = itemSize(type, wide, value);
        if (!fits || n > left) {
            fits = false;
            return;
        }
        nlInsertItem(&at, type, wide, value);
        left -= n;
    }
};

/* Items of the message's inserts; the caller holds the lock. */
int collectItems(nlsObject_t *obj, eventLog_t *ev, ItemWriter &w, va_list *args) {
    // The results are -1 for no message, 1 for items that did not fit and 0 for success. After a
    // refused item the walk goes on, so insertCount covers inserts that were not written.
    nlsMsg *msg = obj->GetMsg(ev->msgNum);
    if (msg == nullptr) return -1;
    ev->eventType = eventTypeOf(msg->severity);
    size_t len;
    const char *body = nlsRecordBody(msg, &len);
    int count = 0;
    // The first byte tells the kind of body: 0x01 is followed by a printf-like format, 0
    // introduces an ordered body for nlsParseOrderedBody. Any other body gives no items.
    if (len > 0 && body[0] == 0x01) {
        TRACEF(TR_EVENT, "fastpath\n");
        for (size_t i = 1; i + 1 < len; i++) {
            if (body[i] != '%') continue;
            if (body[i + 1] == '%') {
                // Steps over both percent signs; otherwise the second would be taken for the start
                // of a conversion.
                i++;
                continue;
            }
            size_t j = i + 1;
            while (j < len && !strchr("csdioxXufFeEgGaAp", body[j])) j++;
            if (j >= len) break;
            count++;
            char c = body[j];
            if (c == 'p') {
                const char *p = va_arg(*args, const char *);
                TRACEF(TR_EVENT, "   found pointer '%p'\n", static_cast<const void *>(p));
                w.put(EV_ITEM_TEXT, 0, p);
            } else if (strchr("dioxX", c)) {
                int v = va_arg(*args, int);
                TRACEF(TR_EVENT, "   found int '%d'\n", v);
                w.put(EV_ITEM_INT32, 0, &v);
            } else if (c == 'u') {
                unsigned v = va_arg(*args, unsigned);
                TRACEF(TR_EVENT, "   found unsigned '%u'\n", v);
                uint16_t s = static_cast<uint16_t>(v);
                w.put(EV_ITEM_INT16, 0, &s);
            }
            // Goes on after the conversion character: for %5d the scan has passed the 5 and
            // stopped at d.
            i = j;
        }
    } else if (len > 0 && body[0] == '\0') {
        nlsOrderedBody_t ob;
        if (nlsParseOrderedBody(body, len, &ob)) {
            for (int k = 0; k < ob.count; k++) {
                // Arguments can only be fetched in the order they were passed, which may differ
                // from their order in the text; order[k] names the descriptor of the k-th one.
                const nlsInsertDesc_t &d = ob.desc[ob.order[k]];
                // Each star in a conversion has an int argument of its own ahead of the value. It
                // has to be consumed, or the value would be read from the wrong place.
                for (int s = 0; s < d.stars; s++) (void)va_arg(*args, int);
                switch (d.type) {
                    case 0: {
                        bool wide = strstr(d.conv, "ls") != nullptr;
                        const void *p =
                            wide ? static_cast<const void *>(va_arg(*args, const wchar_t *))
                                 : static_cast<const void *>(va_arg(*args, const char *));
                        w.put(EV_ITEM_TEXT, wide, p);
                        break;
                    }
                    case 1: {
                        int v = va_arg(*args, int);
                        w.put(EV_ITEM_INT32, 0, &v);
                        break;
                    }
                    case 2: {
                        // Fetched at full width to keep later arguments in step, although the item
                        // holds only 32 bits.
                        int v = static_cast<int>(va_arg(*args, long long));
                        w.put(EV_ITEM_INT32, 0, &v);
                        break;
                    }
                    default: break; /* a double gives no item and takes no value */
                }
                count++;
            }
        }
    }
    ev->insertCount = static_cast<uint8_t>(count);
    return w.fits ? 0 : 1;
}

}  // namespace

// Writes one item at the cursor and moves the cursor past it. There is no check for room here:
// ItemWriter does that beforehand with the same itemSize.
void nlInsertItem(char **cursor, short itemType, int wide, const void *value) {
    unsigned char *p = reinterpret_cast<unsigned char *>(*cursor);
    size_t n = itemSize(itemType, wide, value);
    SetTwo(p, static_cast<uint16_t>(n));
    SetTwo(p + 2, static_cast<uint16_t>(itemType));
    switch (itemType) {
        case EV_ITEM_CHAR:
            if (wide) {
                char mb[MB_LEN_MAX];
                int k = wctomb(mb, *static_cast<const wchar_t *>(value));
                if (k != 1)
                    TRACEF(TR_EVENT, "nlInsertItem: item could not be converted to multibyte\n");
                // The item has a single byte for the character, so one that the locale cannot
                // express is stored as a question mark.
                p[4] = k >= 1 ? static_cast<unsigned char>(mb[0]) : '?';
            } else {
                p[4] = *static_cast<const unsigned char *>(value);
            }
            break;
        case EV_ITEM_INT16: SetTwo(p + 4, *static_cast<const uint16_t *>(value)); break;
        case EV_ITEM_INT32:
            SetFour(p + 4, static_cast<uint32_t>(*static_cast<const int *>(value)));
            break;
        // Copies exactly the n - 4 bytes that itemSize counted, hence no terminator; a null value
        // leaves the bare header.
        case EV_ITEM_TEXT:
            if (value && !wide)
                memcpy(p + 4, value, n - 4);
            else if (value)
                wcstombs(reinterpret_cast<char *>(p + 4), static_cast<const wchar_t *>(value),
                         n - 4);
            break;
        default: TRACEF(TR_EVENT, "nlInsertItem: unsupported type %d\n", itemType); break;
    }
    *cursor += n;
}

// Returns 1 with the cursor behind the items. On failure it returns 0, writes question marks at
// the cursor and does not move it, so the area needs at least 7 bytes.
int nlsObject_t::nlEventMessage(eventLog_t *ev, char **cursor, va_list args) {
    int rc;
    // No size is passed in, so this limit is only a huge number and the area must be large enough
    // for all the items.
    ItemWriter w{*cursor, static_cast<size_t>(-1) / 2};
    {
        ScopedNestedLock lock(nls_mutex);
        if (!lock.held()) {
            strcpy(*cursor, "??????");
            return 0;
        }
        va_list ap;
        // Where va_list is an array type, a parameter of that type is really a pointer, and its
        // address would not suit collectItems. The address of a local copy does.
        va_copy(ap, args);
        rc = collectItems(this, ev, w, &ap);
        va_end(ap);
    }
    if (rc < 0) {
        strcpy(*cursor, "?????");
        return 0;
    }
    *cursor = w.at;
    return 1;
}

// Returns the number of bytes laid out, items first and then text, or 0 on failure. Items may
// already have been written to the area when 0 is returned.
int nlLogPrintf(eventLog_t *ev, char *cursor, uint16_t room, va_list args) {
    if (TR_ENTER || TR_DEBUG) trPrintf(trBaseName(__FILE__), __LINE__, "Enter: nlLogPrintf\n");
    TRACEF(TR_EVENT, "nlLogPrintf: msg number = %d\n", ev->msgNum);
    nlsObject_t *obj = &nlsGlobalObject;
    char *start = cursor;
    size_t itemBytes = 0;
    va_list textArgs;
    // The arguments are read twice, for the items and for the text, and a va_list cannot be
    // rewound. The copy must be ended on every way out.
    va_copy(textArgs, args);
    if (ev->flags & EV_INSERT_ITEMS) {
        int rc;
        ItemWriter w{cursor, room};
        {
            ScopedNestedLock lock(nls_mutex);
            if (!lock.held()) {
                va_end(textArgs);
                return 0;
            }
            va_list ap;
            va_copy(ap, args);
            rc = collectItems(obj, ev, w, &ap);
            va_end(ap);
        }
        if (rc != 0) {
            TRACEF(TR_ERROR, "nlLogPrintf(): msgSize(%d) greater than avail(%d); returning.\n",
                   static_cast<int>(w.at - cursor), room);
            va_end(textArgs);
            return 0;
        }
        itemBytes = static_cast<size_t>(w.at - cursor);
        cursor = w.at;
    }
    char *formatted = nullptr;
    unsigned char sev = 0;
    obj->nlVmessage(ev->msgNum, formatted, textArgs, &sev);
    va_end(textArgs);
    HeapPtr<char> text(formatted);
    if (gRC) gRC->set(ev->msgNum);
    if (!text) {
        TRACEF(TR_EVENT, "nlLogPrintf(): No memory to generate %d message; returning.\n",
               ev->msgNum);
        return 0;
    }
    size_t len = strlen(text.get());
    bool newline = (ev->flags & EV_ADD_NEWLINE) != 0;
    // Set before the newline is added, so textLen does not count it, whereas the return value
    // does.
    ev->textLen = static_cast<uint16_t>(len);
    // The area receives no terminator, so none is counted: 20 bytes of items and 80 of text fit a
    // room of 100, but not with a newline.
    if (itemBytes + len + (newline ? 1 : 0) > room) {
        TRACEF(TR_ERROR, "nlLogPrintf(): msgSize(%d) greater than avail(%d); returning.\n",
               static_cast<int>(itemBytes + len), room);
        return 0;
    }
    if (newline) {
        TRACEF(TR_TEST, "adding newline character to buffer\n");
        // Two more bytes, for newline and terminator. If realloc fails, text still owns the old
        // block; if it succeeds, that pointer is dead and must be released before reset, which
        // would free it again.
        char *longer = static_cast<char *>(realloc(text.get(), len + 2));
        if (longer == nullptr) return 0;
        (void)text.release();
        text.reset(longer);
        text.get()[len++] = '\n';
        text.get()[len] = '\0';
    }
    memcpy(cursor, text.get(), len);
    cursor += len;
    if (ev->flags & EV_TO_STDOUT) {
        // The date precedes console output when TEST_CLCTIMESTAMP is set, or for severities from
        // nlsSevW upwards when consoleTimestamps is 1.
        if (TEST_CLCTIMESTAMP.set || (sev >= nlsSevW && obj->consoleTimestamps == 1)) {
            nfDate now;
            dateLocal(&now);
            char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
            dateFmt(&now, date, time);
            printf("%s %s ", date, time);
        }
        fputs(text.get(), stdout);
    }
    if (ev->flags & EV_TO_ERRORLOG) LogMsg(text.get());
    if (!(ev->flags & EV_NO_SCHEDLOG) && ScheduleMode == 1 && nlsSchedLogCopy.logging == 1)
        LogSchedMsg(text.get());
    if (ev->flags & EV_TO_MSGOUT) msgOut(sev, text.get());
    return static_cast<int>(cursor - start);
}
