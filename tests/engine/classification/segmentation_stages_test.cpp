// The stage frame: which stages recompute after which parameter changed, the
// progress split, and the unsetting of every stage copy on failure.
#include "stage_fixtures.h"

#include "classification/segmentation_stages.h"
#include "core/fault_injection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>

using namespace classification;
using stage_fixtures::RecordingProgress;

namespace {

using Ran = std::array<bool, segmentationStageCount>;

// Default parameters, except fourthInteger set to 4. From 4, the change table later moves it to 5.
SegmentationParams analysed() {
    SegmentationParams p;
    p.fourthInteger = 4; // as set from the variables
    return p;
}

// Holds the photo-like texture, its box and the stage data. reset() replaces the data with a fresh
// instance, so each case starts from a state where every stage must run.
class StageFrame : public ::testing::Test {
protected:
    TextureImage texture = stage_fixtures::photoLike(40, 52);
    Box domain = boxOf(texture);
    std::unique_ptr<stage_fixtures::StageData> data = std::make_unique<stage_fixtures::StageData>();
    stage_fixtures::StageData& stages() { return *data; }
    void reset() { data = std::make_unique<stage_fixtures::StageData>(); }
    RecordingProgress progress;

    // Stage 5 as the region flood decides it.
    Ran run(const SegmentationParams& current, unsigned workers = 2) {
        ProgressRange range(&progress);
        // With force false, only regionsOutdated on the saved edge-stage copy decides whether
        // regions are redone.
        const RegionStage regions = [&](bool force, ProgressRange&) {
            return force || regionsOutdated(stages().stageParams[edgeStagesCopy], current);
        };
        // Keeps only the per-stage flags, in the same order as Change::expected.
        return updateStages({texture, domain, current}, stages().state(), range, regions, workers)
            .stage;
    }
};

// One parameter edit and the five stages that must rerun after it.
struct Change {
    const char* name;
    std::function<void(SegmentationParams&)> apply;
    Ran expected; // histograms, segments, edge features, edge width, regions
};

// Each case starts fresh, so the first run redoes all five stages. The edited run must redo
// exactly the listed stages. A third run with the same parameters redoes nothing, which shows the
// copies were saved.
TEST_F(StageFrame, ParameterChangedRecomputesTheStagesThatDependOnIt) {
    const Change changes[] = {
        {"nothing", [](SegmentationParams&) {}, {false, false, false, false, false}},
        {"colour bits", [](SegmentationParams& p) { p.colourBits = 4; }, {1, 1, 1, 1, 1}},
        {"interpolation", [](SegmentationParams& p) { p.interpolation = 2; }, {1, 1, 1, 1, 1}},
        {"resolution", [](SegmentationParams& p) { p.resolution = 6; }, {1, 1, 1, 1, 1}},
        {"overlap", [](SegmentationParams& p) { p.overlap = 0; }, {1, 1, 1, 1, 1}},
        {"feature tolerance",
         [](SegmentationParams& p) { p.featureTolerance = 1.3f; },
         {0, 1, 1, 1, 1}},
        {"in-focus edge width",
         [](SegmentationParams& p) { p.inFocusEdgeWidth = 3; },
         {0, 0, 0, 1, 1}},
        {"region scale", [](SegmentationParams& p) { p.regionScale = 3.0f; }, {0, 0, 0, 0, 1}},
        {"fourth integer of a set copy",
         [](SegmentationParams& p) { p.fourthInteger = 5; },
         {0, 0, 0, 0, 0}},
        {"focus", [](SegmentationParams& p) { p.focus = 0.5f; }, {0, 0, 0, 0, 0}},
        {"blend mode and sampling",
         [](SegmentationParams& p) {
             p.blendMode = 1;
             p.fgSampling = p.bgSampling = 3;
         },
         {0, 0, 0, 0, 0}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        reset();
        const Ran first = run(analysed());
        EXPECT_EQ(first, (Ran{true, true, true, true, true})) << "a new state runs every stage";
        SegmentationParams changed = analysed();
        change.apply(changed);
        EXPECT_EQ(run(changed), change.expected);
        EXPECT_EQ(run(changed), (Ran{false, false, false, false, false}));
    }
}

// NaN never equals itself, so a NaN tolerance reruns its stage and every later one on each call,
// even with unchanged parameters. A NaN region scale reruns only regions.
TEST_F(StageFrame, NotANumberNeverComparesEqual) {
    SegmentationParams p = analysed();
    p.featureTolerance = std::numeric_limits<float>::quiet_NaN();
    run(p);
    EXPECT_EQ(run(p), (Ran{false, true, true, true, true}));
    p = analysed();
    p.regionScale = std::numeric_limits<float>::quiet_NaN();
    run(p);
    EXPECT_EQ(run(p), (Ran{false, false, false, false, true}));
}

TEST_F(StageFrame, UnsetCopyWithOtherFourthIntegerRebuildsHistograms) {
    // An unset copy holds -1: below 3, so a differing fourth integer counts.
    SegmentationParams p = analysed();
    run(p);
    // After a full run, the per-channel copies get fourthInteger 2, while the current value is 4.
    for (int c = 0; c < textureChannels; ++c)
        stages().stageParams[c].fourthInteger = 2;
    EXPECT_EQ(run(p), (Ran{true, true, true, true, true}));
}

TEST_F(StageFrame, ProgressIsSplitOverTheStages) {
    run(analysed());
    const std::vector<float> f = progress.fractions();
    for (size_t i = 1; i < f.size(); ++i)
        EXPECT_LE(f[i - 1], f[i]) << "report " << i;
    const auto reportsWithin = [&](float from, float to) {
        return std::count_if(f.begin(), f.end(), [&](float v) { return v > from && v <= to; });
    };
    // The seven stages share the range in sevenths. f[0] is the opening 0, f[1] to f[6] are the
    // six histogram jobs, and f[7] closes the first share.
    EXPECT_FLOAT_EQ(f[7], 1.0f / 7.0f) << "stage 1 hands out six jobs, then ends at 1/7";
    EXPECT_EQ(reportsWithin(1.0f / 7.0f, 2.0f / 7.0f), 6 * 4) << "four per segmented channel";
    EXPECT_GE(reportsWithin(2.0f / 7.0f, 3.0f / 7.0f), 4) << "edge features";
    EXPECT_GE(reportsWithin(3.0f / 7.0f, 0.44285715f), 1) << "edge width";
    EXPECT_LE(f.back(), 0.44285715f) << "stage 5 (not reporting here) owns the rest";

    // Same parameters again: only the histogram hand-out reports.
    RecordingProgress again;
    ProgressRange range(&again);
    const SegmentationParams p = analysed();
    // No region callback is passed (null), and with nothing changed only the histogram share
    // reports.
    updateStages({texture, domain, p}, stages().state(), range, nullptr, 2);
    const std::vector<float> g = again.fractions();
    EXPECT_EQ(g.size(), 8u) << "the opening 0, six jobs and the closing answer";
    EXPECT_FLOAT_EQ(g.back(), 1.0f / 7.0f);
}

TEST_F(StageFrame, NoChannelEnabledReportsTheEndAndRecomputesNothing) {
    // With every channel switched off, only 0 and 1 are reported and no copy is written, so copy 0
    // keeps colourBits -1.
    stages().channelEnabled.fill(0);
    EXPECT_EQ(run(analysed()), (Ran{false, false, false, false, false}));
    EXPECT_EQ(progress.fractions(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(stages().stageParams[0].colourBits, -1) << "copies are not saved";
}

// A named fault site and the kind of fault raised there.
struct Failure {
    const char* site;
    vardek::fault::Kind kind;
};

// Each failure strikes a run that must redo everything, because colour bits changed. Whatever is
// raised, every copy must afterwards equal copy 0 and be unset (colourBits and featureTolerance
// -1), so the next run redoes all five stages.
TEST_F(StageFrame, AnyFailureUnsetsEveryCopyAndTheNextRunRecomputesAll) {
    const Failure failures[] = {
        {"histogram job", vardek::fault::Kind::Unexpected},
        {"gradient band", vardek::fault::Kind::Cancel},
        {"gradient band", vardek::fault::Kind::OutOfMemory},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.site);
        reset();
        SegmentationParams p = analysed();
        run(p);
        p.colourBits = 4; // everything has to be redone
        vardek::fault::arm(failure.site, failure.kind);
        try {
            run(p);
            ADD_FAILURE() << "the stage did not fail";
        } catch (const VkExCancel&) {
            EXPECT_EQ(failure.kind, vardek::fault::Kind::Cancel);
        } catch (const std::bad_alloc&) {
            EXPECT_EQ(failure.kind, vardek::fault::Kind::OutOfMemory)
                << "a worker's running out of memory is raised as such";
        } catch (const VkExFailure& raised) {
            EXPECT_EQ(failure.kind, vardek::fault::Kind::Unexpected);
            EXPECT_STREQ(raised.what(), "Unhandled exception in worker thread.");
        }
        vardek::fault::disarm();
        // memcmp compares every byte of each copy, so all copies must match copy 0 byte for byte.
        for (const SegmentationParams& copy : stages().stageParams)
            EXPECT_EQ(std::memcmp(&copy, &stages().stageParams[0], sizeof copy), 0);
        EXPECT_EQ(stages().stageParams[6].colourBits, -1);
        EXPECT_EQ(stages().stageParams[6].featureTolerance, -1.0f);
        EXPECT_EQ(run(p), (Ran{true, true, true, true, true}));
    }
}

} // namespace
