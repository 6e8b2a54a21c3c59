// A fresh directory under /tmp for one test, removed with everything in it
// when the object goes.
#ifndef TESTS_SUPPORT_TEMPDIR_H
#define TESTS_SUPPORT_TEMPDIR_H

#include <string>

#include "tests/support/DirectoryTree.h"  // removeTree

namespace qelotest {

class TempDir {
public:
    // The directory is /tmp/<prefix>XXXXXX; the program ends when none can
    // be made, since every test of it would write somewhere unknown.
    explicit TempDir(const std::string &prefix = "qelotest");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path()/name
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Leaves the directory in place, to look at after the run.
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

}  // namespace qelotest

#endif
