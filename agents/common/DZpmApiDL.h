// DZpmApiDL: the access class that loads the Vaultrix client API library
// at run time, and the process's access object.
//
// The library handle and the entry points are class-wide: Setup on any
// object loads "libApiQX64.so" once per process (by bare name, through the
// loader's search path, binding all symbols at once) and binds all 44
// functions, or none and returns 104. Cleanup closes the library and nulls
// every entry point; a later Setup loads and binds again.
#ifndef AGENTS_COMMON_DZPMAPIDL_H
#define AGENTS_COMMON_DZPMAPIDL_H

#include "agents/common/DZpmApi.h"

/* File name of the API library, found through the loader's search path. */
#define ZPMAPI_LIBRARY_NAME "libApiQX64.so"

class DZpmApiDL : public DZpmApi {
public:
    DZpmApiDL(); /* empty node, password and options file, no callback */
    DZpmApiDL(const char *nodeName, const char *password, const char *optFile,
              DZpmPwCallback_t pwCallbackP);
    DZpmApiDL(const char *apiLogDir, const char *nodeName, const char *password,
              const char *optFile, DZpmPwCallback_t pwCallbackP);
    ~DZpmApiDL() override; /* does not unload the library */

    /* 0 (loaded now or already), or 104: the library is missing or not
     * loadable, or lacks a name; then it is closed and nothing is bound. */
    int Setup() override;
    /* Closes the library when loaded and nulls every entry point; 0. */
    int Cleanup() override;

    /* Why the last Setup failed, for the error log beside message 156: the
     * library's path (the bare name when it did not load) and the loader's
     * text. Empty texts after a Setup that succeeded. */
    static const char *LoadFailurePath();
    static const char *LoadFailureReason();

    static void *m_hQarnDll; /* null when no library is loaded */

private:
    static void noteLoadFailure(const char *path, const char *reason);
};

/* The process's access object: null until start-up stores a new DZpmApiDL
 * into it; the channel clean-up runs its Cleanup and deletes it. */
extern DZpmApi *gZpmApiObjP;

#endif
