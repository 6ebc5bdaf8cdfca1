#include "engine_bridge/vardek_command.h"

#include "vardek.h"

#include <gtest/gtest.h>

namespace {

struct ResultCase {
    int code;
    const char* fatalText; // null: not fatal
    bool outOfMemory;      // the command is marked as having run out of memory
};

void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << "code " << c.code;
}

class Probe : public VardekCommand {
public:
    Probe() : VardekCommand(nullptr) {}
    void execute() override {}
};

class CheckResultTest : public ::testing::TestWithParam<ResultCase> {};

// Running out of memory with the work rolled back (3) leaves the engine
// usable: only a failed engine (5, or 8 out of memory while undoing) is fatal.
TEST_P(CheckResultTest, OnlyALibraryFaultAndOutOfMemoryWhileUndoingAreFatal) {
    const ResultCase c = GetParam();
    Probe probe;
    if (!c.fatalText) {
        EXPECT_NO_THROW(probe.checkResult(c.code));
        EXPECT_EQ(probe.ranOutOfMemory(), c.outOfMemory);
        return;
    }
    try {
        probe.checkResult(c.code);
        ADD_FAILURE() << "code " << c.code << " returned";
    } catch (const VardekCommand::Error& error) {
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, QString::fromLatin1(c.fatalText));
    }
    EXPECT_FALSE(probe.ranOutOfMemory());
}

INSTANTIATE_TEST_SUITE_P(
    EveryResultCode, CheckResultTest,
    ::testing::Values(
        ResultCase{VkOk, nullptr, false}, ResultCase{VkNotSupported, nullptr, false},
        ResultCase{VkCancelled, nullptr, false}, ResultCase{VkOutOfMemory, nullptr, true},
        ResultCase{VkFailed, nullptr, false},
        ResultCase{VkEngineFailed, "Vardek library fault", false},
        ResultCase{VkBadSession, nullptr, false}, ResultCase{VkBadEngine, nullptr, false},
        ResultCase{VkUndoOutOfMemory, "Out of memory", false},
        ResultCase{VkBadImage, nullptr, false}, ResultCase{VkNoSegmentation, nullptr, false}));

} // namespace
