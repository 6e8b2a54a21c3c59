// The process-wide status records of the server API.
#include <gtest/gtest.h>

#include "agents/common/DZpmApiStatus.h"

namespace {

TEST(ApiStatus, ProcessWideRecordsStartAtZero) {
    EXPECT_EQ(ZpmApiStatusObjP, &qarnApiStatus);
    EXPECT_EQ(ApiStatusObjP, &qarnBaseApiStatus);
    EXPECT_EQ(qarnApiStatus.m_totalMs, 0.0);
    EXPECT_EQ(qarnApiStatus.m_inApiCall, 0);
    EXPECT_EQ(qarnApiStatus.m_start.tv_sec, 0);
}

}  // namespace
