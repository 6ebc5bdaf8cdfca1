// A file on a filesystem with little room: a tmpfs of a few pages, as a
// full /dev/shm or a container's small shared-memory mount is. A helper
// process mounts it in a mount namespace of its own (and a user namespace
// where the test does not run as root), opens a file there and hands the
// descriptor over; the filesystem lives on as long as the descriptor does,
// and nothing is mounted where the test can see it.
#ifndef TESTS_APP_SUPPORT_SMALL_FILESYSTEM_H
#define TESTS_APP_SUPPORT_SMALL_FILESYSTEM_H

#include <QString>

namespace test_support {

// An empty file, open for reading and writing (inherited by programs the
// test starts), on a tmpfs of `roomBytes` bytes. -1, with `why` set, where
// this system lets no such filesystem be mounted.
int fileOnSmallFilesystem(long long roomBytes, QString* why);

} // namespace test_support

#endif
