// InfoText.h - the answer of sbtinfo2 as text for people: one line for
// each piece found, its dates as local dates and its codes with their
// meaning, and the names of the pieces that were not found.
#ifndef TOOLS_SBTDRIVE_INFOTEXT_H
#define TOOLS_SBTDRIVE_INFOTEXT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "agents/oracle/common/sbtapi.h"

struct InfoText {
    std::vector<std::string> found;    // "NAME: created ..., expires ..., ..."
    std::vector<std::string> missing;  // names
};

// The answer list up to its end entry.
InfoText describeInfo(const sbtItem_t *answer);

// Seconds since 1970 as the local "YYYY-MM-DD HH:MM:SS"; 0 (no date) as
// "none".
std::string infoDate(int64_t seconds);

#endif
