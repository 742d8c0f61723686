#pragma once

#include "core/Passwords.h"

namespace qm::test {

// Two rounds of the hash instead of the production work factor, for as long
// as the guard lives; the stored values still carry their own count.
class FastPasswords {
public:
    FastPasswords() : m_saved(PasswordIterations()) { SetPasswordIterationsForTests(2); }
    ~FastPasswords() { SetPasswordIterationsForTests(m_saved); }
    FastPasswords(const FastPasswords&) = delete;
    FastPasswords& operator=(const FastPasswords&) = delete;

private:
    int m_saved;
};

} // namespace qm::test
