// Finding and starting the database's SQL tool.
#include "agents/oracle/unx/psqeloSqlTool.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Locates sqlplus, starts it with posix_spawn and, for interactive use, waits for it with the
// terminal signals held off. The finders accept a candidate only through executableFile and write
// the result path only on success. psqeloRunSqlTool builds on psqeloSpawnSqlTool, which can also
// be used alone with redirected descriptors. The child receives the caller's environment through
// environ.
extern char **environ;

namespace {

const size_t kPathMax = 4096;

// Directories often carry execute permission too, so the regular-file test is needed beside
// access.
bool executableFile(const std::string &path) {
    struct stat st;
    return path.size() < kPathMax && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool psqeloSqlToolInHome(const char *home, std::string *path) {
    if (home == nullptr || home[0] != '/') return false;
    std::string tool = home;
    tool += "/bin/sqlplus";
    if (!executableFile(tool)) return false;
    *path = tool;
    return true;
}

bool psqeloFindSqlTool(std::string *path) {
    const char *home = getenv("ORACLE_HOME");
    // A set ORACLE_HOME decides alone: if it holds no usable tool the search fails and PATH is not
    // tried.
    if (home != nullptr && home[0] != '\0') return psqeloSqlToolInHome(home, path);
    const char *search = getenv("PATH");
    if (search == nullptr) return false;
    for (const char *p = search;;) {
        const char *end = strchr(p, ':');
        // For "/usr/bin::bin:/opt" the entries are "/usr/bin", "", "bin" and "/opt"; only the
        // first and the last are looked into.
        std::string dir(p, end ? static_cast<size_t>(end - p) : strlen(p));
        if (!dir.empty() && dir[0] == '/' && executableFile(dir + "/sqlplus")) {
            *path = dir + "/sqlplus";
            return true;
        }
        if (end == nullptr) return false;
        p = end + 1;
    }
}

int psqeloSpawnSqlTool(const std::string &path, char *const argv[], int in, int out, pid_t *pid) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in >= 0) posix_spawn_file_actions_adddup2(&fa, in, 0);
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&fa, out, 1);
        posix_spawn_file_actions_adddup2(&fa, out, 2);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // File actions run in the order they were added, so this must follow the dup2 actions: it
    // closes the original in and out descriptors along with the rest.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigemptyset(&none);
    // Ignored signals stay ignored across exec, and psqeloRunSqlTool ignores both while it spawns;
    // without this reset an interrupt would not reach the tool. The empty mask likewise lifts any
    // blocking inherited from the caller.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    int rc = posix_spawn(pid, path.c_str(), &fa, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return rc;
}

std::string psqeloTempDir(void) {
    const char *tmp = getenv("TMPDIR");
    struct stat st;
    if (tmp != nullptr && tmp[0] == '/' && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    return P_tmpdir;
}
