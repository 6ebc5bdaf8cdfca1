#include "shell/services/malloc_arenas.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint64_t kMB = std::uint64_t(1) << 20;
constexpr std::uint64_t kGB = std::uint64_t(1) << 30;

// The arenas' reservations take at most an eighth of the limit, with two
// arenas at least; a cap no lower than the allocator's own eight per
// processor leaves it alone.
TEST(MallocArenas, TheCapKeepsTheArenasWithinAnEighthOfTheLimit) {
    struct Case {
        const char* what;
        std::uint64_t limit;
        unsigned processors;
        int cap;
    };
    const Case cases[] = {
        {"ulimit -v 1536000 on 8 processors", 1536000 * std::uint64_t(1024), 8, 3},
        {"a small limit still has two", 200 * kMB, 8, 2},
        {"no room for even one reservation", 0, 8, 2},
        {"4 GB on 8 processors", 4 * kGB, 8, 9},
        {"8 GB on 2 processors: the allocator's own 16 are fewer", 8 * kGB, 2, 0},
        {"a limit far beyond the memory", std::uint64_t(1) << 40, 64, 0},
        {"an unknown processor count counts as one", 4 * kGB, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int cap = malloc_arenas::capFor(c.limit, c.processors);
        EXPECT_EQ(cap, c.cap);
        if (cap > 2) {
            EXPECT_LE((cap - 1) * malloc_arenas::kArenaReservation, c.limit / 8);
        }
    }
}

} // namespace
