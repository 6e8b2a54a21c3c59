// Fuzz target of the text scanners: blank-delimited and quoted tokens,
// abbreviations and toggle words on the input as a text, and the
// significant-line reader on the input as a file. Properties: a token fits
// its buffer and the cursor only moves forward within the text; every line
// the reader hands out is a whole line of the input, in order, and reading
// stops at the first line that does not fit or holds a NUL byte.
//
// Input: byte 0 gives the line reader's buffer size (2 to 257), the rest is
// the text.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/ut/utLineReader.h"
#include "common/ut/utTokens.h"
#include "fuzz/FuzzInput.h"

namespace {

void scanTokens(const std::string &text) {
    const char *end = text.c_str() + text.size();
    const char *cursor = text.c_str();
    char out[UT_TOKEN_BUF_SIZE];
    for (int n = 0; n < 64 && cursor < end; ++n) {
        const char *before = cursor;
        int rc = GetQuotedToken(&cursor, out);
        if (cursor < before || cursor > end || strlen(out) >= sizeof out) fuzzin::violated();
        if (rc != 0 || cursor == before) break;
    }
    cursor = text.c_str();
    char small[16];
    for (int n = 0; n < 64 && cursor < end; ++n) {
        const char *before = cursor;
        GetToken(&cursor, small, sizeof small);
        if (cursor < before || cursor > end || strlen(small) >= sizeof small) fuzzin::violated();
        if (cursor == before) break;
    }
    Abbrev(text.c_str(), "SHOWSESSINFO", 5);
    utilParseToggle(text.c_str(), 1, 0);
}

// The lines the reader must hand out for this input and buffer size.
std::vector<std::string> expectedLines(const uint8_t *data, size_t size, size_t bufSize) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        std::string line(reinterpret_cast<const char *>(data + start), end - start);
        if (end == size && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > bufSize - 1 || line.find('\0') != std::string::npos) break;
        size_t p = 0;
        while (p < line.size() && strchr(" \t\n\v\f\r", line[p]) != nullptr) ++p;
        if (p < line.size() && line[p] != '*') out.push_back(line);
        start = end + 1;
    }
    return out;
}

void readLines(const uint8_t *data, size_t size, size_t bufSize) {
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (fp == nullptr) return;
    const std::vector<std::string> expected = expectedLines(data, size, bufSize);
    std::vector<char> buf(bufSize);
    int counter = 0;
    size_t n = 0;
    while (char *line = utGetNextLine(buf.data(), bufSize, fp, &counter)) {
        if (n >= expected.size() || expected[n] != line) fuzzin::violated();
        ++n;
    }
    if (n != expected.size()) fuzzin::violated();
    fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    scanTokens(fuzzin::text(data + 1, size - 1));
    if (size > 1) readLines(data + 1, size - 1, 2 + data[0]);
    return 0;
}
