// The error log of the installation directory, lent to one test at a time.
//
// The fixed-text writer appends to that log, which a test build shares with
// every test and with the administrator's own runs. A test that makes the
// product write there holds a lease for as long as the product may write:
// the lease waits for any other holder (in any process), notes the log's
// length, and on release hands the log back as it found it: cut back to
// that length, or removed when there was none.
#ifndef TESTS_SUPPORT_INSTALLLOGLEASE_H
#define TESTS_SUPPORT_INSTALLLOGLEASE_H

#include <string>
#include <vector>

namespace qelotest {

class InstallLogLease {
public:
    InstallLogLease();
    ~InstallLogLease();
    InstallLogLease(const InstallLogLease &) = delete;
    InstallLogLease &operator=(const InstallLogLease &) = delete;

    // QELO_INSTALL_DIR/qeloerror.log
    const std::string &path() const { return path_; }
    // The log's length when the lease began: what follows is the holder's.
    long mark() const { return mark_; }
    // The lines written since the lease began.
    std::vector<std::string> lines() const;

private:
    std::string path_;
    int lock_ = -1;  // the installation directory, flock'ed
    bool existed_ = false;
    long mark_ = 0;
};

}  // namespace qelotest

#endif
