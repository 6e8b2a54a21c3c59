// The database's command-line SQL tool "sqlplus": where it is found, how it
// is started (never through a shell: nothing in its arguments, the
// environment or the working directory changes what runs), and the
// temporary directory that scripts for it go to.
#ifndef AGENTS_ORACLE_UNX_PSQELOSQLTOOL_H
#define AGENTS_ORACLE_UNX_PSQELOSQLTOOL_H

#include <sys/types.h>

#include <string>

// home + "/bin/sqlplus" into *path when home is an absolute path and that
// is an executable regular file.
bool psqeloSqlToolInHome(const char *home, std::string *path);

// The tool of $ORACLE_HOME when ORACLE_HOME is set (not empty), else the
// first executable regular file "sqlplus" in an absolute directory of
// PATH (empty and relative entries are passed over).
bool psqeloFindSqlTool(std::string *path);

// Starts the tool at path with argv; in and out (-1: the caller's) become
// its standard input, and its standard output and error; no other
// descriptor is passed on; SIGINT and SIGQUIT act by default in it.
// 0 and *pid, or the errno of the failure.
int psqeloSpawnSqlTool(const std::string &path, char *const argv[], int in, int out, pid_t *pid);

// TMPDIR when it names an absolute directory, else P_tmpdir.
std::string psqeloTempDir(void);

#endif
