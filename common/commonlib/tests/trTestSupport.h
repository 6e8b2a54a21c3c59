// Shared helpers of the trace tests: a fresh trace object per test, a
// scratch directory and file reading.
#ifndef COMMON_COMMONLIB_TESTS_TRTESTSUPPORT_H
#define COMMON_COMMONLIB_TESTS_TRTESTSUPPORT_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/commonlib/traceObject.h"

class TraceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        trResetForTests();
        char tmpl[] = "/tmp/trtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
    }
    void TearDown() override
    {
        trResetForTests();
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir_;
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    static std::string readFile(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const std::string &p)
    {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    static size_t count(const std::string &hay, const std::string &needle)
    {
        size_t n = 0;
        for (size_t pos = hay.find(needle); pos != std::string::npos;
             pos = hay.find(needle, pos + 1))
            ++n;
        return n;
    }

    std::string dir_;
};

#endif
