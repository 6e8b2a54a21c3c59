// Fuzz target of the message catalogue records: decoding of one raw record
// (with and without the code-set conversion), then, for a record that
// decodes, its formatting in narrow and wide text with arguments of the
// kinds the record itself asks for. Texts are read-only data, so a %n that
// slips through the checks crashes the run; the fuzzer's time and memory
// limits catch a field that makes the C library pad or allocate for ever.
//
// Input: byte 0 selects the options (bit 0 code-set conversion, bit 1 the
// wide form), the rest is the raw record text up to its first NUL.
#include <iconv.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/nls/nlsRecord.h"
#include "fuzz/FuzzInput.h"

namespace {

// Kinds of the caller's arguments: an int (star values, integers), a text
// (narrow or wide: the wide text's first character is a narrow text too),
// a double.
enum Kind { kInt, kText, kDouble };
const size_t kMaxArgs = 6;  // records asking for more are only decoded

const wchar_t kWideText[] = L"ab";

void silent(char *) {}

// The argument kinds of a printf body, in order; false for a conversion
// that the decoder should have refused.
bool printfKinds(const char *body, size_t len, std::vector<Kind> &kinds) {
    len = strnlen(body, len);  // the C library stops at the first NUL
    for (size_t i = 0; i < len; ++i) {
        if (body[i] != '%') continue;
        if (i + 1 < len && body[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < len && strchr("-+ #0'.0123456789*hljztL", body[j]) != nullptr) {
            if (body[j] == '*') kinds.push_back(kInt);
            ++j;
        }
        if (j >= len) return false;
        const char c = body[j];
        if (strchr("diouxXc", c))
            kinds.push_back(kInt);
        else if (c == 's' || c == 'p')
            kinds.push_back(kText);
        else if (strchr("fFeEgGaA", c))
            kinds.push_back(kDouble);
        else
            return false;
        i = j;
    }
    return true;
}

void orderedKinds(const nlsOrderedBody_t &ob, std::vector<Kind> &kinds) {
    for (int k = 0; k < ob.count; ++k) {
        const nlsInsertDesc_t &d = ob.desc[ob.order[k]];
        for (int s = 0; s < d.stars; ++s) kinds.push_back(kInt);
        if (d.type == 0)
            kinds.push_back(kText);
        else if (d.type == 1 || d.type == 2)
            kinds.push_back(kInt);
        else if (d.type == 3)
            kinds.push_back(kDouble);
    }
}

template <typename... Args>
void formatWith(const std::vector<Kind> &kinds, size_t at, int msgNum, bool wide, Args... args) {
    if constexpr (sizeof...(Args) < kMaxArgs) {
        if (at < kinds.size()) {
            switch (kinds[at]) {
                case kInt: formatWith(kinds, at + 1, msgNum, wide, args..., 3LL); return;
                case kText: formatWith(kinds, at + 1, msgNum, wide, args..., kWideText); return;
                case kDouble: formatWith(kinds, at + 1, msgNum, wide, args..., 2.5); return;
            }
        }
    }
    if (wide) {
        wchar_t *out = nullptr;
        nlsprintf(out, msgNum, args...);
        free(out);
    } else {
        char *out = nullptr;
        nlsprintf(out, msgNum, args...);
        free(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = [] {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES];
        for (auto &r : routines) r = silent;
        newNlsGlobalObject(routines, 0);
        nlInitMutex();
        return true;
    }();
    (void)started;
    static iconv_t conv = iconv_open("ISO-8859-1", "UTF-8");
    if (size < 1) return 0;
    const std::string raw = fuzzin::text(data + 1, size - 1);
    const int msgNum = 4242;
    nlsMsg *msg = nullptr;
    if (nlsDecodeRecord(raw.c_str(), msgNum, (data[0] & 1) ? conv : nullptr, &msg) != nlsDecodeOk)
        return 0;
    size_t bodyLen;
    const char *body = nlsRecordBody(msg, &bodyLen);
    std::vector<Kind> kinds;
    bool callable = true;
    nlsOrderedBody_t ob;
    if (bodyLen > 0 && body[0] == 0x01)
        callable = printfKinds(body + 1, bodyLen - 1, kinds);
    else if (bodyLen > 0 && body[0] == '\0' && nlsParseOrderedBody(body, bodyLen, &ob))
        orderedKinds(ob, kinds);
    if (!callable) fuzzin::violated();  // decoded, but holds a conversion no caller can serve
    if (kinds.size() <= kMaxArgs) {
        nlsGlobalObject.AddList(&nlsGlobalObject.localCache, msg);
        formatWith(kinds, 0, msgNum, (data[0] & 2) != 0);
        char answers[32];
        nlresponse(msgNum, answers);
        nlsGlobalObject.DeleteList(&nlsGlobalObject.localCache, msg);
    }
    free(msg);
    return 0;
}
