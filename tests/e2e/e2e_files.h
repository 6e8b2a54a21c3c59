/*
 * e2e_files.h - the build tree and whole-file reads and writes, shared by
 * the channel and the data-path tests.
 */
#ifndef TESTS_E2E_E2E_FILES_H
#define TESTS_E2E_E2E_FILES_H

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

inline std::string buildDir() {
    const char *b = getenv("QELO_BUILD_DIR");
    return b ? b : ".";
}

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace e2e

#endif
