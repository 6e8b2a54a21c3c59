// The agent's trace object and trace statements.
#include "agents/common/QELCTrace.h"

#include <errno.h>
#include <string.h>

#include "common/thrd/psThread.h"
#include "qelo_build_config.h"

// Owns the process's trace object and formats the agent's trace lines. The constructor keeps the
// creation result, and trBegin and trEnable hand a nonzero one back instead of going on. A trace
// statement is first given its source position by initStatement; write then passes its arguments
// to trVPrintf, which builds the line and sends it out.
QELCTrace::QELCTrace() : m_creationCode(0) {
    m_creationCode = (unsigned int)new_TraceObject(ctUtlAppl, psThreadSelf(), trTIDProc, 0);
}

QELCTrace::~QELCTrace() {
    // Closing comes first, while the trace object still exists.
    trClose(1);
    delete_TraceObject();
}

unsigned int QELCTrace::trBegin(const char *fileName, int banner) {
    if (::trEnable("PID", 0) != 0) return QEL_TRACE_RC_ENABLE_FAILED;
    if (m_creationCode != 0) return m_creationCode;
    if (::trEnable("TID", 0) != 0) return QEL_TRACE_RC_ENABLE_FAILED;
    int rc = ::trBegin(fileName, 1);
    // The banner is written only after the trace has begun successfully, since it goes out through
    // the trace itself.
    if (rc == 0 && banner != 0) {
        char text[1024];
        snprintf(text, sizeof text,
                 "\n===========================================================\n"
                 "Tracing started for:\n"
                 "-----------------------------------------------------------\n"
                 "       Application Client :   %s\n"
                 "              QEL Version :   %d.%d.%d.%d\n"
                 "        Base Code Version :   Version %d, Release %d, Level%d.%d %s\n"
                 "          Build Date/Time :   %s at %s\n"
                 "===========================================================\n",
                 "QEL Oracle SUN", 7, 1, 3, 0, 7, 1, 3, 0, "DEVBUILD", QELO_BUILD_DATE_TEXT,
                 QELO_BUILD_TIME_TEXT);
        trOutTSTrMessage(text);
    }
    return (unsigned int)rc;
}

unsigned int QELCTrace::trEnable(const char *flags, int quiet) {
    if (m_creationCode != 0) return m_creationCode;
    /* An unknown name is only reported (unless quiet), not failed. */
    ::trEnable(flags, quiet, qelTrcClassTable, qelAgrClassTable);
    return 0;
}

int QELCTrace::trTestEnable(const char *flags) {
    return trProcTestFlags(flags, qelClassTable);
}

// Has to run before write, which uses the file and line set here and does nothing while m_suppress
// is nonzero.
void QELCTraceStatement::initStatement(const char *fileName, unsigned int line) {
    m_suppress = 0;
    m_line = line;
    m_file = trBaseName(fileName);
}

void QELCTraceStatement::write(const char *fmt, ...) {
    if (m_suppress != 0) return;
    va_list ap;
    va_start(ap, fmt);
    trVPrintf(m_file, m_line, fmt, ap);
    va_end(ap);
}

int QELCTraceStatement::trVPrintf(const char *fileBaseName, unsigned int line, const char *fmt,
                                  va_list args) {
    if (trCanOutPut() <= 0 || fmt == NULL) return 0;
    // Formatting and output can change errno, and a trace statement may stand between a failed
    // call and the code that reads its errno.
    int saved = errno;
    char buf[TR_LINE_BUFFER];
    memset(buf, 0, sizeof buf);
    size_t plen = 0;
    if (TR_PREFIX) plen = (size_t)trFormatSourcePrefix(buf, sizeof buf, fileBaseName, line);
    // The message follows the prefix and is cut at the end of the buffer. The prefix length must
    // not exceed the buffer size, or the unsigned subtraction would wrap to a huge limit.
    vsnprintf(buf + plen, sizeof buf - plen, fmt, args);
    trOutTSTrMessage(buf);
    errno = saved;
    return 0;
}

const char *getNullString(const char * /*text*/) {
    QEL_TRACE(TR_NLS, "Enter %s\n", "getNullString");
    QEL_TRACE(TR_NLS, "Exit %s\n", "getNullString");
    return "<NULL>";
}

const wchar_t *getNullString(const wchar_t * /*text*/) {
    QEL_TRACE(TR_NLS, "Enter %s\n", "getNullString");
    QEL_TRACE(TR_NLS, "Exit %s\n", "getNullString");
    return L"<NULL>";
}
