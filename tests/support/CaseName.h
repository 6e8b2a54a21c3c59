// Names the cases of a parameterised test after the label of their row:
//   INSTANTIATE_TEST_SUITE_P(Suite, Test, ::testing::ValuesIn(rows), qelotest::CaseName());
#ifndef TESTS_SUPPORT_CASENAME_H
#define TESTS_SUPPORT_CASENAME_H

#include <gtest/gtest.h>

#include <string>

namespace qelotest {

// The label with every character that is not a letter or a digit made '_',
// since a test name may hold no other.
std::string caseName(const char *label);

struct CaseName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row> &row) const {
        return caseName(row.param.label);
    }
};

}  // namespace qelotest

#endif
