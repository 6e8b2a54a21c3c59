// StatementFaults.cpp - the store's statement fault hook for tests.
#include "standin/api/StatementFaults.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vrx {

namespace {

bool parseRule(const std::string &item, std::string &mode, int64_t &nth, std::string &text) {
    size_t a = item.find(':');
    size_t b = a == std::string::npos ? a : item.find(':', a + 1);
    if (b == std::string::npos) return false;
    mode = item.substr(0, a);
    char *end = nullptr;
    std::string n = item.substr(a + 1, b - a - 1);
    nth = std::strtoll(n.c_str(), &end, 10);
    text = item.substr(b + 1);
    return !n.empty() && *end == '\0' && nth >= 1 && !text.empty();
}

void waitFor(const std::string &dir) {
    int fd = ::open((dir + "/paused").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    const std::string go = dir + "/go";
    for (int i = 0; i < 6000 && ::access(go.c_str(), F_OK) != 0; ++i) {
        struct timespec ts = {0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
    }
}

}  // namespace

void StatementFaults::load() {
    rules_.clear();
    const char *env = std::getenv("VRX_STORE_FAULTS");
    if (env == nullptr || *env == '\0') return;
    std::istringstream in(env);
    std::string item;
    while (std::getline(in, item, ';')) {
        std::string mode, text;
        Rule r;
        if (!parseRule(item, mode, r.nth, r.text)) continue;
        if (mode == "fail") {
            r.fault = StatementFault::fail;
        } else if (mode == "lost") {
            r.fault = StatementFault::lost;
        } else if (mode.compare(0, 6, "pause=") == 0 && mode.size() > 6) {
            r.pauseDir = mode.substr(6);
        } else {
            continue;
        }
        rules_.push_back(r);
    }
}

StatementFault StatementFaults::take(const char *sql) {
    StatementFault out = StatementFault::none;
    if (rules_.empty() || sql == nullptr) return out;
    for (Rule &r : rules_) {
        if (std::strstr(sql, r.text.c_str()) == nullptr || ++r.seen != r.nth) continue;
        if (!r.pauseDir.empty())
            waitFor(r.pauseDir);
        else if (out == StatementFault::none)
            out = r.fault;
    }
    return out;
}

}  // namespace vrx
