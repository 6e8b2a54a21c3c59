// Whole-file reads and writes, lines and fields.
#include "tests/support/Files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace qelotest {

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // An unopened or empty file inserts nothing, so both end as an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string &path, const std::string &text) {
    // The temporary stream closes at the end of the statement, so the text can be read back on
    // return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool fileExists(const std::string &path) {
    struct stat st;
    // lstat() looks at the link itself, while fileSize() follows it: a dangling link exists but
    // has size 0.
    return lstat(path.c_str(), &st) == 0;
}

long fileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string joinLines(const std::vector<std::string> &lines) {
    std::string s;
    for (const auto &l : lines) s += l + "\n";
    return s;
}

std::vector<std::string> readLinesFrom(const std::string &path, long from) {
    std::string all = readFile(path);
    // An offset equal to the size gives no lines: nothing was added since.
    return splitLines(from > 0 && static_cast<size_t>(from) <= all.size() ? all.substr(from) : all);
}

std::vector<std::string> splitFields(const std::string &line, char separator) {
    // Starting with one field makes "a,,b," four fields: "a", "", "b" and "".
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    // what must not be empty, or the step would be 0 and the loop endless.
    for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
    return n;
}

}  // namespace qelotest
