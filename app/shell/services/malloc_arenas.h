// The C library's allocator gives every thread that allocates an arena of
// its own, up to eight per processor, and each arena but the first reserves
// 64 MB of address space as it is made, however little it holds. Under an
// address-space limit (ulimit -v) the arenas of a dozen threads (the
// engine's workers, Qt's pool, the engine thread) take most of the room
// before a large picture's analysis asks for its blocks, which then fail.
// Under such a limit the arenas are capped so that their reservations take
// at most an eighth of it; without one the allocator is left as it is.
#ifndef APP_SHELL_SERVICES_MALLOC_ARENAS_H
#define APP_SHELL_SERVICES_MALLOC_ARENAS_H

#include <cstdint>

namespace malloc_arenas {

// The address space each arena beyond the first reserves.
constexpr std::uint64_t kArenaReservation = std::uint64_t(64) << 20;

// The most arenas for an address-space limit of `limitBytes` on
// `processors` processors: one, plus as many as an eighth of the limit
// holds, and at least two (so that one thread's allocations never wait for
// all the others'). 0, for leaving the allocator alone, when that is no
// fewer than its own eight per processor.
int capFor(std::uint64_t limitBytes, unsigned processors);

// Caps the arenas when the process's address space is limited, unless
// MALLOC_ARENA_MAX already asks for no more. Call first in main, before any
// thread starts: an arena once made stays. Answers the cap set, or 0 when
// the arenas were left alone.
int capUnderAddressSpaceLimit();

} // namespace malloc_arenas

#endif
