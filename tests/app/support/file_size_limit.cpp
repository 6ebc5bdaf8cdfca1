/*
 * Lowers the soft file-size limit to `bytes` while it lives, with SIGXFSZ ignored so an oversized
 * write fails with EFBIG instead of ending the process. The destructor restores both.
 */
#include "support/file_size_limit.h"

#include <csignal>

namespace test_support {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace test_support
