// Temporary test directories and their removal.
#include "tests/support/TempDir.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace qelotest {

// Makes a uniquely named directory, which the destructor passes to removeTree unless keep() was
// called; removeTree empties a directory depth first before removing it.
TempDir::TempDir(const std::string &prefix) {
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        fprintf(stderr, "TempDir: cannot make %s: %s\n", tmpl.c_str(), strerror(errno));
        abort();
    }
    path_ = name.data();
}

TempDir::~TempDir() {
    if (!keep_) removeTree(path_);
}

}  // namespace qelotest
