// The fast project writer lays out every byte as the data stream does, and
// the photographs it encodes itself read back with the data stream's own
// reader, pixel for pixel, with every value after them intact.
#include "files/project_stream.h"

#include "shell/services/shell_functions.h"
#include "support/thread_faults.h"

#include <QBitmap>
#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Serializes `value` with the stream version set to Qt_4_5, either through project_stream::write
// or through QVariant's own operator<<, so the two byte arrays can be compared directly. The
// painter-path type is registered first so a QPainterPath inside a variant can be streamed either
// way.
QByteArray written(const QVariant& value, bool fast) {
    registerPainterPathType();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // readBack sets the same version; a mismatch here would make the compared layouts differ even
    // when both writers agree.
    stream.setVersion(QDataStream::Qt_4_5);
    if (fast)
        project_stream::write(stream, value);
    else
        stream << value;
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    return bytes;
}

// Reads exactly one QVariant. The atEnd check catches a writer that emits more bytes than the
// reader consumes, which equality of the decoded value alone would miss.
QVariant readBack(const QByteArray& bytes) {
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_5);
    QVariant value;
    stream >> value;
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    EXPECT_TRUE(stream.atEnd()) << "bytes left after the value";
    return value;
}

// A photograph's worth of colour and transparency.
QImage photo(int width, int height, int seed) {
    // ARGB32 with partial transparency: alpha is 128 wherever (x + y) % 5 == 0. For example, with
    // seed 0, pixel (0,0) is rgba(0,0,0,128) and pixel (1,0) is rgba(7,1,1,255).
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba((x * 7 + seed) & 255, (y * 3 + x) & 255, (x ^ y) & 255,
                           (x + y) % 5 == 0 ? 128 : 255);
    }
    return image;
}

QImage statuses() {
    // An 8-bit indexed image with a 256-entry colour table. It is filled with index 2, and one
    // pixel at (3,4) is set to 0x12, so any shifted or dropped index byte changes the image.
    QImage image(40, 30, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(2);
    image.setPixel(3, 4, 0x12);
    return image;
}

// Every kind of value a project map holds, nested as the model nests them.
QVariantMap smallContent() {
    // The cubic path and the fractional point 7.5 exercise non-integer coordinates in the path
    // encoding.
    QPainterPath path(QPointF(1, 2));
    path.cubicTo(3, 4, 5, 6, 7.5, 8);
    QImage small = photo(20, 10, 3);
    return {
        {QStringLiteral("resolution_"), 2},
        {QStringLiteral("segImg_"),
         QVariantMap{{QStringLiteral("valid_"), true},
                     {QStringLiteral("filename_"), QStringLiteral("cät.png")},
                     {QStringLiteral("imageImage_"), small}}},
        {QStringLiteral("blendImg_"), QVariant()},
        {QStringLiteral("statusArray_"), statuses()},
        {QStringLiteral("ratio"), QVariant::fromValue(0.35f)},
        {QStringLiteral("emptyMap"), QVariantMap()},
        {QStringLiteral("emptyList"), QVariantList()},
        {QStringLiteral("arrowTargetList"),
         QVariantList{
             QVariantMap{{QStringLiteral("type"), 3},
                         {QStringLiteral("qpoly_"), QVariant::fromValue(QPolygonF(QVector<QPointF>{
                                                        QPointF(1, 1), QPointF(4.5, 2)}))}},
             QVariantMap{{QStringLiteral("path_"), QVariant::fromValue(path)},
                         {QStringLiteral("Bitmap"), QBitmap()},
                         {QStringLiteral("rect_"), QRectF(1, 2, 3, 4)},
                         {QStringLiteral("color_"), QColor(Qt::green)}},
             QVariantList{1, QStringLiteral("two"), QVariantList{3}}}},
    };
}

// Each small case, including a null map, an invalid variant and a null image, must come out
// byte-for-byte the same from both writers.
TEST(ProjectStream, WritesTheDataStreamsBytesForEverySmallValue) {
    const QVariantMap content = smallContent();
    const struct {
        const char* what;
        QVariant value;
    } cases[] = {
        {"content", content},         {"list", content.value(QStringLiteral("arrowTargetList"))},
        {"empty map", QVariantMap()}, {"null map", QVariant(QVariant::Map)},
        {"invalid", QVariant()},      {"status image", statuses()},
        {"null image", QImage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.value, true), written(c.value, false));
    }
}

// Uses 700×500 photographs, large enough that the fast writer's own image encoding is expected to
// take over.
TEST(ProjectStream, PhotographsItEncodesItselfReadBackExactly) {
    // Two photographs, as a document's source and working image, with values
    // before and after them in the stream.
    const QImage source = photo(700, 500, 0);
    const QImage working = photo(700, 500, 90);
    QVariantMap content = smallContent();
    content.insert(QStringLiteral("segImg_"), QVariantMap{{QStringLiteral("valid_"), true},
                                                          {QStringLiteral("imageImage_"), source}});
    // "zzz" sorts after "imageImage_" in the map, so it is written after the photograph. Reading
    // it back intact shows the reader consumed exactly the photograph's bytes.
    content.insert(QStringLiteral("blendImg_"),
                   QVariantMap{{QStringLiteral("valid_"), true},
                               {QStringLiteral("imageImage_"), working},
                               {QStringLiteral("zzz"), QStringLiteral("after")}});
    const QByteArray fast = written(content, true);
    // Differing bytes show that the fast writer did not hand these photographs to Qt's writer.
    EXPECT_NE(fast, written(content, false)) << "the photographs were left to Qt's writer";

    const QVariantMap back = readBack(fast).toMap();
    EXPECT_EQ(back.keys(), content.keys());
    EXPECT_EQ(back.value("segImg_").toMap().value("imageImage_").value<QImage>(), source);
    const QVariantMap workingMap = back.value("blendImg_").toMap();
    EXPECT_EQ(workingMap.value("imageImage_").value<QImage>(), working);
    EXPECT_EQ(workingMap.value("zzz").toString(), QStringLiteral("after"));
    EXPECT_EQ(back.value("statusArray_").value<QImage>(), statuses());
    // Everything else as the data stream writes it.
    QVariantMap rest = back;
    QVariantMap expected = content;
    // Drops the two keys holding the photographs, then re-serializes both maps with Qt's writer,
    // so every other value is compared as the data stream writes it.
    for (const char* key : {"segImg_", "blendImg_"}) {
        rest.remove(QLatin1String(key));
        expected.remove(QLatin1String(key));
    }
    EXPECT_EQ(written(rest, false), written(expected, false));
}

// A system that starts one encoding thread, or none (its task limit
// reached): the photographs are encoded on the saving thread instead, to
// the same bytes.
TEST(ProjectStream, PhotographsTheSystemGivesNoThreadForAreEncodedAllTheSame) {
    // The photographs sit directly under top-level keys here, not nested in maps.
    QVariantMap content = smallContent();
    content.insert(QStringLiteral("segImg_"), photo(700, 500, 0));
    content.insert(QStringLiteral("blendImg_"), photo(700, 500, 90));
    const QByteArray withThreads = written(content, true);
    // There are two photographs, so each wants one thread. Allowing 0 threads refuses both and
    // allowing 1 refuses one, which gives 2 - started refusals. In both cases the bytes must match
    // the run where every thread was given.
    for (int started : {0, 1}) {
        SCOPED_TRACE(testing::Message() << started << " threads started");
        thread_faults::ScopedRefusal refusal(started);
        EXPECT_EQ(written(content, true), withThreads);
        EXPECT_EQ(thread_faults::refusals(), 2 - started);
    }
}

} // namespace
