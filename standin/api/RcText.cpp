// RcText.cpp - the text table comes from the contract's return-code list.
#include "standin/api/RcText.h"

#include "agents/common/zpmapi.h"

#include <cstdio>

namespace vrx {

namespace {

// Builds message texts for return codes from a table that the contract's list macro fills at
// compile time, so a code added to that list needs no change here unless its severity is not E.
struct RcRow {
    int code;
    const char *text;
};

#define VRX_RC_ROW_(name, code, text) {code, text},
const RcRow kRows[] = {ZPM_RC_LIST(VRX_RC_ROW_)};
#undef VRX_RC_ROW_

const char *lookup(int code) {
    for (const RcRow &r : kRows)
        if (r.code == code) return r.text;
    return nullptr;
}

char severity(int code) {
    switch (code) {
        case ZPM_RC_OK:
        case ZPM_RC_FINISHED:
        case ZPM_RC_MORE_DATA: return 'I';
        case ZPM_RC_NO_MATCH:
        case ZPM_RC_FS_NOT_KNOWN:
        case ZPM_RC_FS_ALREADY_REGED:
        case ZPM_RS_ABORT_NO_MATCH: return 'W';
        default: return 'E';
    }
}

}  // namespace

bool rcKnown(int code) {
    return lookup(code) != nullptr;
}

namespace {

std::string head(int code) {
    char h[32];
    if (code < 0)
        std::snprintf(h, sizeof h, "VRX-%03d%c ", -code, severity(code));
    else
        std::snprintf(h, sizeof h, "VRX%04d%c ", code, severity(code));
    return h;
}

}  // namespace

std::string rcText(int code) {
    const char *t = lookup(code);
    if (t) return head(code) + t;
    return head(code) + ZPM_RC_TEXT_UNKNOWN + " (" + std::to_string(code) + ")";
}

std::string rcText(int code, const std::string &cause) {
    return head(code) + cause;
}

}  // namespace vrx
