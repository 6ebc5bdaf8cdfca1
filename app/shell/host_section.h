// A shared-memory section a host program hands over as an inherited file
// descriptor, read and written through that descriptor (pread, pwrite) and
// never mapped. A mapping faults with SIGBUS where the section has nothing
// behind a page: a host that shrinks its section, an I/O error, or a section
// made as a sparse file (ftruncate) on a filesystem without room for it (a
// full /dev/shm, a container's small shared-memory mount). The signal would
// end the process with the user's work; a read or a write answers an error,
// and the run ends with exit code 12 and the reason in the log.
//
// Every text these answer names the section by its role ("The result
// section: No space left on device").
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

// Writes `size` bytes at `offset` of the section. False, with `error` set,
// when a write fails (the section may then hold part of them).
bool write(int fd, std::uint64_t offset, const void* from, std::size_t size, const char* role,
           QString* error);

// Makes sure that the first `bytes` of the section have storage behind them,
// so that writing the result later cannot fail for lack of room, and that
// the section may be written at all; what it holds stays as it was. The
// space is reserved (posix_fallocate) and the first byte written over
// itself; where the system cannot reserve space, the section's own bytes
// are written back over themselves (rewrite). False, with `error` set, when
// there is no room or the section may not be written.
bool reserve(int fd, std::uint64_t bytes, const char* role, QString* error);

// Writes the first `bytes` of the section back over themselves, a block at a
// time: storage comes behind every page, and what the section holds stays.
// False, with `error` set, when a read or a write fails.
bool rewrite(int fd, std::uint64_t bytes, const char* role, QString* error);

} // namespace host_section

#endif
