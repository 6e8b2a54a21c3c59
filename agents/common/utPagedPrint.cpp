// Paged printing of numbered messages: one line per call, with a wait for
// Enter whenever a screen page is full.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"
#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

// The caller owns the counter and passes the same one to each call of a listing.
void printMsgToScreen(unsigned *lineCount, int msgNum, ...) {
    if (lineCount == nullptr) return;
    unsigned rows = 0, columns = 0;
    psGetScreenSize(&rows, &columns);

    // Both texts are fetched before any output, so if either is missing nothing is printed and the
    // count stays as it was.
    nlsText prompt = nlText(MSG_PAGE_PROMPT);
    if (!prompt) return;
    const int promptLen = static_cast<int>(prompt.length());

    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(msgNum, args);
    va_end(args);
    if (!text) return;
    QEL_TRACE(TR_CMD, " %s: line %u of %u, message %d\n", "printMsgToScreen()", *lineCount, rows,
              msgNum);

    // The last row is kept for the prompt: with 24 rows, a count of 23 ends the page. Redirected
    // output skips the wait, but its count restarts as well.
    if (*lineCount + 1 >= rows) {
        if (!psIsStdoutRedirected()) {
            nlprintf(MSG_TEXT, prompt.get());
            psWaitForEnterKey();
            nlprintf(MSG_PAGE_PROMPT_WIPE, promptLen, "  ");
        }
        *lineCount = 0;
        nlprintf(MSG_TEXT_LINE, text.get());
    } else if (strcmp(text.get(), "\n") == 0) {
        nlprintf(MSG_BLANK_LINE);
    } else {
        nlprintf(MSG_TEXT_LINE, text.get());
    }
    // After a page break the count becomes 1, as the line just printed is the first of the new
    // page.
    ++*lineCount;
}
