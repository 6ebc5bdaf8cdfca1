/*
 * Caps the process's address space at the bytes it maps when constructed plus `room`, by lowering
 * the RLIMIT_AS soft limit, and puts the previous limits back when destroyed.
 */
#include "support/address_space_limit.h"

#include <QFile>

#include <unistd.h>

namespace test_support {

AddressSpaceLimit::AddressSpaceLimit(rlim_t room) {
    getrlimit(RLIMIT_AS, &old_);
    // The pages mapped now, from the kernel's own count.
    QFile statm(QStringLiteral("/proc/self/statm"));
    rlim_t mapped = 0;
    // If statm cannot be opened, mapped stays 0 and the cap becomes `room` alone.
    if (statm.open(QIODevice::ReadOnly))
        mapped = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(getpagesize());
    rlimit limit = old_;
    limit.rlim_cur = mapped + room;
    setrlimit(RLIMIT_AS, &limit);
}

AddressSpaceLimit::~AddressSpaceLimit() {
    setrlimit(RLIMIT_AS, &old_);
}

} // namespace test_support
