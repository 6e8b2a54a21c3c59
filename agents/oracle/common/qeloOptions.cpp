// qeloOptions.cpp - reader of the options file "qelo.opt".
//
// Failures are written through the fixed-text writer: the options may name
// another error-log directory than the one in use.
#include "agents/oracle/common/qeloOptions.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psSettings.h"
#include "agents/oracle/common/qeloMessageText.h"
#include "agents/oracle/common/qeloText.h"
#include "agents/oracle/unx/psqeloConfigFile.h"
#include "agents/oracle/unx/psqeloErrorLog.h"
#include "agents/oracle/unx/psqeloInstallDirs.h"
#include "common/string/StrLib.h"
#include "common/ut/utLineReader.h"
#include "qeloMessages.h"

const char *const optLookup[QELO_NUM_OPTIONS] = {
    "ZPMI_DIR",          "ZPMI_LOG",          "ZPMI_ORC_DIR",      "ZPMI_ORC_CONFIG",
    "QELO_AVG_SIZE",     "QELO_FS",           "QELO_NODE",         "QELO_OWNER",
    "QELO_PSWDPATH",     "QELO_TRACE_MAX",    "QELO_TRACE_FILE",   "QELO_TRACE_FLAGS",
    "QELO_MGMT_CLASS_2", "QELO_MGMT_CLASS_3", "QELO_MGMT_CLASS_4", "QELO_NUM_BUFFERS",
    "QELO_DATE_FMT",     "QELO_TIME_FMT",     "QELO_NUM_FMT",      "QELO_LANGUAGE",
    "QELO_TEST_FLAGS",
};

namespace {

const size_t kLineSize = 513;  // at most 512 characters a line
const size_t kPathSize = 1025;
const char kDelims[] = " ,\t\n";

// The keywords whose value is a whole number, and its range: a value
// outside it would wrap where the number is used.
struct NumericKeyword {
    int slot;
    long min, max;
};
const NumericKeyword kNumericKeywords[] = {
    {OPT_QELO_AVG_SIZE, 0, INT32_MAX},  // megabytes
};

// The range of a numeric keyword's value, or null for any other keyword.
const NumericKeyword *numericKeyword(int slot) {
    for (const NumericKeyword &k : kNumericKeywords)
        if (k.slot == slot) return &k;
    return nullptr;
}

// Decimal digits only, and within the keyword's range.
bool numberInRange(const char *value, const NumericKeyword &k) {
    if (value[0] == '\0' || strspn(value, "0123456789") != strlen(value)) return false;
    errno = 0;
    const long v = strtol(value, nullptr, 10);
    return errno != ERANGE && v >= k.min && v <= k.max;
}

bool isDelim(char c) {
    return c != '\0' && strchr(kDelims, c) != nullptr;
}

void setSlot(orcObj_t *ctx, int idx, const char *value) {
    qeloCopyText(ctx->optValues[idx], QELO_OPT_SLOT_SIZE, value);
}

// QELO_OPTFILE, counted as unset when missing, empty or 1025 characters or
// longer.
bool optFileFromEnv(char *out, size_t size) {
    return psGetEnvVariable("QELO_OPTFILE", out, static_cast<short>(size)) == 1;
}

// Splits a significant line into keyword (upper-cased in place) and raw
// value. The value is null when no character follows the keyword.
char *splitKeyword(char *line, char **rawValue) {
    char *p = line;
    while (isDelim(*p)) ++p;
    char *kw = p;
    while (*p != '\0' && !isDelim(*p)) ++p;
    if (*p == '\0') {
        *rawValue = nullptr;
    } else {
        *p = '\0';
        *rawValue = p + 1;
    }
    StrUpper(kw);
    return kw;
}

// Index of an upper-case keyword in optLookup, or -1.
int keywordIndex(const char *kw) {
    for (int i = 0; i < QELO_NUM_OPTIONS; ++i)
        if (strcmp(kw, optLookup[i]) == 0) return i;
    return -1;
}

// Writes a formatted message through the fixed-text writer and frees it.
void writeFixed(const nlsText &text) {
    if (text) psNonNlsErrorMsg(text.get());
}

// A line the reader gave up on: a value too long for the keyword it begins
// with, else a line too long or one holding a NUL byte.
void reportBadLine(char *line, utLineRc_t why, const char *path, int lineNo) {
    char *raw = nullptr;
    char *kw = splitKeyword(line, &raw);
    if (why == utLineTooLong && raw != nullptr && keywordIndex(kw) >= 0)
        writeFixed(qeloFormatMsg(MSG_OPT_VALUE_TOO_LONG, kw, path));
    else if (why == utLineTooLong)
        writeFixed(qeloFormatMsg(MSG_OPT_LINE_TOO_LONG, lineNo, path));
    else
        writeFixed(qeloFormatMsg(MSG_OPT_LINE_NUL, lineNo, path));
}

// The file's numbered message, then its cause beside it.
void reportRefused(const char *path, const qeloFileCause_t &cause) {
    writeFixed(qeloFormatMsg(MSG_OPT_FILE_NOT_OPENED, path));
    writeFixed(qeloFormatFileCause(cause, path));
}

}  // namespace

void psqeloGetDefaultOptfile(char *out, size_t size) {
    snprintf(out, size, "%s/%s", psqeloGetQeloDir(), "qelo.opt");
}

void qeloCleanOptionValue(const char *raw, char *out, size_t size) {
    size_t n = 0;
    const char *p = raw;
    while (*p == ' ') ++p;
    for (; *p != '\0' && n + 1 < size; ++p)
        if (*p != '"') out[n++] = *p;
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\r')) --n;
    out[n] = '\0';
}

void qeloCheckFS(orcObj_t *ctx) {
    char *fs = ctx->optValues[OPT_QELO_FS];
    if (fs[0] == '/') return;
    if (fs[0] == '\\') {
        fs[0] = '/';
        return;
    }
    char tmp[QELO_OPT_SLOT_SIZE + 1] = "/";
    // A 511-character name loses its last character to the slash in front.
    qeloAppendText(tmp, sizeof tmp, fs);
    qeloCopyText(fs, QELO_OPT_SLOT_SIZE, tmp);
}

int qeloOpenOptionFile(FILE **fp, char *path, int *lineNo, int *lineFlag) {
    char envValue[kPathSize];
    if (lineNo) *lineNo = 0;
    if (lineFlag) *lineFlag = 0;
    if (optFileFromEnv(envValue, sizeof envValue)) {
        size_t len = strlen(envValue);
        char q = envValue[0];
        if (len > 1 && (q == '"' || q == '\'') && envValue[len - 1] == q) {
            envValue[len - 1] = '\0';
            qeloCopyText(path, kPathSize, envValue + 1);
        } else {
            qeloCopyText(path, kPathSize, envValue);
        }
    } else {
        psqeloGetDefaultOptfile(path, kPathSize);
    }
    qeloFileCause_t cause;
    int fd = psqeloOpenConfigFile(path, &cause);
    *fp = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (*fp == nullptr) {
        if (fd >= 0) {
            cause = {QELO_MSG_FILE_CANNOT_READ, errno, 0};
            close(fd);
        }
        reportRefused(path, cause);
        QEL_TRACE(TR_ORCLEVEL0, " %s: cannot open options file '%s'\n", "qeloOpenOptionFile()",
                  path);
        return QELO_RC_OPTFILE;
    }
    return 0;
}

int qeloParseOptionFile(orcObj_t *ctx, FILE *fp, const char *path, int *lineNo, int *lineFlag) {
    char line[kLineSize];
    int counter = lineNo ? *lineNo : 0;
    int rc = 0;
    utLineRc_t why = utLineOk;
    while (utGetNextLine(line, sizeof line, fp, &counter, lineFlag ? *lineFlag : 0, 0, &why) !=
           nullptr) {
        char *raw = nullptr;
        char *kw = splitKeyword(line, &raw);
        int idx = keywordIndex(kw);
        if (idx < 0) {
            writeFixed(qeloFormatMsg(MSG_OPT_UNKNOWN_KEYWORD, kw, path));
            rc = QELO_RC_OPTFILE;
            break;
        }
        if (raw == nullptr) {
            writeFixed(qeloFormatMsg(MSG_OPT_NO_VALUE, kw, path));
            rc = QELO_RC_OPTFILE;
            break;
        }
        if (idx == OPT_QELO_TEST_FLAGS) {
            setSlot(ctx, idx, raw);  // kept as written
            continue;
        }
        char value[kLineSize];
        qeloCleanOptionValue(raw, value, sizeof value);
        if (value[0] == '\0') {
            writeFixed(qeloFormatMsg(MSG_OPT_NO_VALUE, kw, path));
            rc = QELO_RC_OPTFILE;
            break;
        }
        const NumericKeyword *number = numericKeyword(idx);
        if (number != nullptr && !numberInRange(value, *number)) {
            writeFixed(qeloFormatMsg(MSG_OPT_BAD_NUMBER, value, kw, path,
                                     static_cast<int>(number->min), static_cast<int>(number->max)));
            rc = QELO_RC_OPTFILE;
            break;
        }
        setSlot(ctx, idx, value);
    }
    const int readErr = errno;
    if (rc == 0 && why == utLineReadError) {
        reportRefused(path, qeloFileCause_t{QELO_MSG_FILE_CANNOT_READ, readErr, 0});
        rc = QELO_RC_OPTFILE;
    } else if (rc == 0 && why != utLineEnd) {
        reportBadLine(line, why, path, counter);
        rc = QELO_RC_OPTFILE;
    }
    if (lineNo) *lineNo = counter;
    return rc;
}

int qeloGetOption(FILE *fp, const char *keyword, char *value, int *lineNo, int *lineFlag) {
    if (fp == nullptr || keyword == nullptr || value == nullptr) return -1;
    rewind(fp);
    char line[kLineSize];
    int counter = 0;
    // A bad line ends the search: no part of it, nor anything after it, is
    // taken for a value.
    while (utGetNextLine(line, sizeof line, fp, &counter, lineFlag ? *lineFlag : 0, 0) != nullptr) {
        char *raw = nullptr;
        char *kw = splitKeyword(line, &raw);
        if (strcmp(kw, keyword) != 0) continue;
        if (lineNo) *lineNo = counter;
        if (raw == nullptr) return -1;
        qeloCleanOptionValue(raw, value, QELO_OPT_SLOT_SIZE);
        return 0;
    }
    if (lineNo) *lineNo = counter;
    return -1;
}

int qeloSetOptions(orcObj_t *ctx) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "qeloSetOptions()");
    memset(ctx, 0, sizeof *ctx);
    setSlot(ctx, OPT_QELO_AVG_SIZE, "50");
    setSlot(ctx, OPT_QELO_NUM_BUFFERS, "1");
    setSlot(ctx, OPT_QELO_FS, "/zevodir");
    setSlot(ctx, OPT_ZPMI_DIR, psqeloGetApiDir());
    setSlot(ctx, OPT_ZPMI_ORC_DIR, psqeloGetQeloDir());
    setSlot(ctx, OPT_ZPMI_LOG, psqeloGetQeloDir());

    FILE *fp = nullptr;
    char path[kPathSize];
    int lineNo = 0, lineFlag = 0;
    int rc = qeloOpenOptionFile(&fp, path, &lineNo, &lineFlag);
    if (rc != 0) return rc;
    rc = qeloParseOptionFile(ctx, fp, path, &lineNo, &lineFlag);
    fclose(fp);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - rc = %d\n\n", "qeloSetOptions()", rc);
        return rc;
    }
    qeloCheckFS(ctx);
    if (ctx->optValues[OPT_QELO_NODE][0] == '\0' && ctx->optValues[OPT_QELO_OWNER][0] == '\0')
        ctx->bUsePwGenerate = 1;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", "qeloSetOptions()");
    return 0;
}
