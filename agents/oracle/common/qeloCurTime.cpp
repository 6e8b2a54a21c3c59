// The date and time text of an error-log line.
#include "agents/oracle/common/qeloCurTime.h"

#include <stdio.h>

#include "common/cu/cuDate.h"

void qeloGetCurTime(char *buf, size_t size) {
    nfDate now;
    dateLocal(&now);
    char date[DATE_TEXT_SIZE + 1] = "";
    char time[DATE_TEXT_SIZE + 1] = "";
    dateFmt(&now, date, time);
    snprintf(buf, size, "%s %s", date, time);
}
