// Helpers of the fuzz targets: a finding, the input as a NUL-terminated text
// and as lines, and scratch files in a private directory of the fuzzing
// process (the test-support library's temporary directory).
#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <stdint.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace fuzzin {

// Stops the run as a finding: the input broke a property of the parser.
[[noreturn]] inline void violated() {
    __builtin_trap();
}

// The input up to its first NUL byte.
inline std::string text(const uint8_t *data, size_t size) {
    std::string s(reinterpret_cast<const char *>(data), size);
    size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

// The physical lines of the input (a last line without a line feed counts).
inline std::vector<std::string> lines(const uint8_t *data, size_t size) {
    return qelotest::splitLines(std::string(reinterpret_cast<const char *>(data), size));
}

// A directory of this process, made at the first call, removed at its end.
inline const std::string &scratchDir() {
    static qelotest::TempDir dir("qelo_fuzz.");
    return dir.path();
}

// Writes the bytes to name in the scratch directory with mode; the path.
inline std::string writeScratch(const char *name, const uint8_t *data, size_t size, mode_t mode) {
    const std::string path = scratchDir() + "/" + name;
    qelotest::writeFile(path, std::string(reinterpret_cast<const char *>(data), size));
    chmod(path.c_str(), mode);
    return path;
}

}  // namespace fuzzin

#endif
