// Paged printing of numbered messages: one line per call, with a wait for
// Enter whenever a screen page is full.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"
#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

void printMsgToScreen(unsigned *lineCount, int msgNum, ...) {
    if (lineCount == nullptr) return;
    unsigned rows = 0, columns = 0;
    psGetScreenSize(&rows, &columns);

    char *prompt = nullptr;
    nlsprintf(prompt, MSG_PAGE_PROMPT);
    if (prompt == nullptr) return;
    const int promptLen = static_cast<int>(strlen(prompt));

    char *text = nullptr;
    va_list args;
    va_start(args, msgNum);
    nlvsprintf(text, msgNum, args);
    va_end(args);
    if (text == nullptr) {
        free(prompt);
        return;
    }
    QEL_TRACE(TR_CMD, " %s: line %u of %u, message %d\n", "printMsgToScreen()", *lineCount, rows,
              msgNum);

    if (*lineCount + 1 >= rows) {
        if (!psIsStdoutRedirected()) {
            nlprintf(MSG_TEXT, prompt);
            psWaitForEnterKey();
            nlprintf(MSG_PAGE_PROMPT_WIPE, promptLen, "  ");
        }
        *lineCount = 0;
        nlprintf(MSG_TEXT_LINE, text);
    } else if (strcmp(text, "\n") == 0) {
        nlprintf(MSG_BLANK_LINE);
    } else {
        nlprintf(MSG_TEXT_LINE, text);
    }
    ++*lineCount;
    free(text);
    free(prompt);
}
