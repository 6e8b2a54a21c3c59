// Test-case names from row labels.
#include "tests/support/CaseName.h"

#include <ctype.h>

namespace qelotest {

std::string caseName(const char *label) {
    std::string n = label ? label : "";
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

}  // namespace qelotest
