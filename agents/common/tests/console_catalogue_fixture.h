// Fixture of the console-helper tests whose texts come from the product's
// catalogue: the message system started on it as a utility starts it.
#ifndef AGENTS_COMMON_TESTS_CONSOLE_CATALOGUE_FIXTURE_H
#define AGENTS_COMMON_TESTS_CONSOLE_CATALOGUE_FIXTURE_H

#include <gtest/gtest.h>

#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"

class ConsoleText : public ::testing::Test {
protected:
    void SetUp() override {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
        ASSERT_NE(nullptr, newNlsGlobalObject(routines, 1));
        nlsReturnInfo_t info;
        ASSERT_EQ(
            0, nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctCLUtlAppl, 1, 1, 1, &info, "qelo.cat"));
    }
    void TearDown() override {
        nlterm();
        destroyNlsGlobalObject();
    }
};

#endif
