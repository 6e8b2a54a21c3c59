// Switching trace classes on and off by name. The tables are arguments, so
// the agent's own class and aggregate tables work through the same code.
#include "common/commonlib/traceObject.h"

#include <stdio.h>
#include <string.h>

#include "common/ut/utTokens.h"

// Changes ASCII letters only, so the result does not depend on the locale.
static void upper7(char *s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
}

/* Every trace table ends with a row whose name is NULL. */
template <typename Row>
static const Row *findNamed(const char *name, const Row *table) {
    if (name == NULL || table == NULL) return NULL;
    for (const Row *r = table; r->name != NULL; ++r)
        if (strcmp(r->name, name) == 0) return r;
    return NULL;
}

const TrClass *FindSimple(const char *name, const TrClass *classes) {
    return findNamed(name, classes);
}

const TestClass *FindSimple(const char *name, const TestClass *flags) {
    return findNamed(name, flags);
}

const TrAggrClass *FindAggregate(const char *name, const TrAggrClass *aggregates) {
    return findNamed(name, aggregates);
}

// Applies the names from left to right, so a later one overrides an earlier one. An unknown name
// ends the run with -1, and flags already changed stay changed. Aggregates are resolved by
// recursion, so their members may be aggregates too, but must never lead back to themselves.
int ResolveName(const char *text, int enable, int quiet, const TrClass *classes,
                const TrAggrClass *aggregates) {
    if (text == NULL) return 0;
    const char *cursor = text;
    char token[TR_NAME_FIELD];
    for (;;) {
        GetToken(&cursor, token, sizeof token);
        if (token[0] == '\0') return 0;
        upper7(token);
        int negated = token[0] == '-';
        const char *name = negated ? token + 1 : token;
        // A minus can only switch off. Disabling an aggregate passes 0 down, so a member written
        // with a minus is cleared as well, not switched on.
        unsigned char value = (enable && !negated) ? 1 : 0;

        if (strcmp(name, "ALL") == 0) {
            for (const TrClass *c = classes; c->name != NULL; ++c)
                if (c->flag != &TR_TIMESTAMP && c->flag != &TR_PREFIX) *c->flag = value;
        } else if (const TrAggrClass *a = FindAggregate(name, aggregates)) {
            if (ResolveName(a->members, value, quiet, classes, aggregates) != 0) return -1;
        } else if (const TrClass *c = FindSimple(name, classes)) {
            *c->flag = value;
        } else {
            if (!quiet) {
                printf("Invalid trace flag: %s\n", name);
                fflush(stdout);
            }
            return -1;
        }
    }
}

int trEnable(const char *flags, int quiet, const TrClass *classes, const TrAggrClass *aggregates) {
    TrErrnoKeeper keep;
    // The defaults are set before the names are read, so that "-PREFIX" in the very first call
    // still takes effect.
    if (traceObj != NULL && traceObj->firstEnable) {
        TR_PREFIX = 1;
        TR_TIMESTAMP = 1;
        traceObj->firstEnable = 0;
    }
    int rc = ResolveName(flags, 1, quiet, classes, aggregates);
    if (traceObj != NULL) {
        unsigned comm = 0;
        // Recomputed from the whole table, even after a bad name, because the names before it have
        // taken effect. The first row is skipped and does not count.
        for (const TrClass *c = classes->name ? classes + 1 : classes; c->name != NULL; ++c)
            if (c->comm == 1 && *c->flag == 1) comm = 1;
        traceObj->commTracing = comm;
        traceObj->started = 1;
    }
    return rc;
}

int trEnable(const char *flags, int quiet) {
    return trEnable(flags, quiet, ClassTable, AggrTable);
}
