// While it lives, no file of the process may grow beyond a number of bytes:
// a disk that fills up. Writes beyond it fail with EFBIG ("File too large"),
// the signal that would otherwise end the process ignored meanwhile.
#ifndef TESTS_APP_SUPPORT_FILE_SIZE_LIMIT_H
#define TESTS_APP_SUPPORT_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

namespace test_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace test_support

#endif
