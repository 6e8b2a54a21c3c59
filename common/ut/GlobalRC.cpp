// Link stubs: the return-code holder that this system never fills.
#include "common/ut/GlobalRC.h"

#include <new>

// Holds a return code that stays 0: set() ignores its argument and the clear methods only write 0
// back.
GlobalRC *GlobalRC::instance_ = nullptr;
GlobalRC *gRC = nullptr;

GlobalRC *GlobalRC::Instance() {
    // The allocation does not throw, so callers can get null; the next call then tries again.
    if (instance_ == nullptr) instance_ = new (std::nothrow) GlobalRC();
    return instance_;
}

int GlobalRC::set(int) {
    return 0;
}
int GlobalRC::get() const {
    return rc_;
}
int GlobalRC::getMax() const {
    return 0;
}
int GlobalRC::getMacroMax() const {
    return 0;
}
int GlobalRC::clearRC() {
    rc_ = 0;
    return 1;
}
int GlobalRC::clearAllRC() {
    rc_ = 0;
    return 1;
}
int GlobalRC::clearMacroRC() {
    return 1;
}

void pkTSD_callCleanUps() {}

int fioGetUnicodeFilenameMode() {
    return 0;
}
