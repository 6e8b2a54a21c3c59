// Screen size and the redirection test of the utilities.
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"

int psIsStdoutRedirected(void) {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) {
        QEL_TRACE(TR_FILEOPS, "Unable to obtain stdout's file statistics.\n");
        // A failing fstat counts as not redirected, so psGetScreenSize goes on to ask for the
        // window size.
        return 0;
    }
    return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) ? 1 : 0;
}

void psGetScreenSize(unsigned *rows, unsigned *columns) {
    if (rows == nullptr || columns == nullptr) return;
    if (psIsStdoutRedirected()) {
        *rows = 23;
        *columns = 1024;
        return;
    }
    *rows = 23;
    *columns = 79;
    struct winsize ws;
    // Zero means an unknown size and must not get through: 0 - 1u would wrap to a huge number. A
    // window of 24 by 80 gives 23 by 79.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        *rows = ws.ws_row - 1u;
        *columns = ws.ws_col - 1u;
    }
}
