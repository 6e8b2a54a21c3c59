// Fuzz target of the options file: the whole reader (qeloSetOptions) and the
// single-keyword reader (qeloGetOption) on the input as an options file.
// Property: every value taken comes from one whole line of the file (a line
// of at most 512 characters without a NUL byte), never from a piece of a
// longer one.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloOptions.h"
#include "fuzz/FuzzInput.h"

namespace {

// The lines a value may come from, with and without their double quotes.
struct WholeLines {
    std::vector<std::string> raw, unquoted;
};

WholeLines wholeLines(const uint8_t *data, size_t size) {
    WholeLines w;
    for (std::string l : fuzzin::lines(data, size)) {
        if (l.size() > 513 || l.find('\0') != std::string::npos) continue;
        w.raw.push_back(l);
        std::string u;
        for (char c : l)
            if (c != '"') u += c;
        w.unquoted.push_back(u);
    }
    return w;
}

bool inSomeLine(const std::vector<std::string> &lines, const std::string &value) {
    for (const std::string &l : lines)
        if (l.find(value) != std::string::npos) return true;
    return false;
}

bool fromWholeLine(const WholeLines &w, int slot, const std::string &value) {
    if (slot == OPT_QELO_TEST_FLAGS) return inSomeLine(w.raw, value);
    if (inSomeLine(w.unquoted, value)) return true;
    // The filespace may have got its slash in front, or in place of a backslash.
    if (slot != OPT_QELO_FS || value.empty() || value[0] != '/') return false;
    return inSomeLine(w.unquoted, "\\" + value.substr(1)) ||
           (value.size() > 1 && inSomeLine(w.unquoted, value.substr(1)));
}

bool isDefault(int slot, const std::string &value) {
    switch (slot) {
        case OPT_ZPMI_DIR: return value == psqeloGetApiDir();
        case OPT_ZPMI_LOG:
        case OPT_ZPMI_ORC_DIR: return value == psqeloGetQeloDir();
        case OPT_QELO_AVG_SIZE: return value == "50";
        case OPT_QELO_NUM_BUFFERS: return value == "1";
        case OPT_QELO_FS: return value == "/zevodir";
        default: return value.empty();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static orcObj_t *ctx = new orcObj_t;
    const std::string path = fuzzin::writeScratch("qelo.opt", data, size, 0600);
    setenv("QELO_OPTFILE", path.c_str(), 1);
    const WholeLines whole = wholeLines(data, size);
    if (qeloSetOptions(ctx) == 0) {
        for (int i = 0; i < QELO_NUM_OPTIONS; ++i) {
            const std::string value = ctx->optValues[i];
            if (!isDefault(i, value) && !fromWholeLine(whole, i, value)) fuzzin::violated();
        }
    }
    FILE *fp = fopen(path.c_str(), "r");
    if (fp == nullptr) return 0;
    for (int i = 0; i < QELO_NUM_OPTIONS; ++i) {
        char value[QELO_OPT_SLOT_SIZE];
        int a = 0, b = 0;
        if (qeloGetOption(fp, optLookup[i], value, &a, &b) == 0 && value[0] != '\0' &&
            !inSomeLine(whole.unquoted, value))
            fuzzin::violated();
    }
    fclose(fp);
    return 0;
}
