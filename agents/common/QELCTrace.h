// The agent's trace facade over the base trace facility.
//
// Writing a product trace line from agent and utility code:
//
//     QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
//
// The macro tests the one-byte class flag first, then creates a
// QELCTraceStatement for the call site (base name of __FILE__, __LINE__)
// and writes the line; errno is never changed. With TR_PREFIX on, the line
// starts with "%-20s(%4u): " (file base name, line).
#ifndef AGENTS_COMMON_QELCTRACE_H
#define AGENTS_COMMON_QELCTRACE_H

#include <stdarg.h>
#include <wchar.h>

#include "agents/common/QELCTraceTables.h"
#include "common/commonlib/trace.h"

#define QEL_TRACE(flag, ...)                                 \
    do {                                                     \
        if (flag) {                                          \
            QELCTraceStatement qelTraceStmt_;                \
            qelTraceStmt_.initStatement(__FILE__, __LINE__); \
            qelTraceStmt_.write(__VA_ARGS__);                \
        }                                                    \
    } while (0)

/* Return code of trBegin when the classes PID or TID cannot be enabled. */
enum { QEL_TRACE_RC_ENABLE_FAILED = 419 };

/* The process's trace object: creating it creates the base TraceObject
 * (client type 9, the calling thread, trTIDProc); deleting it closes the
 * trace (trClose(1)) and destroys the TraceObject. */
class QELCTrace {
public:
    QELCTrace();
    ~QELCTrace();
    QELCTrace(const QELCTrace &) = delete;
    QELCTrace &operator=(const QELCTrace &) = delete;

    /* Enables PID and TID, opens the output (announcement lines on) and,
     * when banner is not 0, writes the start banner. 419, the creation
     * code, or the base trBegin result (0, -1, 426). */
    unsigned int trBegin(const char *fileName, int banner);
    /* Classes and aggregates by name against the agent's tables; an unknown
     * name is not an error here (0). The creation code when that failed. */
    unsigned int trEnable(const char *flags, int quiet);
    /* Test flags against the agent's table: 0 or -1. */
    int trTestEnable(const char *flags);

    unsigned int creationCode() const { return m_creationCode; }

private:
    unsigned int m_creationCode;
};

/* One trace call site. Lives on the caller's stack. */
class QELCTraceStatement {
public:
    void initStatement(const char *fileName, unsigned int line);
    void write(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

    /* Prefix, bounded formatting and trOutTSTrMessage; always 0. */
    static int trVPrintf(const char *fileBaseName, unsigned int line, const char *fmt, va_list args)
        __attribute__((format(printf, 3, 0)));

private:
    unsigned int m_suppress = 0;
    unsigned int m_line = 0;
    const char *m_file = nullptr;
};

/* "<NULL>" for printing a null text (traces Enter/Exit under TR_NLS). */
const char *getNullString(const char *text);
const wchar_t *getNullString(const wchar_t *text);

#endif
