// Captures the product trace of a test into a file and hands its text back.
#ifndef AGENTS_COMMON_TESTS_API_TRACE_CAPTURE_H
#define AGENTS_COMMON_TESTS_API_TRACE_CAPTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "agents/common/QELCTrace.h"

class ApiTraceCapture {
public:
    explicit ApiTraceCapture(const char *classes) {
        char dir[] = "/tmp/apitraceXXXXXX";
        if (mkdtemp(dir) != nullptr) m_dir = dir;
        m_file = m_dir + "/trace.out";
        m_trace = new QELCTrace();
        EXPECT_EQ(m_trace->trBegin(m_file.c_str(), 0), 0u);
        EXPECT_EQ(m_trace->trEnable(classes, 1), 0u);
    }
    ~ApiTraceCapture() {
        stop();
        unlink(m_file.c_str());
        rmdir(m_dir.c_str());
    }
    // Ends tracing and returns everything written.
    std::string text() {
        stop();
        std::ifstream in(m_file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    void stop() {
        delete m_trace;
        m_trace = nullptr;
    }
    std::string m_dir;
    std::string m_file;
    QELCTrace *m_trace = nullptr;
};

#endif
