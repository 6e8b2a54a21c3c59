// Runs a piece of code with its standard input reading a given text (from
// a pipe, so it is no terminal) and its standard output going into a file
// (no terminal either), and hands back what it wrote. Both are set back
// afterwards.
#ifndef TESTS_SUPPORT_STDIOREDIRECT_H
#define TESTS_SUPPORT_STDIOREDIRECT_H

#include <functional>
#include <string>

namespace qelotest {

// input must fit into a pipe's buffer (64 KiB on Linux).
std::string withInput(const std::string &input, const std::function<void()> &fn);

}  // namespace qelotest

#endif
