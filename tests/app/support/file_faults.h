// A file that fails under the program while it reads it, as one does that
// another program cuts short (a camera import or a sync tool still writing
// it) or whose storage drops out (a network share, a USB stick).
//
// The process's reads are watched at the C library's entries (read, pread,
// mmap): linked into a test executable they stand in for the library's own
// for every caller, Qt and libtiff included; built as a library of their own
// they are preloaded into the real program (LD_PRELOAD), armed by the
// environment:
//   CUTOUT_FILE_FAULT_PATH  the file
//   CUTOUT_FILE_FAULT       "cut" or "error"
//   CUTOUT_FILE_FAULT_AT    the offset, in bytes
// Only the armed file is touched; every other read passes straight on.
#ifndef TESTS_APP_SUPPORT_FILE_FAULTS_H
#define TESTS_APP_SUPPORT_FILE_FAULTS_H

namespace file_faults {

enum class Fault {
    // The first read that reaches the offset, or a mapping of the file,
    // finds the file cut to that many bytes: reads end there, and a mapping
    // faults beyond it.
    CutShort,
    // Reads end at the offset; a read from there on fails with EIO.
    ReadError,
};

// Arms `fault` at `at` bytes for the file at `path`; false when it cannot be
// opened for writing (a cut needs that).
bool arm(const char* path, Fault fault, long long at);
// Arms it for the file open on `descriptor` (a host's section).
bool armDescriptor(int descriptor, Fault fault, long long at);
void disarm();

// Whether the armed fault has struck since it was armed.
bool struck();

// Armed while it lives.
class ScopedFault {
public:
    ScopedFault(const char* path, Fault fault, long long at) : armed_(arm(path, fault, at)) {}
    ScopedFault(int descriptor, Fault fault, long long at)
        : armed_(armDescriptor(descriptor, fault, at)) {}
    ~ScopedFault() { disarm(); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

    bool armed() const { return armed_; }

private:
    bool armed_;
};

} // namespace file_faults

#endif
