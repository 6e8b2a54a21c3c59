// Typed answers and the prompts built on them: yes/no and choices whose
// accepted letters are the answer letters of a catalogue message.
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "agents/common/utConsole.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/string/StrLib.h"
#include "common/ut/pkStdio.h"
#include "common/ut/utSecret.h"
#include "qeloMessages.h"

namespace {

const int kLineMax = 1024;   // a line of at most 1023 characters
const int kAnswerSize = 11;  // answers are tested on their first 10 characters

// ReadAnswer; false at end of input (or a read error) with answer empty.
bool readAnswerLine(char *answer, int size) {
    if (answer == nullptr || size < 1) return false;
    answer[0] = '\0';
    // The answer may be a login or, typed by a script, a password.
    utSecret<char[kLineMax]> typed;
    char *line = typed.get();
    if (pkFgets(line, kLineMax, stdin) == nullptr) return false;
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\n') {
        line[--len] = '\0';
    } else {
        // The rest of a longer line belongs to this answer, never to the next.
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
        }
    }
    const char *p = line;
    while (*p == ' ') ++p;
    snprintf(answer, static_cast<size_t>(size), "%s", p);
    return true;
}

// The accepted choices as shown after a refused answer: "Y, N".
std::string choiceList(const char *letters) {
    std::string list;
    for (const char *l = letters; *l; ++l) {
        if (!list.empty()) list += ", ";
        if (*l == '\n') {
            list += nlText(MSG_ENTER_WORD).str();
        } else {
            list += *l;
        }
    }
    return list;
}

// True and the answer's value when one of the letters accepts it.
bool matchAnswer(const char *letters, const char *answer, int *result) {
    const unsigned char first = static_cast<unsigned char>(answer[0]);
    for (int i = 0; letters[i]; ++i) {
        const char l = letters[i];
        if (first != 0 && l == toupper(first)) {
            *result = i + 1;
            return true;
        }
        if (first == 0 && l == '\n') {
            *result = i + 1;
            return true;
        }
        if (l == '*') {
            *result = first + 256;
            return true;
        }
        unsigned long value = 0;
        if (l == '#' && isdigit(first) && Num2Int(answer, &value) == 0 && value <= INT_MAX) {
            *result = -static_cast<int>(value);
            return true;
        }
    }
    return false;
}

}  // namespace

void ReadAnswer(char *answer, int size) {
    readAnswerLine(answer, size);
}

int ReadAnswerLine(char *answer, int size) {
    return readAnswerLine(answer, size) ? 1 : 0;
}

int Num2Int(const char *text, unsigned long *value) {
    if (text == nullptr || value == nullptr) return 1;
    char *end = nullptr;
    errno = 0;
    long v = StrToL(text, &end, 10);
    *value = static_cast<unsigned long>(v);
    // An out-of-range number is no number: its value would be a limit.
    if (text[0] == '\0' || end == nullptr || *end != '\0' || v < 0 || errno == ERANGE) return 1;
    return 0;
}

int CheckResp(unsigned msgNum) {
    fflush(stdout);
    char letters[16] = "";
    nlresponse(static_cast<int>(msgNum), letters);
    for (char *l = letters; *l; ++l)
        *l = static_cast<char>(toupper(static_cast<unsigned char>(*l)));
    const std::string choices = choiceList(letters);
    for (;;) {
        char answer[kAnswerSize];
        if (!readAnswerLine(answer, sizeof answer)) return 0;  // end of input: no choice
        int result = 0;
        if (matchAnswer(letters, answer, &result)) return result;
        nlprintf(MSG_ANSWER_REFUSED, choices.c_str());
        fflush(stdout);
    }
}

int PromptYN(void) {
    nlprintf(MSG_YES_NO_PROMPT);
    fflush(stdout);
    return CheckResp(MSG_YES_NO_PROMPT) == 1 ? 1 : 0;
}
