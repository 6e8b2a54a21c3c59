// Fuzz target of catalogue files: the input is the American English product
// catalogue (qelo.cat) of a scratch directory, opened through the message
// system as a channel opens it; then every message the code issues is
// formatted with arguments of the kinds its row of the message table names,
// and its answer letters are read. A file whose tables make the C library
// read outside it, or a text that makes the formatting take an argument the
// code did not pass, crashes the run under the sanitizers.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include <string>
#include <utility>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsMessageTable.h"
#include "common/nls/nlsObject.h"
#include "fuzz/FuzzInput.h"

namespace {

// Kinds of the code's arguments: an int (star values, numbers), a text, a
// double. A wide text's first character is a narrow text too; a 64-bit
// number takes the int's place.
enum Kind { kInt, kText, kDouble };
const size_t kMaxMixed = 7;  // rows of more arguments are formatted when all are texts
const size_t kMaxTexts = 15;
const wchar_t kWideText[] = L"ab";

void silent(char *) {}

bool kindsOf(const char *inserts, std::vector<Kind> &kinds) {
    if (strcmp(inserts, "-") == 0) return true;
    for (const char *p = inserts; *p;) {
        while (*p == '*') {
            kinds.push_back(kInt);
            ++p;
        }
        if (strncmp(p, "lld", 3) == 0 || *p == 'd')
            kinds.push_back(kInt);
        else if (*p == 'f')
            kinds.push_back(kDouble);
        else if (*p == 's' || strncmp(p, "ls", 2) == 0)
            kinds.push_back(kText);
        else
            return false;
        p = strchr(p, ',');
        if (p == nullptr) break;
        ++p;
    }
    return true;
}

template <typename... Args>
void format(int msgNum, Args... args) {
    char *out = nullptr;
    nlsprintf(out, msgNum, args...);
    free(out);
}

template <typename... Args>
void formatWith(const std::vector<Kind> &kinds, size_t at, int msgNum, Args... args) {
    if constexpr (sizeof...(Args) < kMaxMixed) {
        if (at < kinds.size()) {
            switch (kinds[at]) {
                case kInt: formatWith(kinds, at + 1, msgNum, args..., 3LL); return;
                case kText: formatWith(kinds, at + 1, msgNum, args..., kWideText); return;
                case kDouble: formatWith(kinds, at + 1, msgNum, args..., 2.5); return;
            }
        }
    }
    if (at == kinds.size()) format(msgNum, args...);
}

template <size_t... I>
void formatTexts(int msgNum, std::index_sequence<I...>) {
    format(msgNum, (static_cast<void>(I), kWideText)...);
}

template <size_t... N>
void formatTextsOfCount(size_t count, int msgNum, std::index_sequence<N...>) {
    ((count == N ? formatTexts(msgNum, std::make_index_sequence<N>()) : void()), ...);
}

void formatRow(const nlsMessageDef_t &row) {
    std::vector<Kind> kinds;
    if (!kindsOf(row.inserts, kinds)) fuzzin::violated();  // a row the target cannot serve
    const int msgNum = static_cast<int>(row.number);
    bool allTexts = true;
    for (Kind k : kinds) allTexts = allTexts && k == kText;
    if (kinds.size() <= kMaxMixed)
        formatWith(kinds, 0, msgNum);
    else if (allTexts && kinds.size() <= kMaxTexts)
        formatTextsOfCount(kinds.size(), msgNum, std::make_index_sequence<kMaxTexts + 1>());
    char answers[32];
    nlresponse(msgNum, answers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string dir = [] {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES];
        for (auto &r : routines) r = silent;
        newNlsGlobalObject(routines, 0);
        mkdir((fuzzin::scratchDir() + "/EN_US").c_str(), 0700);
        return fuzzin::scratchDir();
    }();
    fuzzin::writeScratch("EN_US/qelo.cat", data, size, 0600);
    nlsReturnInfo_t info;
    if (nlinit("qelo.cat", 10, dir.c_str(), ctUtlAppl, 1, 1, 1, &info, "qelo.cat") == 0) {
        const nlsMessageTable_t &t = nlsProductMessages;
        for (size_t i = 0; i < t.count; ++i) formatRow(t.rows[i]);
    }
    nlterm();
    return 0;
}
