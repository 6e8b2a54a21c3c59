// Progress.cpp - the progress line: bytes, rate and elapsed time.
#include "tools/sbtdrive/Progress.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace {

const double kInPlaceEvery = 0.25;  // seconds between two rewrites of the line
const double kSharedEvery = 5.0;    // between two lines of a shared terminal

double now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string bytesText(double n) {
    const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (n >= 1024 && u < 4) {
        n /= 1024;
        ++u;
    }
    char text[32];
    snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", n, units[u]);
    return text;
}

}  // namespace

Progress::Progress(const std::string &label, bool shared)
    : label_(label), on_(isatty(STDERR_FILENO) == 1), shared_(shared), start_(now()) {
    last_ = start_;  // a transfer shorter than one interval shows nothing
}

Progress::~Progress() {
    if (!on_ || width_ == 0) return;
    // The line made way for the result that follows.
    fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    fflush(stderr);
}

void Progress::update(uint64_t bytes) {
    if (!on_) return;
    const double t = now();
    if (t - last_ < (shared_ ? kSharedEvery : kInPlaceEvery)) return;
    last_ = t;
    show(bytes, t - start_);
}

void Progress::show(uint64_t bytes, double elapsed) {
    const long secs = static_cast<long>(elapsed);
    char line[256];
    int n = snprintf(line, sizeof line, "%s: %s, %s/s, %02ld:%02ld:%02ld", label_.c_str(),
                     bytesText(static_cast<double>(bytes)).c_str(),
                     bytesText(elapsed > 0 ? static_cast<double>(bytes) / elapsed : 0).c_str(),
                     secs / 3600, secs / 60 % 60, secs % 60);
    if (n < 0) return;
    size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    if (shared_) {
        fprintf(stderr, "%s\n", line);
    } else {
        fprintf(stderr, "\r%s%*s", line, width_ > len ? static_cast<int>(width_ - len) : 0, "");
        if (len > width_) width_ = len;
    }
    fflush(stderr);
}
