// The PNG check reads the chunks' heads of a file through a window: a PNG
// whose pixel data are cut into thousands of tiny chunks is checked with a
// few reads, not one per chunk, and a file cut short or failing among them
// is refused with the reason a read of that head alone gives.
#include "files/descriptor_reader.h"
#include "files/png_check.h"
#include "image_fixtures.h"
#include "input_builders.h"
#include "support/file_faults.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using file_faults::Fault;

constexpr int kDataBytes = 4; // in each IDAT chunk
// Where the first IDAT chunk starts: after the signature and the header.
constexpr int kFirstData = 8 + 25;

// A 200 x 200 grey picture of noise (which deflate cannot shrink) whose
// pixel data are cut into chunks of kDataBytes; `chunks` their count. A
// text of `padding` bytes (at least 8), when asked for, goes before them.
QByteArray tinyChunkPng(int* chunks, int padding = 0) {
    QByteArray raw;
    quint32 noise = 2024;
    for (int y = 0; y < 200; ++y) {
        raw.append(char(0));
        for (int x = 0; x < 200; ++x) {
            noise = noise * 1664525u + 1013904223u;
            raw.append(char(noise >> 24));
        }
    }
    // qCompress writes the length first, then a zlib stream.
    const QByteArray data = qCompress(raw).mid(4);
    QByteArray pieces;
    *chunks = 0;
    for (int at = 0; at < data.size(); at += kDataBytes, ++*chunks)
        pieces += builders::pngChunk("IDAT", data.mid(at, kDataBytes));
    const QByteArray text =
        padding > 0
            ? builders::pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(padding - 8, 'a'))
            : QByteArray();
    return builders::pngFile(builders::pngHeader(200, 200, 8, 0) + text + pieces);
}

// Where each chunk's head lies in `png`.
std::vector<int> headsOf(const QByteArray& png) {
    std::vector<int> heads;
    for (int at = 8; at + 8 <= png.size();) {
        heads.push_back(at);
        const auto* length = reinterpret_cast<const uchar*>(png.constData() + at);
        at += 12 + int(quint32(length[0]) << 24 | quint32(length[1]) << 16 |
                       quint32(length[2]) << 8 | quint32(length[3]));
    }
    return heads;
}

// What the check answers for a file that fails with `fault` at `at`, where
// `failedHead` is the first head it cannot read whole.
QString reasonFor(Fault fault, int at, int failedHead) {
    if (fault == Fault::ReadError) return QStringLiteral("Input/output error");
    return QStringLiteral("it ended after %1 of %2 bytes: it was cut short while it was read")
        .arg(std::max(at, failedHead))
        .arg(failedHead + 8);
}

// The check of the file at `path` through its descriptor; `reads` counts
// the reads it made.
QString inspectFile(const QString& path, int* reads) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(descriptor, 0);
    const auto reader = descriptor_reader::readerOf(descriptor);
    *reads = 0;
    const QString problem = png_check::inspect(
        [&](quint64 at, void* to, std::size_t count, QString* error) {
            ++*reads;
            return reader(at, to, count, error);
        },
        quint64(QFile(path).size()));
    ::close(descriptor);
    return problem;
}

TEST(PngChunkHeads, ThousandsOfTinyChunksAreCheckedWithAFewReads) {
    int chunks = 0;
    const QByteArray png = tinyChunkPng(&chunks);
    ASSERT_GT(chunks, 10000);
    fixtures::Folder folder;
    const QString path = folder.path(QStringLiteral("tiny.png"));
    fixtures::writeFile(path, png);
    int reads = 0;
    EXPECT_EQ(inspectFile(path, &reads), QString());
    EXPECT_LT(reads, chunks / 100);
}

// A file cut short or failing at a head, inside one or inside a chunk's
// data: refused when the check reaches the first head it cannot read whole,
// with what a read of those eight bytes answers.
TEST(PngChunkHeads, AFileFailingAmongThemIsRefusedWithTheReadsReason) {
    int chunks = 0;
    const QByteArray png = tinyChunkPng(&chunks);
    // A head in the middle, far from the start of any window.
    const int head = kFirstData + (chunks / 2 + 7) * (12 + kDataBytes);
    struct Place {
        const char* name;
        int at;         // where the file fails
        int failedHead; // the head that cannot be read whole
    };
    const Place places[] = {
        {"at a head", head, head},
        {"inside a head", head + 3, head},
        {"inside a chunk's data", head + 8 + 2, head + 12 + kDataBytes},
    };
    fixtures::Folder folder;
    const QString path = folder.path(QStringLiteral("tiny.png"));
    for (const Place& place : places) {
        for (const Fault fault : {Fault::CutShort, Fault::ReadError}) {
            SCOPED_TRACE(std::string(place.name) +
                         (fault == Fault::CutShort ? ", cut short" : ", failing"));
            fixtures::writeFile(path, png);
            const QString reason = reasonFor(fault, place.at, place.failedHead);
            const file_faults::ScopedFault armed(QFile::encodeName(path).constData(), fault,
                                                 place.at);
            ASSERT_TRUE(armed.armed());
            int reads = 0;
            EXPECT_EQ(inspectFile(path, &reads), reason);
            EXPECT_TRUE(file_faults::struck());
        }
    }
}

// The check reads a window of 64 KiB at the start, and again from the first
// head that lies beyond it. The data are laid out so that a head meets the
// first window's end at each of its bytes in turn: wholly inside, cut after
// 1 to 7 bytes, or starting just past it. A file that fails at any byte
// around there, and around where the next window starts and where that one
// ends, is refused at the first head it cannot read whole, with what a read
// of that head alone answers; every head before it is read whole, from the
// window or alone.
TEST(PngChunkHeads, AFileFailingAtAnyByteAroundAWindowsEdgeIsRefusedAtTheFirstHeadItCannotRead) {
    constexpr int kWindow = 64 * 1024;
    constexpr int kAround = 12; // bytes on either side: the heads beside one too
    constexpr int kChunkBytes = 12 + kDataBytes;
    static_assert(kWindow % kChunkBytes == 0, "the windows end alike against the chunks");
    fixtures::Folder folder;
    const QString path = folder.path(QStringLiteral("tiny.png"));
    // How many bytes of a head lie before the first window's end.
    for (int inside = 0; inside <= 8; ++inside) {
        // The text chunk shifts the data's heads so that one starts there.
        int padding = 8;
        while ((kFirstData + 12 + padding + inside) % kChunkBytes != kWindow % kChunkBytes)
            ++padding;
        int chunks = 0;
        const QByteArray png = tinyChunkPng(&chunks, padding);
        const std::vector<int> heads = headsOf(png);
        ASSERT_EQ(int(heads.size()), chunks + 3); // the header, the text, the data's, the end
        const auto firstHeadPast = [&](int end) {
            return *std::find_if(heads.begin(), heads.end(),
                                 [&](int head) { return head + 8 > end; });
        };
        // The first head not wholly inside the first window: the second
        // window starts there.
        const int second = firstHeadPast(kWindow);
        ASSERT_EQ(kWindow - second, inside == 8 ? 8 - kChunkBytes : inside);
        ASSERT_LT(second + kWindow + kAround, png.size());
        // The second window starts at a head and, 64 KiB being a whole
        // number of chunks, ends alike against them in every layout: its
        // edges are tried in one.
        std::vector<int> edges{kWindow};
        if (inside == 3) edges.insert(edges.end(), {second, second + kWindow});
        for (const int edge : edges) {
            for (int at = edge - kAround; at <= edge + kAround; ++at) {
                for (const Fault fault : {Fault::CutShort, Fault::ReadError}) {
                    SCOPED_TRACE(QStringLiteral("%1 bytes of a head inside the first window; "
                                                "failing at %2 (%3 from the edge at %4), %5")
                                     .arg(inside)
                                     .arg(at)
                                     .arg(at - edge)
                                     .arg(edge)
                                     .arg(fault == Fault::CutShort ? "cut short" : "failing")
                                     .toStdString());
                    fixtures::writeFile(path, png);
                    const file_faults::ScopedFault armed(QFile::encodeName(path).constData(), fault,
                                                         at);
                    ASSERT_TRUE(armed.armed());
                    int reads = 0;
                    const int failed = firstHeadPast(at);
                    EXPECT_EQ(inspectFile(path, &reads), reasonFor(fault, at, failed));
                    // Each head read once at most, with the signature and the
                    // header's body, beside the windows tried: a window that
                    // failed is not tried again for every head under it.
                    const auto readHeads =
                        std::find(heads.begin(), heads.end(), failed) - heads.begin() + 1;
                    EXPECT_LE(reads, readHeads + 2 + (at / kWindow + 2));
                }
            }
        }
    }
}

} // namespace
