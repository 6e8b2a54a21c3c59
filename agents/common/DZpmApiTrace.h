/* Trace statements of the API access layer (internal to agents/common).
 *
 * ZPMAPI_TRACE(flag, format, ...) writes one product trace line when the
 * one-byte class flag is on; tracing never changes errno. */
#ifndef AGENTS_COMMON_DZPMAPITRACE_H
#define AGENTS_COMMON_DZPMAPITRACE_H

/* Until the agent trace facade is wired in, the statements only have their
 * formats checked. */
inline void zpmapiTraceUnwired(const char *, ...) __attribute__((format(printf, 1, 2)));
inline void zpmapiTraceUnwired(const char *, ...) {}

#define ZPMAPI_TRACE(flag, ...)                  \
    do {                                         \
        if (0)                                   \
            zpmapiTraceUnwired(__VA_ARGS__);     \
    } while (0)

#endif
