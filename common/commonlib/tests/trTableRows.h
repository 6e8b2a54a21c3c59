// The rows of a class, aggregate or test-flag table, up to its terminator;
// shared by the base and the agent table tests.
#ifndef COMMON_COMMONLIB_TESTS_TRTABLEROWS_H
#define COMMON_COMMONLIB_TESTS_TRTABLEROWS_H

#include <vector>

template <class Row>
std::vector<const Row *> rowsOf(const Row *table) {
    std::vector<const Row *> rows;
    for (const Row *r = table; r->name != nullptr; ++r) rows.push_back(r);
    return rows;
}

#endif
