// A return code that keeps the first failure: once a non-zero code has
// been assigned, later assignments do not change it.
#ifndef AGENTS_COMMON_CFIRSTFAILURERC_H
#define AGENTS_COMMON_CFIRSTFAILURERC_H

class CFirstFailureRc {
public:
    CFirstFailureRc(int rc = 0) : m_rc(rc) {}
    CFirstFailureRc(const CFirstFailureRc &other) = default;

    CFirstFailureRc &operator=(int rc) {
        if (m_rc == 0) m_rc = rc;
        return *this;
    }
    CFirstFailureRc &operator=(const CFirstFailureRc &other) { return *this = other.m_rc; }
    operator int() const { return m_rc; }

private:
    int m_rc;
};

#endif
