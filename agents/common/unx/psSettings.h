// Small platform helpers of the server API layer: the catalogue name, a
// bounded environment copy, traced descriptor calls, big-endian packing, the
// API's and the agent's directories and option files, directory creation,
// disk space, a file-type test and thread attributes. All return ints; 0 is
// success unless said otherwise.
#ifndef AGENTS_COMMON_UNX_PSSETTINGS_H
#define AGENTS_COMMON_UNX_PSSETTINGS_H

#include <stdint.h>

struct ThreadCreate;

enum {
    PS_RC_PATH_TOO_LONG = 1702, /* a path result would not fit */
    PS_RC_DISK_INFO = 401,      /* statvfs failed */
    PS_RC_MKDIR_FAILED = 403,
    PS_RC_DIR_TOO_LONG = 404,
    PS_RC_CHECK_FAILED = 419,
    PS_RC_INVALID_PATH = 424
};

/* out = "qelo.cat" (the language is not used). out needs 9 bytes. */
void psNlsGetReposName(char *out, const char *language);
void psNlsGetDefaultReposName(char *out);    /* "AMENG" */
int psNlsIsValidReposName(const char *name); /* always 1 */
int psIsLangCfgOptDisplayed(void);           /* always 0 */

/* 1 and out = value when the variable is set, not empty and shorter than
 * size characters; otherwise 0 and out = "". out is left alone when name
 * is null or empty, out is null or size is 0. */
int psGetEnvVariable(const char *name, char *out, short size);

int psIsAbsolutePathName(const char *path);

/* Descriptor calls; a failure is traced under TR_PCM with the system's text.
 * psOpen mode 1 creates/truncates (0644); any other mode opens an existing
 * file read-write. */
int psOpen(const char *path, int mode);
int psRead(int fd, void *buf, unsigned length);
int psWrite(int fd, const void *buf, unsigned length);
int psClose(int fd);
int psPipe(int fds[2]);

void psSetTwo(unsigned char *buf, uint16_t value);
uint16_t psGetTwo(const unsigned char *buf);
void psSetFour(unsigned char *buf, uint32_t value);
uint32_t psGetFour(const unsigned char *buf);

/* Paths: 0, or 1702 when the result would not fit in size bytes. */
int psGetQARNAPIDir(char *out, int size);    /* $ZPMI_DIR/ or the API default */
int psGetQARNAPILog(char *out, int size);    /* $ZPMI_LOG/ or the agent dir */
int psGetQARNAPIConfig(char *out, int size); /* $ZPMI_CONFIG or <agent>/zpm.opt */
int psGetAgentDir(char *out, int size, int unused);
int psGetAgentConfig(char *out, int size); /* <agent>/qelo.opt */
int psGetAgentLog(char *out, int size);

/* Creates every directory above the file the path names (0775). */
int psCreateDirectory(const char *path);

int psGetDiskSpaceInfo(const char *path, uint64_t &freeBytes, uint64_t &totalBytes);
int psGetFreeDiskBytes(const char *path, uint64_t &freeBytes);
int psGetDiskSize(const char *path, uint64_t &totalBytes);

/* isFile = 1 for a regular file; a missing path is 0 with isFile 0. */
int psIsAFile(const char *path, int &isFile);

/* Initialises the request's attributes as joinable. */
int psThreadSetAttr(ThreadCreate *request);

#endif
