// The notice of an error-log line that did not reach its own log.
#include "agents/oracle/common/qeloErrorLogPlace.h"
#include "agents/oracle/common/qeloText.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloMessageText.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

const size_t kPathSize = 1025;

// Detours already told, so that each is told once. The table is only used
// while a utility, which runs on one thread, has the telling switched on.
struct ToldDetour {
    qeloLogPlace place;
    char dir[QELO_OPT_SLOT_SIZE];
};
const int kToldMax = 4;
std::atomic<bool> tellDetours{false};
ToldDetour told[kToldMax];
int toldCount = 0;
bool telling = false;  // a notice being printed does not start another

bool toldBefore(const char *dir, qeloLogPlace place) {
    for (int i = 0; i < toldCount; ++i)
        if (told[i].place == place && strcmp(told[i].dir, dir) == 0) return true;
    return false;
}

}  // namespace

void qeloTellErrorLogDetours(bool on) {
    tellDetours = on;
}

void qeloNoteErrorLogPlace(const char *dir, qeloLogPlace place) {
    if (!tellDetours || place == QELO_LOG_IN_PLACE || telling || dir == nullptr) return;
    if (toldBefore(dir, place) || toldCount >= kToldMax) return;
    told[toldCount].place = place;
    qeloCopyText(told[toldCount].dir, sizeof told[toldCount].dir, dir);
    ++toldCount;
    char cwd[kPathSize];
    char workLog[kPathSize + sizeof QELO_ERRORLOG_NAME];
    if (getcwd(cwd, sizeof cwd) != nullptr)
        snprintf(workLog, sizeof workLog, "%s%s%s", cwd, strcmp(cwd, "/") == 0 ? "" : "/",
                 QELO_ERRORLOG_NAME);
    else
        qeloCopyText(workLog, sizeof workLog, QELO_ERRORLOG_NAME);
    telling = true;
    nlsText text = qeloFormatMsg(place == QELO_LOG_MOVED ? MSG_ERROR_LOG_MOVED : MSG_ERROR_LOG_LOST,
                                 dir, workLog);
    if (text) {
        nlprintf(MSG_BLANK_LINE);
        nlprintf(MSG_TEXT_LINE, text.get());
    }
    telling = false;
}
