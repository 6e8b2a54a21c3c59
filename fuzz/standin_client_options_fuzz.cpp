// Fuzz target of the stand-in client library's options: its options file on
// the input as a file, the "-KEYWORD=value" tokens of a session's options
// text, and the level parser. Property: a level is taken only when it is
// three or four decimal fields up to 65535 and nothing else.
#include <ctype.h>
#include <stdint.h>

#include <string>

#include "fuzz/FuzzInput.h"
#include "standin/api/ClientOptions.h"

namespace {

bool wellFormedLevel(const std::string &t) {
    int fields = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        unsigned long v = 0;
        while (i < t.size() && isdigit(static_cast<unsigned char>(t[i]))) {
            v = v * 10 + static_cast<unsigned long>(t[i++] - '0');
            if (v > 65535) return false;
        }
        if (i == start) return false;
        ++fields;
        if (i == t.size()) return fields == 3 || fields == 4;
        if (t[i++] != '.' || fields == 4) return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzzin::writeScratch("client.opt", data, size, 0600);
    vrx::ClientOptions options;
    std::string err;
    vrx::readClientOptions(path, options, err);
    const std::string text = fuzzin::text(data, size);
    vrx::applySessionOptions(text.c_str(), options);
    for (const std::string &line : fuzzin::lines(data, size)) {
        vrx::Level level;
        if (vrx::parseLevel(line, level) != wellFormedLevel(line)) fuzzin::violated();
    }
    return 0;
}
