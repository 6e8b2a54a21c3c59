// Screen clearing of the utilities, with the terminal's own sequence.
// Alone in its file: term.h defines macros with common names (columns,
// lines) that must not reach other code.
#include "agents/common/unx/psConsole.h"

#include <stdio.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace {

int putByte(int c) {
    return putchar(c);
}

}  // namespace

void psClearScrn(void) {
    // The sequence comes from the terminal description, so no program is
    // started: the utilities may run as the super-user.
    if (!isatty(STDOUT_FILENO)) return;
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return;
    char *seq = tigetstr(const_cast<char *>("clear"));
    if (seq != nullptr && seq != reinterpret_cast<char *>(-1)) {
        fflush(stdout);
        tputs(seq, 1, putByte);
        fflush(stdout);
    }
    del_curterm(cur_term);
}
