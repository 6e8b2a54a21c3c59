// Captures the product trace of a test into a file and hands its text back;
// checks that a trace holds given parts in order.
#ifndef AGENTS_COMMON_TESTS_API_TRACE_CAPTURE_H
#define AGENTS_COMMON_TESTS_API_TRACE_CAPTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/common/QELCTrace.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

class ApiTraceCapture {
public:
    explicit ApiTraceCapture(const char *classes)
        : m_dir("apitrace"), m_file(m_dir.file("trace.out")) {
        m_trace = new QELCTrace();
        EXPECT_EQ(m_trace->trBegin(m_file.c_str(), 0), 0u);
        EXPECT_EQ(m_trace->trEnable(classes, 1), 0u);
    }
    ~ApiTraceCapture() { stop(); }
    // Ends tracing and returns everything written.
    std::string text() {
        stop();
        return qelotest::readFile(m_file);
    }

private:
    void stop() {
        delete m_trace;
        m_trace = nullptr;
    }
    qelotest::TempDir m_dir;
    std::string m_file;
    QELCTrace *m_trace = nullptr;
};

// Fails the test unless text holds every part, in this order.
inline void expectInOrder(const std::string &text, const std::vector<std::string> &parts) {
    size_t at = 0;
    for (const auto &p : parts) {
        size_t found = text.find(p, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: \"" << p << "\"\n--- trace:\n"
                                            << text;
        if (found == std::string::npos) return;
        at = found + p.size();
    }
}

#endif
