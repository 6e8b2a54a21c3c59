// Status listings of classes and test flags, and the status-log start.
#include "common/commonlib/traceObject.h"

#include <stdlib.h>
#include <string.h>

#include "common/commonlib/instrObject.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

// Reports the state of tracing and starts the status log. trQuery and trPrintEnabledTestFlags
// write through the trace output itself, so they print nothing while trCanOutPut is 0;
// trQueryTraceFlags and trQueryTestFlags list the tables on standard output without asking for the
// trace state. trStatus builds its listing piece by piece through statusOut and statusMsg, which
// choose between the caller's buffer and standard output. The table walks end at the row whose
// name is null.
int trQuery(void) {
    if (!trCanOutPut()) return 0;
    TrErrnoKeeper keep;
    trOutTSTrMessage("Current trace classes enabled: \n");
    int any = 0;
    for (const TrClass *c = ClassTable; c->name != NULL; ++c) {
        if (*c->flag != 1) continue;
        if (any) trOutTrMessage(", ");
        trOutTrMessage(c->name);
        any = 1;
    }
    if (!any) {
        trOutTrMessage("None\n\nTracing not active.\n");
        return 0;
    }
    trOutTrMessage("\n");
    trOutTrMessage("\n");
    FILE *s = traceObj->stream;
    if (s == stderr) {
        trOutTrMessage("Tracing is active to standard error.\n");
    } else if (s == stdout) {
        trOutTrMessage("Tracing is active to standard output.\n");
    } else {
        trOutTrMessage("Tracing is active to file '");
        trOutTrMessage(traceObj->fileName);
        trOutTrMessage("'\n\n");
    }
    return 0;
}

int trQueryTraceFlags(void) {
    TrErrnoKeeper keep;
    printf("Trace Class Table:\n");
    for (const TrClass *c = ClassTable; c->name != NULL; ++c)
        printf("%s%s", c == ClassTable ? "" : ", ", c->name);
    printf("\n\n");
    printf("Trace Aggregate Table:\n");
    for (const TrAggrClass *a = AggrTable; a->name != NULL; ++a)
        printf("%s = %s\n", a->name, a->members);
    fflush(stdout);
    return 0;
}

int trQueryTestFlags(void) {
    TrErrnoKeeper keep;
    printf("Test Class Table:\n");
    for (const TestClass *t = TestClassTable; t->name != NULL; ++t)
        printf("%s%s", t == TestClassTable ? "" : ", ", t->name);
    printf("\n");
    fflush(stdout);
    return 0;
}

int trPrintEnabledTestFlags(void) {
    if (!trCanOutPut()) return 0;
    TrErrnoKeeper keep;
    trOutTSTrMessage("Current testflags enabled: \n");
    char line[TR_LINE_BUFFER];
    for (const TestClass *t = TestClassTable; t->name != NULL; ++t) {
        const TestFlag *f = t->flag;
        if (f->set != 1) continue;
        // This flag is recognised by the address of its record, and its number is a bit mask
        // spelled out as keywords: number 5 picks the rows whose bit is 1 or 4. Each snprintf gets
        // only the room left, so a long list is cut at 99 characters.
        if (f == &TEST_INSTRUMENT) {
            char words[100] = "";
            for (const iClassRow &c : iClasses) {
                if (((unsigned)f->number & c.bit) == 0) continue;
                size_t len = strlen(words);
                snprintf(words + len, sizeof words - len, "%s ", c.keyword);
            }
            snprintf(line, sizeof line, "%s:%s\n", t->name, words);
        } else if (f->number != 0) {
            // A nonzero number wins over a text. Zero counts as no number, so a flag given as
            // NAME:0 and holding no text prints as plain NAME.
            snprintf(line, sizeof line, "%s:%d\n", t->name, (int)f->number);
        } else if (f->text != NULL) {
            snprintf(line, sizeof line, "%s:%s\n", t->name, f->text);
        } else {
            snprintf(line, sizeof line, "%s\n", t->name);
        }
        trOutTrMessage(line);
    }
    return 0;
}

/* Appends one piece of the status listing to the buffer or to stdout. */
static void statusOut(char *buffer, const char *text) {
    // strcat needs a terminated string to start from, which is why trStatus empties the buffer
    // before its first piece.
    if (buffer != NULL)
        strcat(buffer, text);
    else
        fputs(text, stdout);
}

static void statusMsg(char *buffer, int msgNum) {
    if (buffer == NULL) {
        nlprintf(msgNum);
        return;
    }
    nlsText text = nlText(msgNum);
    if (text) strcat(buffer, text.get());
}

int trStatus(unsigned char mode, char *buffer) {
    TrErrnoKeeper keep;
    // A given buffer is filled even when trace output is off, but without a trace object the call
    // returns before touching it.
    if (traceObj == NULL || (!trCanOutPut() && buffer == NULL)) return 0;
    TraceObject *t = traceObj;
    char line[TR_NAME_FIELD + 64];
    if (buffer != NULL) buffer[0] = '\0';
    snprintf(line, sizeof line, "  TRACEFILE:    %s\n", t->baseName);
    statusOut(buffer, line);
    snprintf(line, sizeof line, "  TRACEMAX :    %u\n", t->maxSize);
    statusOut(buffer, line);
    snprintf(line, sizeof line, "  TRACESEGSIZE: %u\n", t->segSize);
    statusOut(buffer, line);
    snprintf(line, sizeof line, "  TRACE STATUS: %s\n\n", t->running ? "Enabled" : "Disabled");
    statusOut(buffer, line);

    if (mode == 'e' || mode == 'f') {
        statusMsg(buffer, mode == 'e' ? MSG_TRACE_ENABLED_HEADER : MSG_TRACE_DISABLED_HEADER);
        for (const TrClass *c = ClassTable; c->name != NULL; ++c) {
            // Both sides are truth values, so one test serves both modes: with flag 0, mode 'f'
            // compares 0 with 0 and lists the class, while mode 'e' compares 0 with 1 and skips
            // it.
            if ((*c->flag == 1) != (mode == 'e')) continue;
            snprintf(line, sizeof line, "  %s\n", c->name);
            statusOut(buffer, line);
        }
    } else if (mode == 'g') {
        statusMsg(buffer, MSG_TRACE_CLASSES_HEADER);
        // Toggles between the two columns. After an odd number of rows the closing newline ends
        // the half-filled line; after an even number it leaves a blank line.
        int second = 0;
        for (const TrClass *c = ClassTable; c->name != NULL; ++c) {
            snprintf(line, sizeof line, "  %-23s%s", c->name, *c->flag ? "ON " : "OFF");
            statusOut(buffer, line);
            statusOut(buffer, second ? "\n" : "     ");
            second = !second;
        }
        statusOut(buffer, "\n");
    }
    if (buffer == NULL) fflush(stdout);
    return 0;
}

int trInitializeStatusLog(const char *directory, const char *fileName, char *resultPath) {
    if (directory == NULL || fileName == NULL || traceObj == NULL) return TR_RC_NULL_ARG;
    TrErrnoKeeper keep;
    char path[TR_NAME_FIELD];
    // A running output is kept: only the class is added, and the path reported is the current
    // trace file, not one built from directory and fileName.
    if (traceObj->running) {
        trEnable("STATUSLOG", 1);
        snprintf(path, sizeof path, "%s", traceObj->fileName);
    } else {
        snprintf(path, sizeof path, "%s/%s", directory, fileName);
        // While the started flag is 0, PREFIX is switched off as well; otherwise its setting is
        // left alone.
        trEnable(traceObj->started ? "STATUSLOG" : "STATUSLOG -PREFIX", 1);
        char *copy = strdup(path);
        if (copy == NULL) return TR_RC_NO_MEMORY;
        trBegin(copy, 0);
        free(copy);
    }
    // The caller's buffer must have room for up to 1280 bytes, the size of path with its
    // terminator.
    if (resultPath != NULL) strcpy(resultPath, path);
    return 0;
}
