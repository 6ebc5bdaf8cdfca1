// The temporary files of saves under way, removed by a signal's handler or
// the crash guard while other threads register and free them.
#include "files/unfinished_files.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

bool exists(const QByteArray& path) {
    return ::access(path.constData(), F_OK) == 0;
}

bool make(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly);
}

// Every name a read of a slot could give while `one` is written over
// `other` or back, at each place a character of either, other than the two
// themselves.
std::vector<QByteArray> tornNames(const QByteArray& one, const QByteArray& other) {
    const int length = std::max(one.size(), other.size());
    const QByteArray first = one.leftJustified(length, '\0');
    const QByteArray second = other.leftJustified(length, '\0');
    std::vector<int> differing;
    for (int i = 0; i < length; ++i)
        if (first.at(i) != second.at(i)) differing.push_back(i);
    std::vector<QByteArray> names;
    for (unsigned mix = 0; mix < 1u << differing.size(); ++mix) {
        QByteArray name = first;
        for (std::size_t d = 0; d < differing.size(); ++d)
            if (mix & 1u << d) name[differing[d]] = second.at(differing[d]);
        name = QByteArray(name.constData()); // up to the first end of a string
        if (name != one && name != other &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// One thread registers two names of different lengths in turn, each freed
// before the next, while another removes every registered file again and
// again: a name is removed whole or not at all, never one made of part of
// each, which files named by every such mix witness.
TEST(UnfinishedFiles, ANameWrittenIntoASlotWhileItIsReadIsNeverRemovedHalfWritten) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path()) + "/unfinished-";
    // Apart at their first and last places, far from each other: a read
    // and a write of the slot overlap at one of them more often.
    const QByteArray middle(200, 'm');
    const QByteArray shorter = base + "a" + middle + "b", longer = base + "x" + middle + "yz";
    const std::vector<QByteArray> decoys = tornNames(shorter, longer);
    ASSERT_EQ(decoys.size(), 6u);
    for (const QByteArray& decoy : decoys)
        ASSERT_TRUE(make(decoy)) << decoy.constData();

    // Not registered, nothing is removed; registered, the file is.
    ASSERT_TRUE(make(shorter) && make(longer));
    {
        // The slot the race uses holds the longer name first, so that
        // nothing of an earlier path lies within the reach of either name.
        unfinished_files::Registration warm(longer);
    }
    unfinished_files::removeAll();
    EXPECT_TRUE(exists(shorter) && exists(longer));
    {
        unfinished_files::Registration registered(shorter);
        unfinished_files::removeAll();
    }
    EXPECT_FALSE(exists(shorter));
    EXPECT_TRUE(exists(longer));

    std::atomic<bool> done{false};
    std::thread remover([&] {
        while (!done.load(std::memory_order_relaxed))
            unfinished_files::removeAll();
    });
    // The registered files made again whenever they were removed, and the
    // removals counted: the race must have had the remover find them.
    int removals = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        for (const QByteArray& name : {shorter, longer})
            if (!exists(name)) {
                ++removals;
                EXPECT_TRUE(make(name));
            }
        for (int i = 0; i < 1000; ++i) {
            { unfinished_files::Registration one(shorter); }
            { unfinished_files::Registration other(longer); }
        }
    }
    done = true;
    remover.join();

    EXPECT_GT(removals, 0);
    std::vector<std::string> removed;
    for (const QByteArray& decoy : decoys)
        if (!exists(decoy))
            removed.push_back(decoy.mid(base.size()).replace(middle, "...").toStdString());
    EXPECT_EQ(removed, std::vector<std::string>()) << "after " << removals << " removals";
}

} // namespace
