// A scripted stopwatch clock for the tests: each clock read hands out the
// next listed time; past the end of the list the read fails. The real
// monotonic clock is back when the object goes. And the fixture of the
// tests that run on one.
#ifndef AGENTS_COMMON_TESTS_API_SCRIPTED_CLOCK_H
#define AGENTS_COMMON_TESTS_API_SCRIPTED_CLOCK_H

#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

#include "agents/common/DIfcTimeUtil.h"

class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<ifcTimeVal_t> readings = {}) {
        script(std::move(readings));
        DIfcTimeUtil::setClock(read);
    }
    ~ScriptedClock() { DIfcTimeUtil::setClock(nullptr); }
    ScriptedClock(const ScriptedClock &) = delete;
    ScriptedClock &operator=(const ScriptedClock &) = delete;

    void script(std::vector<ifcTimeVal_t> readings) {
        s_readings = std::move(readings);
        s_next = 0;
    }
    size_t readingsTaken() const { return s_next; }

private:
    static int read(ifcTimeVal_t *out) {
        if (s_next >= s_readings.size()) return 0;
        *out = s_readings[s_next++];
        return 1;
    }
    static inline std::vector<ifcTimeVal_t> s_readings;
    static inline size_t s_next = 0;
};

// A clock reading of s seconds and us microseconds.
inline ifcTimeVal_t tv(int64_t s, int64_t us) {
    return ifcTimeVal_t{s, us};
}

class ApiScriptedClock : public ::testing::Test {
protected:
    ScriptedClock clock;
};

#endif
