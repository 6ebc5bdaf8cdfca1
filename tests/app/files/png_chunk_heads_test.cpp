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

namespace {

using file_faults::Fault;

constexpr int kDataBytes = 4; // in each IDAT chunk
// Where the first IDAT chunk starts: after the signature and the header.
constexpr int kFirstData = 8 + 25;

// A 200 x 200 grey picture of noise (which deflate cannot shrink) whose
// pixel data are cut into chunks of kDataBytes; `chunks` their count.
QByteArray tinyChunkPng(int* chunks) {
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
    return builders::pngFile(builders::pngHeader(200, 200, 8, 0) + pieces);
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
            const QString reason =
                fault == Fault::ReadError
                    ? QStringLiteral("Input/output error")
                    : QStringLiteral("it ended after %1 of %2 bytes: it was cut short while it "
                                     "was read")
                          .arg(std::max(place.at, place.failedHead))
                          .arg(place.failedHead + 8);
            const file_faults::ScopedFault armed(QFile::encodeName(path).constData(), fault,
                                                 place.at);
            ASSERT_TRUE(armed.armed());
            int reads = 0;
            EXPECT_EQ(inspectFile(path, &reads), reason);
            EXPECT_TRUE(file_faults::struck());
        }
    }
}

} // namespace
