#include "support/file_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace file_faults {
namespace {

struct Armed {
    dev_t device = 0;
    ino_t inode = 0;
    int cutter = -1; // our own descriptor of the file, to cut it with
    Fault fault = Fault::CutShort;
    off_t at = 0;
};

std::atomic<bool> isArmed{false};
std::atomic<bool> hasStruck{false};
std::mutex lock;
Armed armed;

// The C library's own entry behind ours, looked up at the first call. No
// function-local static: the sanitizers' start-up maps memory through here
// before their own guard functions may be called.
template <typename Function> Function next(std::atomic<void*>& found, const char* name) {
    void* function = found.load(std::memory_order_relaxed);
    if (!function) {
        function = ::dlsym(RTLD_NEXT, name);
        found.store(function, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function>(function);
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using MmapFunction = void* (*)(void*, size_t, int, int, int, off_t);

std::atomic<void*> foundRead{nullptr}, foundPread{nullptr}, foundPread64{nullptr},
    foundMmap{nullptr}, foundMmap64{nullptr};

bool isTheArmedFile(int descriptor) {
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && status.st_dev == armed.device &&
           status.st_ino == armed.inode;
}

void cut() {
    if (::ftruncate(armed.cutter, armed.at) == 0) hasStruck = true;
}

// What a read of `size` bytes at `offset` of the armed file may take: the
// fault strikes first when the read reaches the offset. -1 when the read
// fails (errno set).
ssize_t allowedBytes(off_t offset, size_t size) {
    if (offset + off_t(size) <= armed.at) return ssize_t(size);
    if (armed.fault == Fault::CutShort) {
        if (!hasStruck) cut();
        return ssize_t(size);
    }
    hasStruck = true;
    if (offset >= armed.at) {
        errno = EIO;
        return -1;
    }
    return ssize_t(armed.at - offset);
}

// Runs `read` with what the fault allows of a read at `offset`.
template <typename Read> ssize_t faulted(int descriptor, off_t offset, size_t size, Read read) {
    if (!isArmed.load(std::memory_order_acquire)) return read(size);
    ssize_t allowed = ssize_t(size);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (isArmed && isTheArmedFile(descriptor)) allowed = allowedBytes(offset, size);
    }
    if (allowed < 0) return -1;
    return read(size_t(allowed));
}

bool armOn(int cutter, Fault fault, long long at) {
    disarm();
    struct stat status;
    if (cutter < 0 || ::fstat(cutter, &status) != 0) {
        if (cutter >= 0) ::close(cutter);
        return false;
    }
    std::lock_guard<std::mutex> guard(lock);
    armed = Armed{status.st_dev, status.st_ino, cutter, fault, off_t(at)};
    hasStruck = false;
    isArmed = true;
    return true;
}

// The preloaded library is armed by the environment of the program it is in.
__attribute__((constructor)) void armFromEnvironment() {
    const char* path = std::getenv("CUTOUT_FILE_FAULT_PATH");
    const char* fault = std::getenv("CUTOUT_FILE_FAULT");
    const char* at = std::getenv("CUTOUT_FILE_FAULT_AT");
    if (!path || !fault || !at) return;
    arm(path, std::strcmp(fault, "error") == 0 ? Fault::ReadError : Fault::CutShort,
        std::atoll(at));
}

} // namespace

bool arm(const char* path, Fault fault, long long at) {
    return armOn(::open(path, O_RDWR | O_CLOEXEC), fault, at);
}

bool armDescriptor(int descriptor, Fault fault, long long at) {
    return armOn(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0), fault, at);
}

void disarm() {
    std::lock_guard<std::mutex> guard(lock);
    isArmed = false;
    if (armed.cutter >= 0) ::close(armed.cutter);
    armed = Armed{};
}

bool struck() {
    return hasStruck;
}

} // namespace file_faults

using file_faults::faulted;

extern "C" {

ssize_t read(int descriptor, void* buffer, size_t size) {
    const auto real = file_faults::next<file_faults::ReadFunction>(file_faults::foundRead, "read");
    if (!file_faults::isArmed.load(std::memory_order_acquire))
        return real(descriptor, buffer, size);
    const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
    if (offset < 0) return real(descriptor, buffer, size);
    return faulted(descriptor, offset, size,
                   [&](size_t allowed) { return real(descriptor, buffer, allowed); });
}

ssize_t pread(int descriptor, void* buffer, size_t size, off_t offset) {
    const auto real =
        file_faults::next<file_faults::PreadFunction>(file_faults::foundPread, "pread");
    return faulted(descriptor, offset, size,
                   [&](size_t allowed) { return real(descriptor, buffer, allowed, offset); });
}

ssize_t pread64(int descriptor, void* buffer, size_t size, off64_t offset) {
    const auto real =
        file_faults::next<file_faults::PreadFunction>(file_faults::foundPread64, "pread64");
    return faulted(descriptor, offset, size,
                   [&](size_t allowed) { return real(descriptor, buffer, allowed, offset); });
}

namespace {

// A mapping the C library's `mmap` (or `mmap64`) made: of the armed file,
// the file is cut under it.
void* cutUnder(void* result, int descriptor) {
    if (result == MAP_FAILED || descriptor < 0 ||
        !file_faults::isArmed.load(std::memory_order_acquire))
        return result;
    std::lock_guard<std::mutex> guard(file_faults::lock);
    if (file_faults::isArmed && file_faults::armed.fault == file_faults::Fault::CutShort &&
        file_faults::isTheArmedFile(descriptor))
        file_faults::cut();
    return result;
}

} // namespace

void* mmap(void* address, size_t size, int protection, int flags, int descriptor, off_t offset) {
    const auto real = file_faults::next<file_faults::MmapFunction>(file_faults::foundMmap, "mmap");
    return cutUnder(real(address, size, protection, flags, descriptor, offset), descriptor);
}

void* mmap64(void* address, size_t size, int protection, int flags, int descriptor,
             off64_t offset) {
    const auto real =
        file_faults::next<file_faults::MmapFunction>(file_faults::foundMmap64, "mmap64");
    return cutUnder(real(address, size, protection, flags, descriptor, offset), descriptor);
}

} // extern "C"
