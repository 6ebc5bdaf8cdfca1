#include "shell/services/malloc_arenas.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace malloc_arenas {
namespace {

// The allocator's own most arenas on a 64-bit system.
constexpr std::uint64_t kArenasPerProcessor = 8;

// The cap the environment already sets (MALLOC_ARENA_MAX), 0 when none.
int environmentCap() {
    const char* text = std::getenv("MALLOC_ARENA_MAX");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value < 0x7fffffff ? int(value) : 0;
}

} // namespace

int capFor(std::uint64_t limitBytes, unsigned processors) {
    // 1 + (limit / 8) / 64 MB: the first arena reserves nothing beforehand.
    const std::uint64_t cap = std::max<std::uint64_t>(2, 1 + limitBytes / 8 / kArenaReservation);
    const std::uint64_t own = kArenasPerProcessor * std::max(1u, processors);
    return cap < own ? int(cap) : 0;
}

int capUnderAddressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const int cap = capFor(limit.rlim_cur, processors > 0 ? unsigned(processors) : 1u);
    // A lower cap already asked for stays.
    const int asked = environmentCap();
    if (cap == 0 || (asked > 0 && asked <= cap)) return 0;
    return mallopt(M_ARENA_MAX, cap) == 1 ? cap : 0;
}

} // namespace malloc_arenas
