// Progress.h - the progress of a long transfer, shown on a terminal only.
//
// While standard error is a terminal, a transfer shows its bytes, rate and
// elapsed time: one channel on one line rewritten in place, several channel
// processes (which share the terminal) each with a line of its own now and
// then. When standard error is not a terminal nothing is written.
#ifndef TOOLS_SBTDRIVE_PROGRESS_H
#define TOOLS_SBTDRIVE_PROGRESS_H

#include <stdint.h>

#include <string>

class Progress {
public:
    // label: what is shown in front ("backup piece"); shared: several
    // channels write to the terminal.
    Progress(const std::string &label, bool shared);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // bytes transferred so far.
    void update(uint64_t bytes);

private:
    void show(uint64_t bytes, double elapsed);
    std::string label_;
    bool on_;
    bool shared_;
    double start_;
    double last_ = 0;
    size_t width_ = 0;  // of the line rewritten in place
};

#endif
