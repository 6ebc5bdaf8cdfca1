// While it lives, the process may map no more than a number of bytes beyond
// what it maps now: memory that runs out. Not under a sanitizer, which
// reserves address space of its own.
#ifndef TESTS_APP_SUPPORT_ADDRESS_SPACE_LIMIT_H
#define TESTS_APP_SUPPORT_ADDRESS_SPACE_LIMIT_H

#include <sys/resource.h>

namespace test_support {

class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t room);
    ~AddressSpaceLimit();
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit old_{};
};

} // namespace test_support

#endif
