// The PNG check counts every byte that compressed text unpacks to, wherever
// the pieces it reads the stream in happen to end. A stream whose first
// piece runs out just as inflate fills its output window asks for more input
// before it can go on; taken for the stream's end, it once let a text of
// many megabytes behind that point through to the decoders uncounted.
#include "files/checked_image.h"
#include "files/descriptor_reader.h"
#include "files/png_check.h"
#include "files/png_io.h"
#include "image_fixtures.h"
#include "input_builders.h"

#include <QFile>

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The check reads a compressed stream in pieces of this many bytes, and
// inflates it into a window of as many.
constexpr int kPiece = 64 * 1024;
// What all text and profiles of one PNG may unpack to.
constexpr int kLimit = 16 << 20;

const QString kTooMuch = QStringLiteral("the PNG's text or profile unpacks beyond the limit");

// `count` zero bytes deflated without a zlib header, ending with `flush`.
QByteArray rawDeflate(int count, int flush) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray in(count, 0);
    QByteArray out(int(deflateBound(&stream, uLong(count))) + 64, 0);
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = uInt(count);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
    EXPECT_EQ(stream.avail_in, 0u);
    out.truncate(out.size() - int(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// A stored block of `count` zero bytes (not the last): its type, padded to a
// byte, then the length and its complement.
QByteArray storedBlock(int count) {
    QByteArray block(1, 0);
    block.append(char(count)).append(char(count >> 8));
    block.append(char(~count)).append(char(~count >> 8));
    return block + QByteArray(count, 0);
}

// What the first `pieces` pieces of the stream unpack to, counted at the end
// of each, inflated a piece at a time into room enough for all of it.
std::vector<int> unpackedByPiece(QByteArray stream, int pieces) {
    z_stream inflater{};
    EXPECT_EQ(inflateInit(&inflater), Z_OK);
    QByteArray out(pieces * 2 * kPiece, 0);
    inflater.next_out = reinterpret_cast<Bytef*>(out.data());
    inflater.avail_out = uInt(out.size());
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    std::vector<int> totals;
    for (int piece = 0; piece < pieces; ++piece) {
        inflater.avail_in = uInt(kPiece);
        inflate(&inflater, Z_NO_FLUSH);
        totals.push_back(int(inflater.total_out));
    }
    inflateEnd(&inflater);
    return totals;
}

// A zlib stream of zeros whose pieces of kPiece bytes unpack to `outs`, each
// piece ending where a block does (inflate holds nothing back there), then
// `more` bytes unpacking after them. Each piece is a deflated run of zeros
// closed by a flush, then stored blocks of zeros: the run sets what the
// piece unpacks to against its size, the stored blocks fill both to the
// boundary byte for byte. The first piece starts with the zlib header.
QByteArray piecesUnpackingTo(const std::vector<int>& outs, int more) {
    QByteArray stream("\x78\x01", 2);
    quint64 total = 0;
    for (const int out : outs) {
        const int end = stream.size() - stream.size() % kPiece + kPiece;
        for (int run = std::max(0, out - kPiece); run <= out; ++run) {
            const QByteArray deflated = run > 0 ? rawDeflate(run, Z_SYNC_FLUSH) : QByteArray();
            const int stored = out - run;
            // Each stored block costs five bytes beyond the at most 65535 it holds.
            const int overhead = end - stream.size() - deflated.size() - stored;
            if (overhead < 5 * ((stored + 0xfffe) / 0xffff) || overhead % 5 != 0) continue;
            stream += deflated;
            int left = stored;
            for (int block = 0; block < overhead / 5; ++block) {
                const int count = std::min(left, 0xffff);
                stream += storedBlock(count);
                left -= count;
            }
            break;
        }
        total += quint64(out);
    }
    stream += rawDeflate(more, Z_FINISH);
    // Adler-32 of zeros: the sum stays 1, the sum of sums counts the bytes.
    const quint32 adler = quint32((total + quint64(more)) % 65521) << 16 | 1u;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(char(adler >> shift));
    return stream;
}

// A 2 x 2 16-bit RGB picture with the text `stream` unpacks to.
QByteArray pngWithText(const QByteArray& stream) {
    const QByteArray row = QByteArray(1, 0) + QByteArray(12, char(0x40));
    return builders::pngFile(builders::pngHeader(2, 2, 16, 2) +
                             builders::pngChunk("zTXt", QByteArray("Comment\0\0", 9) + stream) +
                             builders::pngData(row + row));
}

// What the check answers for `png` in memory and read through a descriptor
// of a file holding it: empty when it is taken.
struct Answers {
    QString inMemory;
    QString throughDescriptor;
};

Answers inspected(const QByteArray& png) {
    Answers answers;
    answers.inMemory = png_check::inspect(reinterpret_cast<const uchar*>(png.constData()),
                                          std::size_t(png.size()));
    fixtures::Folder folder;
    const QString path = folder.path(QStringLiteral("text.png"));
    fixtures::writeFile(path, png);
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(descriptor, 0);
    answers.throughDescriptor =
        png_check::inspect(descriptor_reader::readerOf(descriptor), quint64(png.size()));
    ::close(descriptor);
    return answers;
}

// What each piece of a stream unpacks to, added up.
std::vector<int> runningTotals(const std::vector<int>& outs) {
    std::vector<int> totals;
    int total = 0;
    for (const int out : outs)
        totals.push_back(total += out);
    return totals;
}

// Where the stream's pieces end against the output window: just as it
// fills, a byte before or after, in a later piece after filling it twice,
// and in every piece. Behind that, text up to the limit is taken and one
// byte more refused.
TEST(PngUnpackLimit, EveryByteCountsWhereverThePiecesEnd) {
    struct Case {
        const char* name;
        std::vector<int> outs; // what each piece of the stream unpacks to
    };
    const Case cases[] = {
        {"the piece ends as the window fills", {kPiece}},
        {"the piece ends a byte before the window fills", {kPiece - 1}},
        {"the piece ends a byte after the window fills", {kPiece + 1}},
        {"a later piece ends as the window fills twice", {1000, 2 * kPiece}},
        {"every piece ends as the window fills", {kPiece, kPiece, kPiece}},
    };
    for (const Case& c : cases) {
        for (const bool beyond : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (beyond ? ", a byte beyond the limit" : ""));
            const std::vector<int> totals = runningTotals(c.outs);
            const QByteArray stream =
                piecesUnpackingTo(c.outs, kLimit - totals.back() + (beyond ? 1 : 0));
            ASSERT_EQ(unpackedByPiece(stream, int(c.outs.size())), totals);
            const Answers answers = inspected(pngWithText(stream));
            const QString expected = beyond ? kTooMuch : QString();
            EXPECT_EQ(answers.inMemory, expected);
            EXPECT_EQ(answers.throughDescriptor, expected);
        }
    }
}

// The same bomb behind a piece that ends as the window fills, as a file
// opened by either reader and as dropped data: refused with the reason.
TEST(PngUnpackLimit, ABombBehindAFilledWindowIsRefusedHoweverThePngArrives) {
    const QByteArray png = pngWithText(piecesUnpackingTo({kPiece}, kLimit));
    fixtures::Folder folder;
    const QString path = folder.path(QStringLiteral("bomb.png"));
    fixtures::writeFile(path, png);

    QImage image;
    QString error;
    EXPECT_FALSE(checked_image::readFile(path, &image, &error));
    EXPECT_EQ(error, kTooMuch);
    PixelStore16 pixels;
    const ImageReadResult wide = png_io::readRgb16(path, pixels);
    EXPECT_EQ(wide.status, ImageReadResult::Failed);
    EXPECT_EQ(wide.error, kTooMuch);
    EXPECT_TRUE(pixels.isEmpty());
    error.clear();
    EXPECT_FALSE(checked_image::readData(png, "png", &image, &error));
    EXPECT_EQ(error, kTooMuch);
    EXPECT_TRUE(image.isNull());
}

} // namespace
