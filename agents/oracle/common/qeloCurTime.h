// The date and time that head every line of the error log: the local time
// now in the message system's date and time formats, joined as "date time".
#ifndef AGENTS_ORACLE_COMMON_QELOCURTIME_H
#define AGENTS_ORACLE_COMMON_QELOCURTIME_H

#include <stddef.h>

void qeloGetCurTime(char *buf, size_t size);

#endif
