// The platform side of the error log: the locked append of a line, and the
// fixed-text writer, which needs neither the options nor the catalogue.
#ifndef AGENTS_ORACLE_UNX_PSQELOERRORLOG_H
#define AGENTS_ORACLE_UNX_PSQELOERRORLOG_H

/* Locked append; false when the line could not be written. Both writers
 * create a missing log with mode 0600 whatever the umask, and never write
 * through a symbolic link or into a file with a second name. */
bool psWriteError(const char *path, const char *text);

/* The fixed-text writer: appends text as one line to "qeloerror.log" in
 * the installation directory (the working directory's when that one cannot
 * take it). The message system's output routines before the options are
 * read, and the writer of the options-file messages. */
void psNonNlsErrorMsg(char *text);

#endif
