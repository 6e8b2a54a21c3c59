// Fixture of the agent trace tests: the base trace scratch (no trace object,
// every base class off, a private directory), with the agent's own classes
// off as well.
#ifndef AGENTS_COMMON_TESTS_AGENT_TRACE_FIXTURE_H
#define AGENTS_COMMON_TESTS_AGENT_TRACE_FIXTURE_H

#include "agents/common/QELCTrace.h"
#include "common/commonlib/tests/trTestSupport.h"

class AgentTraceFixture : public TraceScratch {
protected:
    void SetUp() override {
        TraceScratch::SetUp();
        for (const TrClass *c = qelTrcClassTable; c->name; ++c) *c->flag = 0;
    }
};

#endif
