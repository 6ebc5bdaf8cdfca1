// The colour classifier: its hash maps, the histograms at seven levels, and
// the clustering of each level.
#include "classification/global_classification.h"
#include "core/arrays.h"
#include "core/fault_injection.h"
#include "core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace classification;

namespace {

using Classifier = GlobalClassification<unsigned char, 6, int>;
using Pixel = Classifier::Pixel;
using Colour = ColourHashMap::Colour;

// Fills a rows-by-columns array row by row from `pixels`, with columns = pixels.size() / rows
// (integer division, so extra pixels are ignored and rows must not be 0). Rows start at `firstRow`
// and columns at -3, so code under test has to read lbound/ubound rather than assume zero-based
// indices. For 12 pixels and 3 rows, the box runs from (5, -3) to (7, 0).
Classifier::Image imageOf(const std::vector<Pixel>& pixels, int rows, int firstRow = 5) {
    const int columns = static_cast<int>(pixels.size()) / rows;
    Classifier::Image image =
        arrayOver<Pixel>(Box(firstRow, -3, firstRow + rows - 1, -3 + columns - 1));
    std::size_t i = 0;
    for (int r = image.lbound(0); r <= image.ubound(0); ++r)
        for (int c = image.lbound(1); c <= image.ubound(1); ++c)
            image(r, c) = pixels[i++];
    return image;
}

// Each channel is cast to unsigned char, so values above 255 wrap. Omitted channels are 0, so
// pixel(10, 11) has colour {10, 11, 0, 0, 0, 0}.
Pixel pixel(int k0, int k1 = 0, int k2 = 0, int k3 = 0, int k4 = 0, int k5 = 0) {
    return Pixel(static_cast<unsigned char>(k0), static_cast<unsigned char>(k1),
                 static_cast<unsigned char>(k2), static_cast<unsigned char>(k3),
                 static_cast<unsigned char>(k4), static_cast<unsigned char>(k5));
}

// Adds up counts per colour into an ordered map, so two histograms compare equal whatever their
// entry order or bucket layout.
std::map<Colour, int> contents(const ColourHashMap& map) {
    std::map<Colour, int> out;
    for (const ColourHashMap::Entry& e : map.entries())
        out[e.colour] += e.count;
    return out;
}

// Builds every histogram level through the overload without a pool. The progress range has a null
// receiver.
void buildAll(Classifier& classifier) {
    ProgressRange range(nullptr);
    classifier.buildHistograms(range);
}

// Clusters one level only, leaving the labels and cluster counts of the other levels as they were.
void cluster(Classifier& classifier, int level) {
    Classifier::Watershedder<7> job(classifier);
    job(level);
}

// Goes from the coarsest level (levels - 1) down to 0: 6, 5, ..., 0 for seven levels.
void clusterAll(Classifier& classifier) {
    for (int k = Classifier::levels - 1; k >= 0; --k)
        cluster(classifier, k);
}

// Progress receiver that keeps every (fraction, label) pair in call order, so a test can check
// both where each report falls and what it says.
struct Reports : orsine::utility::IiUI {
    std::vector<std::pair<float, std::string>> seen;
    void report(float fraction, const std::string& label) override {
        seen.emplace_back(fraction, label);
    }
};

// The expected value is the formula above worked by hand: 6 shifted left 16, xored with 5, shifted
// left 4, then xored with channels 0 to 3 packed one byte each. Then 20000 random colours with six
// values per channel (at most 6^6 = 46656 kinds) are counted both in the map and in an ordered
// reference. This forces many repeats and growth beyond the first 8 buckets.
TEST(ColourHashMap, BucketsFollowAllSixChannels) {
    // (((k5 << 16) ^ k4) << 4) ^ (k0 | k1 << 8 | k2 << 16 | k3 << 24)
    EXPECT_EQ(ColourHashMap::hash({1, 2, 3, 4, 5, 6}),
              ((((6u << 16) ^ 5u) << 4) ^ (1u | 2u << 8 | 3u << 16 | 4u << 24)));
    EXPECT_EQ(ColourHashMap::hash({0, 0, 0, 0, 0, 0}), 0u);

    // A fresh map has 8 buckets. The check after clear() shows that clearing brings it back to 8
    // even after growth.
    ColourHashMap map;
    EXPECT_EQ(map.bucketCount(), 8u);
    std::mt19937 random(3);
    std::map<Colour, int> reference;
    for (int i = 0; i < 20000; ++i) {
        Colour c;
        for (uint8_t& k : c)
            k = static_cast<uint8_t>(random() % 6);
        ++map.findOrInsert(c).count;
        ++reference[c];
    }
    EXPECT_EQ(contents(map), reference);
    EXPECT_EQ(map.size(), reference.size());
    for (const auto& [colour, count] : reference) {
        const ColourHashMap::Index i = map.find(colour);
        ASSERT_NE(i, ColourHashMap::none);
        EXPECT_EQ(map[i].count, count);
        EXPECT_EQ(map[i].label, -1);
    }
    // Channel value 9 never occurs above, so find must report none.
    EXPECT_EQ(map.find({9, 9, 9, 9, 9, 9}), ColourHashMap::none);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.bucketCount(), 8u);
}

// bucketIndex(hash, 13) picks among 2^13 = 8192 buckets. There are 16^3 = 4096 colours: channels 3
// and 5 equal channels 0 and 2, and channel 4 is channel 1 plus one.
TEST(ColourHashMap, ColoursWhoseChannelsMoveTogetherSpreadOverTheBuckets) {
    // Texture colours: the opening and the closing of a channel are close, so
    // channels 3 to 5 repeat 0 to 2. 4096 such colours among 8192 buckets.
    std::set<uint32_t> used;
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            for (int c = 0; c < 16; ++c) {
                const Colour colour{uint8_t(100 + a), uint8_t(60 + b), uint8_t(30 + c),
                                    uint8_t(100 + a), uint8_t(61 + b), uint8_t(30 + c)};
                // Checks, for every colour, that the index stays inside the 2^13 range.
                const uint32_t bucket = ColourHashMap::bucketIndex(ColourHashMap::hash(colour), 13);
                ASSERT_LT(bucket, 8192u);
                used.insert(bucket);
            }
    EXPECT_GT(used.size(), 2500u); // a random spread uses about 3100
}

// Twelve equal pixels (3 rows of 4). Each level must hold exactly one entry at index 0 with all 12
// pixels, the colour shifted by shiftColour for that level, label 0, and one cluster.
TEST(ColourClassifier, SingleColourIsOneEntryAndOneClusterAtEveryLevel) {
    Classifier classifier;
    classifier.reset(imageOf(std::vector<Pixel>(12, pixel(200, 100, 50, 25, 12, 6)), 3));
    buildAll(classifier);
    clusterAll(classifier);
    for (int k = 0; k < Classifier::levels; ++k) {
        const ColourHashMap& level = classifier.colourHistograms[std::size_t(k)];
        ASSERT_EQ(level.size(), 1u) << "level " << k;
        EXPECT_EQ(level[0].count, 12);
        EXPECT_EQ(level[0].colour, shiftColour({200, 100, 50, 25, 12, 6}, k));
        EXPECT_EQ(level[0].label, 0);
        EXPECT_EQ(classifier.clusterCounts[std::size_t(k)], 1);
    }
}

TEST(ColourClassifier, TwoColoursAreCountedAtEveryLevel) {
    // Far apart: two entries at every level, each with its own pixels.
    Classifier far;
    // Four pixels of colour 0 and two of {200, 3}. These stay apart at every level because 200 >>
    // 6 is still 3, not 0.
    far.reset(imageOf({pixel(0), pixel(200, 3), pixel(200, 3), pixel(0), pixel(0), pixel(0)}, 2));
    buildAll(far);
    for (int k = 0; k < Classifier::levels; ++k) {
        const std::map<Colour, int> expected{{shiftColour({0, 0, 0, 0, 0, 0}, k), 4},
                                             {shiftColour({200, 3, 0, 0, 0, 0}, k), 2}};
        EXPECT_EQ(contents(far.colourHistograms[std::size_t(k)]), expected) << "level " << k;
    }

    // 10 and 11 are two colours at level 0 and one (5) from level 1 on.
    Classifier near;
    near.reset(imageOf({pixel(10), pixel(11)}, 1));
    buildAll(near);
    // At level 0, 10 and 11 are separate. At level 1 both shift to 5, and their counts add up to
    // 2.
    EXPECT_EQ(near.colourHistograms[0].size(), 2u);
    EXPECT_EQ(contents(near.colourHistograms[1]), (std::map<Colour, int>{{{5, 0, 0, 0, 0, 0}, 2}}));
}

// 1200 random pixels in 40 rows of 30. Channel 4 is always 7, which shifts to 0 from level 3 on,
// and channel 5 is only 0 or 1, so coarser levels merge many colours. The expectation shifts each
// pixel's own colour by k at once, while the classifier may derive level k from level k - 1.
TEST(ColourClassifier, EveryLevelHoldsTheShiftedColoursOfTheImage) {
    std::mt19937 random(11);
    std::vector<Pixel> pixels;
    for (int i = 0; i < 40 * 30; ++i)
        pixels.push_back(pixel(int(random() % 256), int(random() % 256), int(random() % 8),
                               int(random() % 64), 7, int(random() % 2)));
    Classifier classifier;
    classifier.reset(imageOf(pixels, 40));
    buildAll(classifier);
    for (int k = 0; k < Classifier::levels; ++k) {
        std::map<Colour, int> expected;
        for (const Pixel& p : pixels)
            ++expected[shiftColour(colourOf(p), k)];
        EXPECT_EQ(contents(classifier.colourHistograms[std::size_t(k)]), expected) << k;
    }
}

// A default Image has no pixels. Every level must still end up empty, with cluster count 0 rather
// than the -1 that reset leaves.
TEST(ColourClassifier, AnEmptyInputGivesSevenEmptyMaps) {
    Classifier classifier;
    classifier.reset(Classifier::Image());
    buildAll(classifier);
    clusterAll(classifier);
    for (int k = 0; k < Classifier::levels; ++k) {
        EXPECT_TRUE(classifier.colourHistograms[std::size_t(k)].empty());
        EXPECT_EQ(classifier.clusterCounts[std::size_t(k)], 0);
    }
}

// One row of 100 pixels of {10, 10} followed by c.second pixels of {10, 11}, clustered at level 0
// only. With 40 or 50 the neighbour joins cluster 0; with 60 it starts cluster 1. The case of
// exactly 50 shows that equal to half still joins.
TEST(ColourClassifier, NeighbourJoinsOnlyWhenNotAboveHalfTheCount) {
    struct Case {
        int second;
        int clusters;
    };
    // The first colour floods at level 100 / 2 = 50 towards its neighbour: a
    // neighbour of 40 pixels is reached first, one of 60 starts its own cluster.
    for (const Case c : {Case{40, 1}, Case{60, 2}, Case{50, 1}}) {
        std::vector<Pixel> pixels(100, pixel(10, 10));
        pixels.insert(pixels.end(), std::size_t(c.second), pixel(10, 11));
        Classifier classifier;
        classifier.reset(imageOf(pixels, 1));
        buildAll(classifier);
        cluster(classifier, 0);
        EXPECT_EQ(classifier.clusterCounts[0], c.clusters) << c.second;
        const ColourHashMap& level = classifier.colourHistograms[0];
        EXPECT_EQ(level[level.find({10, 10, 0, 0, 0, 0})].label, 0);
        // The larger colour always carries label 0, so the neighbour's label is clusters - 1 in
        // all three cases.
        EXPECT_EQ(level[level.find({10, 11, 0, 0, 0, 0})].label, c.clusters - 1);
    }
}

TEST(ColourClassifier, ClustersFollowTheValleysOfAColourLine) {
    // Counts along one channel: 100 45 20 8 3 50 20, and a lone colour of 5
    // further on. 100 reaches 45 at level 50 and flows on down to the valley;
    // 50 is above the level 22 that 45 passes on, so it starts a second
    // cluster, which takes 3 and 20 at its level 25; the lone colour is above
    // the level 4 left when it comes up, and is a third.
    const int counts[] = {100, 45, 20, 8, 3, 50, 20};
    // Colours differ only in channel 3 (100 to 106), one step apart. The lone colour sits at 120,
    // with no pixels from 107 to 119 in between.
    std::vector<Pixel> pixels;
    for (int i = 0; i < 7; ++i)
        pixels.insert(pixels.end(), std::size_t(counts[i]), pixel(0, 0, 0, 100 + i));
    pixels.insert(pixels.end(), 5, pixel(0, 0, 0, 120));
    Classifier classifier;
    classifier.reset(imageOf(pixels, 1));
    buildAll(classifier);
    cluster(classifier, 0);
    const ColourHashMap& level = classifier.colourHistograms[0];
    // Every value looked up here was inserted above, so find does not return none.
    const auto labelOf = [&](int k3) {
        return level[level.find({0, 0, 0, uint8_t(k3), 0, 0})].label;
    };
    EXPECT_EQ(classifier.clusterCounts[0], 3);
    for (int k3 : {100, 101, 102, 103})
        EXPECT_EQ(labelOf(k3), 0) << k3;
    for (int k3 : {104, 105, 106})
        EXPECT_EQ(labelOf(k3), 1) << k3;
    EXPECT_EQ(labelOf(120), 2);
}

// After reset every cluster count reads -1 again. Yet the second clustering gives the single
// colour label 1 and a count of 2 at each level: numbering goes on from the first run's one
// cluster instead of starting again at 0.
TEST(ColourClassifier, ASecondClusteringContinuesTheNumbering) {
    const Classifier::Image image = imageOf(std::vector<Pixel>(6, pixel(1, 2, 3)), 2);
    Classifier classifier;
    classifier.reset(image);
    buildAll(classifier);
    clusterAll(classifier);
    EXPECT_EQ(classifier.clusterCounts[3], 1);

    classifier.reset(image);
    for (int count : classifier.clusterCounts)
        EXPECT_EQ(count, -1);
    buildAll(classifier);
    clusterAll(classifier);
    for (int k = 0; k < Classifier::levels; ++k) {
        EXPECT_EQ(classifier.clusterCounts[std::size_t(k)], 2);
        EXPECT_EQ(classifier.colourHistograms[std::size_t(k)][0].label, 1);
    }
}

TEST(ColourClassifier, HistogramReportsFallIntoHalvesOfTheRange) {
    Reports reports;
    ProgressRange whole(&reports);
    // The histograms get the first 0.2 of the whole range. The reports list is cleared after
    // setting up the ranges, so only the build's own reports remain.
    ProgressRange range = whole.subRange(0.2f);
    reports.seen.clear();
    Classifier classifier;
    classifier.reset(imageOf(std::vector<Pixel>(4, pixel(9)), 2, 0));
    classifier.buildHistograms(range);

    // Level 0 reports row 0 (a multiple of 2048) at the start; each coarser
    // level reports its first entry at its start ("internal") and its end.
    const std::string path = "vardek/include/classification/GlobalClassification.h: ";
    // One report for level 0, plus two for each of levels 1 to 6: 1 + 6 × 2 = 13.
    ASSERT_EQ(reports.seen.size(), 1u + 6u * 2u);
    EXPECT_FLOAT_EQ(reports.seen[0].first, 0.0f);
    EXPECT_EQ(reports.seen[0].second.rfind(path, 0), 0u);
    EXPECT_NE(reports.seen[0].second.find(":\n(before [histogram]): "), std::string::npos);
    // Level 0 uses the first half of 0.2 and ends at 0.1. Each coarser level takes half of what is
    // left: 0.1 + 0.05 = 0.15, + 0.025 = 0.175, and so on to 0.1984375. Level k reports "internal"
    // at the previous level's end and "done" at its own end.
    const float ends[] = {0.1f, 0.15f, 0.175f, 0.1875f, 0.19375f, 0.196875f, 0.1984375f};
    for (int k = 1; k < 7; ++k) {
        const auto& internal = reports.seen[std::size_t(2 * k - 1)];
        const auto& done = reports.seen[std::size_t(2 * k)];
        EXPECT_FLOAT_EQ(internal.first, ends[k - 1]);
        EXPECT_NE(internal.second.find("(before [histogram subsample internal]): "),
                  std::string::npos);
        EXPECT_FLOAT_EQ(done.first, ends[k]);
        EXPECT_EQ(done.second.rfind(path, 0), 0u);
        EXPECT_NE(done.second.find("(before [histogram subsample]): "), std::string::npos);
    }

    // Rows 5 and 6 are no multiple of 2048: level 0 reports nothing.
    reports.seen.clear();
    Classifier shifted;
    shifted.reset(imageOf(std::vector<Pixel>(4, pixel(9)), 2, 5));
    ProgressRange again(&reports);
    reports.seen.clear();
    shifted.buildHistograms(again);
    // Only the twelve reports of levels 1 to 6 remain.
    EXPECT_EQ(reports.seen.size(), 6u * 2u);
}

} // namespace

namespace {

// A photograph-like texture: smooth ramps with noise in every channel.
Classifier::Image rampImage(int rows, int columns) {
    // The fixed seed gives the same pixels on every call. Each channel is a ramp of the row, the
    // column or their mean plus noise from 0 to 4. For tall images the row ramp passes 255 and
    // wraps in pixel().
    std::mt19937 random(5);
    std::vector<Pixel> pixels;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto noise = [&] { return int(random() % 5); };
            pixels.push_back(pixel(r + noise(), c + noise(), (r + c) / 2 + noise(), r + noise(),
                                   c + noise(), 128 + noise()));
        }
    return imageOf(pixels, rows);
}

// One 60 × 50 image is clustered with a pool of 1 and a pool of 16. Both must give equal cluster
// counts at every level and, index by index, equal colours and labels, with no label left at -1.
// With only seven levels, most of the 16 workers get no job.
TEST(ColourClusters, MoreWorkersThanJobsClusterEveryLevelOnce) {
    const Classifier::Image image = rampImage(60, 50);
    Classifier alone;
    alone.reset(image);
    classification::WorkerPool one(1);
    ProgressRange range(nullptr);
    alone.buildColourClusters(range, one);

    Classifier crowd;
    crowd.reset(image);
    classification::WorkerPool many(16);
    ProgressRange again(nullptr);
    crowd.buildColourClusters(again, many);

    for (int k = 0; k < Classifier::levels; ++k) {
        EXPECT_GT(crowd.clusterCounts[std::size_t(k)], 0) << k;
        EXPECT_EQ(crowd.clusterCounts[std::size_t(k)], alone.clusterCounts[std::size_t(k)]) << k;
        const auto& a = alone.colourHistograms[std::size_t(k)].entries();
        const auto& b = crowd.colourHistograms[std::size_t(k)].entries();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].colour, b[i].colour);
            ASSERT_EQ(a[i].label, b[i].label);
            ASSERT_NE(a[i].label, -1);
        }
    }
    // Coarser levels merge colours, so they have fewer clusters.
    EXPECT_LE(crowd.clusterCounts[6], crowd.clusterCounts[0]);
}

// A second buildColourClusters without a reset keeps level 0's count at 6 and its single cluster.
// So the second call does not add pixels again or make new clusters.
TEST(ColourClusters, KnownClustersAreNotBuiltAgain) {
    Classifier classifier;
    classifier.reset(imageOf(std::vector<Pixel>(6, pixel(1)), 2));
    classification::WorkerPool pool(2);
    ProgressRange range(nullptr);
    classifier.buildColourClusters(range, pool);
    ProgressRange again(nullptr);
    classifier.buildColourClusters(again, pool);
    EXPECT_EQ(classifier.colourHistograms[0][0].count, 6); // not counted twice
    EXPECT_EQ(classifier.clusterCounts[0], 1);
}

// In a pool of three, the third job to start fails in one of three ways. Each must reach the
// caller only after the join: an unexpected fault becomes a failure carrying a fixed message,
// running out of memory stays std::bad_alloc, and cancelling stays the cancel exception.
TEST(ColourClusters, AFailedOrCancelledJobIsRaisedAfterTheJoin) {
    struct Case {
        vardek::fault::Kind kind;
        const char* raised; // what the calling thread sees
    };
    for (const Case c :
         {Case{vardek::fault::Kind::Unexpected, "Unhandled exception in worker thread."},
          Case{vardek::fault::Kind::OutOfMemory, "out of memory"},
          Case{vardek::fault::Kind::Cancel, "cancel"}}) {
        Classifier classifier;
        classifier.reset(rampImage(20, 20));
        classification::WorkerPool pool(3);
        ProgressRange range(nullptr);
        vardek::fault::arm("colour cluster job", c.kind, 2); // the third job to start
        std::string raised = "nothing";
        try {
            classifier.buildColourClusters(range, pool);
        } catch (const VkExCancel&) {
            raised = "cancel";
        } catch (const std::bad_alloc&) {
            raised = "out of memory";
        } catch (const VkExFailure& failure) {
            raised = failure.what();
        }
        // Disarmed before the next case arms again, so a fault never carries over into the next
        // classifier.
        vardek::fault::disarm();
        EXPECT_EQ(raised, c.raised);
        // The job that raised left its level uncounted.
        EXPECT_TRUE(
            std::count(classifier.clusterCounts.begin(), classifier.clusterCounts.end(), -1) >= 1);
    }
}

} // namespace

namespace {

// Level 0 counted pixel by pixel, row by row; level k entry by entry from
// level k - 1: where every colour must stand.
std::array<ColourHashMap, Classifier::levels> countedOneByOne(const Classifier::Image& image) {
    // Level 0 visits pixels row-major within the array's own bounds. Each later level walks the
    // previous level's entries in index order and shifts by one bit, so every level holds its
    // colours in first-seen order.
    std::array<ColourHashMap, Classifier::levels> levels;
    for (int r = image.lbound(0); r <= image.ubound(0); ++r)
        for (int c = image.lbound(1); c <= image.ubound(1); ++c)
            levels[0].findOrInsert(colourOf(image(r, c))).count += 1;
    for (std::size_t k = 1; k < levels.size(); ++k)
        for (const ColourHashMap::Entry& e : levels[k - 1].entries())
            levels[k].findOrInsert(shiftColour(e.colour, 1)).count += e.count;
    return levels;
}

// Two images: 4300 × 9 from row 5, and 300 random rows of 400 from row 2047, one short of 2048.
// Each is built with 1, 3 and 8 workers. Every level must match the one-by-one count in size, in
// colour and count at each index, in find returning that index, and in label -1.
TEST(ColourHistograms, EveryLevelHoldsItsColoursWhereCountingOneByOnePutsThem) {
    // 4300 rows make three runs of rows, the first starting off a multiple
    // of 2048; the noise gives tens of thousands of colours at level 0.
    const Classifier::Image tall = rampImage(4300, 9);
    std::mt19937 random(11);
    std::vector<Pixel> noisy;
    for (int i = 0; i < 300 * 400; ++i)
        noisy.push_back(pixel(int(random() % 256), int(random() % 64), int(random() % 8), 7,
                              int(random() % 256), int(random() % 2)));
    const Classifier::Image scattered = imageOf(noisy, 300, 2047);
    for (const Classifier::Image* image : {&tall, &scattered}) {
        const auto expected = countedOneByOne(*image);
        for (unsigned workers : {1u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << image->extent(0) << " rows, " << workers);
            Classifier classifier;
            classifier.reset(*image);
            classification::WorkerPool pool(workers);
            ProgressRange range(nullptr);
            // The pool overload splits the work, but the result may not depend on the number of
            // workers.
            classifier.buildHistograms(range, pool);
            for (std::size_t k = 0; k < Classifier::levels; ++k) {
                const ColourHashMap& built = classifier.colourHistograms[k];
                const auto& want = expected[k].entries();
                ASSERT_EQ(built.size(), want.size()) << "level " << k;
                for (std::size_t i = 0; i < want.size(); ++i) {
                    ASSERT_EQ(built[ColourHashMap::Index(i)].colour, want[i].colour)
                        << k << ":" << i;
                    ASSERT_EQ(built[ColourHashMap::Index(i)].count, want[i].count) << k << ":" << i;
                    ASSERT_EQ(built[ColourHashMap::Index(i)].label, -1);
                    ASSERT_EQ(built.find(want[i].colour), ColourHashMap::Index(i)) << k << ":" << i;
                }
                // The pool build must size each map as one-by-one insertion does.
                EXPECT_EQ(built.bucketCount(), expected[k].bucketCount()) << "level " << k;
            }
        }
    }
}

// The colour whose bytes 0 to 3 are those of `n`.
Colour colourNumbered(uint32_t n) {
    // Channel 0 takes the low byte of n, and channels 4 and 5 are always 0. For n = 0x04030201 the
    // colour is {1, 2, 3, 4, 0, 0}.
    return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24), 0, 0};
}

TEST(ColourHashMap, AssignedEntriesAreFoundAtTheirIndex) {
    // With 70000 entries the map has 2^17 buckets, filled in eight ranges on
    // a pool. Colours piled on the last bucket of the first range and on the
    // very last bucket must go on into the next range and round to the first
    // bucket.
    const int bits = 17;
    // 2^17 = 131072 buckets in eight ranges of 16384. The last bucket of the first range is 16383,
    // and the last bucket of all is 131071.
    const std::size_t lastOfFirstRange = (std::size_t(1) << bits) / 8 - 1;
    const std::size_t lastBucket = (std::size_t(1) << bits) - 1;
    std::vector<Colour> piled;
    std::set<Colour> taken;
    int onFirstRange = 0, onLast = 0;
    // n counts up until each of the two target buckets has 20 colours. Colours landing elsewhere,
    // or on a bucket already holding 20, are skipped. So `piled` ends with 40 colours.
    for (uint32_t n = 1; onFirstRange < 20 || onLast < 20; ++n) {
        const Colour c = colourNumbered(n * 2654435761u);
        const std::size_t bucket = ColourHashMap::bucketIndex(ColourHashMap::hash(c), bits);
        if (bucket == lastOfFirstRange && onFirstRange < 20) {
            ++onFirstRange;
        } else if (bucket == lastBucket && onLast < 20) {
            ++onLast;
        } else {
            continue;
        }
        piled.push_back(c);
        taken.insert(c);
    }
    std::mt19937 random(3);
    std::vector<Colour> colours = piled;
    // Random colours fill the list up to 70000, skipping any colour already taken. Every colour is
    // therefore distinct, and each find has a single answer.
    while (colours.size() < 70000) {
        const Colour c = colourNumbered(uint32_t(random()));
        if (taken.insert(c).second) colours.push_back(c);
    }
    // The piled colours come last, once the ranges around them are full.
    std::rotate(colours.begin(), colours.begin() + std::ptrdiff_t(piled.size()), colours.end());

    classification::WorkerPool pool(8);
    // Sizes 0, 5 and 70000, each assigned once without a pool (null) and once on the 8-worker
    // pool. `oneByOne` inserts the same colours in the same order, so its bucket count is what
    // assign must reach.
    for (std::size_t count : {std::size_t(0), std::size_t(5), colours.size()}) {
        for (classification::WorkerPool* on :
             {static_cast<classification::WorkerPool*>(nullptr), &pool}) {
            SCOPED_TRACE(testing::Message() << count << " entries" << (on ? ", on a pool" : ""));
            ColourHashMap oneByOne;
            ColourHashMap::Entries entries;
            for (std::size_t i = 0; i < count; ++i) {
                ColourHashMap::Entry e;
                e.colour = colours[i];
                e.count = int32_t(i) + 1;
                entries.push_back(e);
                oneByOne.findOrInsert(colours[i]).count = int32_t(i) + 1;
            }
            ColourHashMap map;
            map.findOrInsert(colourNumbered(12345)); // replaced by the assignment
            map.assign(entries, on);
            ASSERT_EQ(map.size(), count);
            EXPECT_EQ(map.bucketCount(), oneByOne.bucketCount());
            for (std::size_t i = 0; i < count; ++i) {
                // assign keeps the given order: colour i is found at index i, with count i + 1.
                ASSERT_EQ(map.find(colours[i]), ColourHashMap::Index(i)) << i;
                ASSERT_EQ(map[ColourHashMap::Index(i)].count, int32_t(i) + 1);
            }
            if (count < colours.size()) {
                // colours[count] is the first colour left out, so it must not be found.
                EXPECT_EQ(map.find(colours[count]), ColourHashMap::none);
            }
            // The map goes on growing as before.
            map.findOrInsert(colourNumbered(7)).count = -5;
            EXPECT_EQ(map.find(colourNumbered(7)), ColourHashMap::Index(count));
        }
    }
}

// sortBySeedFalling must give the same result as std::stable_sort by falling seed: higher seeds
// first, equal seeds in their input order. The cases cover many ties (seeds below 40), small
// multiples of 8 mixed with multiples of 65536, a single seed for all, and full 32-bit seeds, each
// with 0, 1 and 3000 indices.
TEST(ColourClusters, PendingColoursAreOrderedByFallingSeedTiesKeepingTheirOrder) {
    std::mt19937 random(8);
    struct Case {
        const char* name;
        std::function<uint32_t()> seed;
    };
    const std::vector<Case> cases{
        {"small seeds, many ties", [&] { return uint32_t(random() % 40); }},
        {"seeds past 2^16", [&] { return uint32_t(random() % 5) << (random() % 2 ? 16 : 3); }},
        {"one seed", [] { return 70000u; }},
        {"any seed", [&] { return uint32_t(random()); }},
    };
    for (const Case& c : cases) {
        for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(3000)}) {
            std::vector<uint32_t> seeds(count * 2);
            for (uint32_t& s : seeds)
                s = c.seed();
            // Every other index, so that the order is not the indices'.
            std::vector<ColourHashMap::Index> pending;
            // Indices run 2·count − 1, 2·count − 3, ..., 1, all odd and falling, so `seeds` needs
            // 2·count slots. For count 3: 5, 3, 1.
            for (std::size_t i = 0; i < count; ++i)
                pending.push_back(ColourHashMap::Index(2 * (count - i) - 1));
            std::vector<ColourHashMap::Index> expected = pending;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](ColourHashMap::Index a, ColourHashMap::Index b) {
                                 return seeds[a] > seeds[b];
                             });
            sortBySeedFalling(pending, [&](ColourHashMap::Index i) { return seeds[i]; });
            EXPECT_EQ(pending, expected) << c.name << ", " << count;
        }
    }
}

} // namespace
