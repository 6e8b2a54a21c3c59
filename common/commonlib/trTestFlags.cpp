// Test flags by name: NAME, NAME:number, NAME:"text", ALL.
#include "common/commonlib/traceObject.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#include "common/string/StrLib.h"
#include "common/ut/utHeapPtr.h"
#include "common/ut/utTokens.h"

// Parses a blank-separated string of test flags and stores each in the TestFlag record its table
// row points to. trProcTestFlags cuts out the name, readValue takes the number or quoted text
// behind a colon, and setFlag stores the result. Tokens are applied as they are read, so an error
// stops the scan but leaves earlier flags set.
enum { kTokenMax = UT_MAX_TOKEN };

static void setFlag(TestFlag *f, int32_t number, const char *text) {
    f->set = 1;
    if (f == &TEST_INSTRUMENT) {
        /* INSTRUMENT takes no value. */
        f->number = 0;
        return;
    }
    f->number = number;
    if (text != NULL) {
        // Each record owns its own copy, which ALL relies on when one text goes to many flags.
        // Copying before freeing keeps the old text if memory runs out.
        char *copy = strdup(text);
        if (copy != NULL) {
            free(f->text);
            f->text = copy;
        }
    }
}

/* Reads the value behind ':' at *cursor: a quoted text (its blanks kept)
 * or a decimal number up to the next blank. 0, or -1 for a bad value. */
static int readValue(const char **cursor, int32_t *number, HeapPtr<char> *text) {
    const char *p = *cursor;
    *number = 0;
    text->reset();
    if (*p == '"') {
        HeapPtr<char> buf(static_cast<char *>(malloc(UT_TOKEN_BUF_SIZE)));
        if (!buf || GetQuotedToken(cursor, buf.get()) != 0) return -1;
        *text = std::move(buf);
        return 0;
    }
    const char *end = p;
    while (*end != '\0' && !isspace((unsigned char)*end)) ++end;
    *cursor = end;
    // A colon with nothing behind it is accepted as number 0 without text.
    if (end == p) return 0;
    char digits[32];
    // The buffer holds 31 characters and the null; a longer value is refused, not cut.
    if ((size_t)(end - p) >= sizeof digits) return -1;
    memcpy(digits, p, (size_t)(end - p));
    digits[end - p] = '\0';
    char *stop = NULL;
    long v = StrToL(digits, &stop, 10);
    // The whole token has to be numeric, so 12x is a bad value.
    if (stop == NULL || *stop != '\0') return -1;
    *number = (int32_t)v;
    return 0;
}

int trProcTestFlags(const char *flags, const TestClass *table) {
    if (flags == NULL || table == NULL) return 0;
    TrErrnoKeeper keep;
    const char *cursor = flags;
    for (;;) {
        while (*cursor != '\0' && isspace((unsigned char)*cursor)) ++cursor;
        if (*cursor == '\0') return 0;

        char name[kTokenMax + 1];
        size_t len = 0;
        while (*cursor != '\0' && *cursor != ':' && !isspace((unsigned char)*cursor)) {
            // Characters beyond kTokenMax are dropped but still consumed, so the scan goes on at
            // the colon or blank.
            if (len < kTokenMax) name[len++] = (char)toupper((unsigned char)*cursor);
            ++cursor;
        }
        name[len] = '\0';

        int32_t number = 0;
        HeapPtr<char> text;
        if (*cursor == ':') {
            ++cursor;
            const TestClass *row = FindSimple(name, table);
            if (row != NULL && row->flag == &TEST_INSTRUMENT) {
                /* INSTRUMENT takes no value: whatever follows is passed over. */
                const char *rest = cursor;
                // A value that cannot be read is skipped up to the next blank, so INSTRUMENT:12x
                // does not stop the scan.
                if (readValue(&rest, &number, &text) != 0)
                    for (rest = cursor; *rest != '\0' && !isspace((unsigned char)*rest); ++rest) {
                    }
                cursor = rest;
                number = 0;
                text.reset();
            } else if (readValue(&cursor, &number, &text) != 0) {
                return -1;
            }
        }

        // Compared after upper-casing, so "all" works too; every row gets the same value.
        if (strcmp(name, "ALL") == 0) {
            for (const TestClass *t = table; t->name != NULL; ++t)
                setFlag(t->flag, number, text.get());
        } else {
            const TestClass *row = FindSimple(name, table);
            if (row == NULL) return -1;
            setFlag(row->flag, number, text.get());
            // Checked after each named flag, so a SHOWALLCONSISTENTRC later in the string is
            // cleared again. Other tables do not trigger the rule.
            if (table == TestClassTable && TEST_DISABLECONSISTENTRC.set) {
                TEST_IGNOREPRESCHEDULECMD.set = 1;
                TEST_IGNOREPOSTSCHEDULECMD.set = 1;
                TEST_SHOWALLCONSISTENTRC.set = 0;
            }
        }
    }
}

int trProcTestFlags(const char *flags) {
    return trProcTestFlags(flags, TestClassTable);
}
