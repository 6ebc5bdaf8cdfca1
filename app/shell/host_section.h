// A shared-memory section a host program hands over as an inherited file
// descriptor, read through that descriptor (pread) and written in place.
//
// A section is never mapped where it can be written through its descriptor:
// a mapping faults with SIGBUS where the section has nothing behind a page
// (a host that shrinks its section, an I/O error, or a section made as a
// sparse file on a filesystem without room for it: a full /dev/shm, a
// container's small shared-memory mount). The signal would end the process
// with the user's work; a read or a write answers an error, and the run ends
// with exit code 12 and the reason in the log.
//
// Hosts hand over sections of three kinds, and one is written as it allows:
// - shared memory (memfd_create, /dev/shm) and files: pwrite at the offset;
// - a descriptor opened for appending (O_APPEND), on which the system puts
//   every write at the end whatever the offset: written through a
//   descriptor of the program's own, opened on the same section without
//   appending;
// - huge-page shared memory (memfd_create with MFD_HUGETLB, hugetlbfs),
//   which can be read but not written through a descriptor: written through
//   a shared mapping. Such a section's pages are its own once reserved at
//   the start (posix_fallocate), so the mapping cannot fault for want of
//   room; only a host that shrinks the section while the result is written
//   could make it fault.
//
// The result section is read first, for the cut-out starts from what it
// holds, and then written: a descriptor the host opened for less than
// reading and writing is refused. A descriptor of the program's own on a
// section never has more access than the host's.
//
// Every text these answer names the section by its role and kind ("The
// result section (shared memory): No space left on device").
#ifndef APP_SHELL_HOST_SECTION_H
#define APP_SHELL_HOST_SECTION_H

#include <QString>

#include <cstddef>
#include <cstdint>

namespace host_section {

// Whether the section behind `fd` holds at least `bytes` (fstat). False, with
// `error` set, for a descriptor that is not open, and for a section that
// holds fewer bytes.
bool holds(int fd, std::uint64_t bytes, const char* role, QString* error);

// Reads `size` bytes from the start of the section into `to`. False, with
// `error` set, when a read fails or the section ends first.
bool read(int fd, void* to, std::size_t size, const char* role, QString* error);

// Writes the first `bytes` of the section back over themselves, a block at a
// time: storage comes behind every page, and what the section holds stays.
// False, with `error` set, when a read or a write fails.
bool rewrite(int fd, std::uint64_t bytes, const char* role, QString* error);

// The section that receives the result, written in place whatever its kind.
class Writer {
public:
    Writer() = default;
    // Closes the descriptor of its own, when it opened one.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Makes the section open on `fd` ready to take `bytes` in place: that
    // the host opened it for reading and writing, that it may be written at
    // all (not sealed against writing), and that storage is behind its first
    // `bytes`, so that writing the result later cannot fail for lack of
    // room. The space is reserved (posix_fallocate); where the system cannot
    // reserve space, the section's own bytes are written back over
    // themselves (rewrite). Its size and what it holds stay as they were.
    // False, with `error` set, when the section cannot take the result.
    bool open(int fd, std::uint64_t bytes, const char* role, QString* error);
    bool isOpen() const { return fd_ >= 0; }

    // Writes `size` bytes at `offset` of the section. False, with `error`
    // set, when a write fails (the section may then hold part of them).
    bool write(std::uint64_t offset, const void* from, std::size_t size, QString* error) const;

private:
    void close();

    // The host's descriptor, which failures are named by, and the one
    // written through: the host's, or one of our own.
    int hostFd_ = -1;
    int fd_ = -1;
    bool ownDescriptor_ = false;
    // Huge pages: their size, the section written through a mapping of
    // them; 0 for any other section, written through its descriptor.
    std::size_t pageBytes_ = 0;
    const char* role_ = "";
};

} // namespace host_section

#endif
