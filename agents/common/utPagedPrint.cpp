// Paged printing of numbered messages: one line per call, with a wait for
// Enter whenever a screen page is full.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"
#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"

namespace {

const int kMsgLine = 1;       // a text as it stands
const int kMsgTextLine = 2;   // a text as one line
const int kMsgNewline = 131;  // an empty line
const int kMsgPrompt = 485;   // "press Enter"
const int kMsgWipe = 486;     // wipes the prompt: its width, a text of two blanks

}  // namespace

void printMsgToScreen(unsigned *lineCount, int msgNum, ...) {
    if (lineCount == nullptr) return;
    unsigned rows = 0, columns = 0;
    psGetScreenSize(&rows, &columns);

    char *prompt = nullptr;
    nlsprintf(prompt, kMsgPrompt);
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
            nlprintf(kMsgLine, prompt);
            psWaitForEnterKey();
            nlprintf(kMsgWipe, promptLen, "  ");
        }
        *lineCount = 0;
        nlprintf(kMsgTextLine, text);
    } else if (strcmp(text, "\n") == 0) {
        nlprintf(kMsgNewline);
    } else {
        nlprintf(kMsgTextLine, text);
    }
    ++*lineCount;
    free(text);
    free(prompt);
}
