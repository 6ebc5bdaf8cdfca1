// Images received by drop and download: what a drop is turned into, which
// candidate wins, the progress dialog and cancel, and the downloads of one
// link, all against a loopback HTTP server.
#include "files/receiving/accept_image_drop.h"
#include "files/receiving/image_receiver.h"
#include "files/receiving/network_image_getter.h"
#include "support/loopback_http_server.h"
#include "support/test_environment.h"

#include <QBuffer>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using test_support::LoopbackHttpServer;
using test_support::prompts;
using test_support::waitFor;

namespace {

// Encodes a solid image of exactly width x height as PNG in memory, so a test knows the decoded
// size of bytes it serves or drops.
QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small JPEG whose frame header claims `width` x `height`.
QByteArray jpegClaiming(int width, int height) {
    // A real 16 x 16 picture is saved first so the rest of the file stays a valid JPEG, and only
    // the size fields of its frame header are rewritten afterwards.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // FF C0 is the baseline start-of-frame marker. A two-byte length and a one-byte precision
    // follow it, so height sits at offsets 5-6 and width at 7-8, high byte first. For 30000
    // (0x7530) that is 0x75 then 0x30.
    const int frame = bytes.indexOf("\xFF\xC0");
    // Without that marker there is nothing to rewrite, and the empty array lets the caller notice,
    // which the test asserts.
    if (frame < 0) return QByteArray();
    bytes[frame + 5] = char(height >> 8);
    bytes[frame + 6] = char(height);
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width);
    return bytes;
}

// A picture dropped under Qt's own name for an image, as the platform's drop
// data offer it: bytes when asked for bytes, and asked for an image, the
// decoded picture (Qt's platform data decode there whatever the source
// gives, at any size; this one hands `decoded` over and notes that it was
// asked).
class PlatformImageDrop : public QMimeData {
public:
    // decoded_ defaults to a null image, and then a request for a decoded picture gets an invalid
    // QVariant, as when the platform cannot decode.
    explicit PlatformImageDrop(const QByteArray& bytes, const QImage& decoded = QImage())
        : bytes_(bytes), decoded_(decoded) {}
    // Only Qt's image name is announced, so a receiver finds no urls, text or image/png here and
    // has to go through that one format.
    QStringList formats() const override { return {kQtImage}; }
    bool hasFormat(const QString& format) const override { return format == kQtImage; }
    bool askedForDecodedImage() const { return askedForDecodedImage_; }

protected:
    // QMimeData's accessors reach this with the type they want. Image or Pixmap gets the decoded
    // picture and any other type gets the raw bytes. The request is noted even when no picture is
    // handed over.
    QVariant retrieveData(const QString& format, QVariant::Type type) const override {
        if (format != kQtImage) return QVariant();
        if (type == QVariant::Image || type == QVariant::Pixmap) {
            askedForDecodedImage_ = true;
            return decoded_.isNull() ? QVariant() : QVariant(decoded_);
        }
        return bytes_;
    }

private:
    static inline const QString kQtImage = QStringLiteral("application/x-qt-image");
    QByteArray bytes_;
    QImage decoded_;
    // mutable because retrieveData is const.
    mutable bool askedForDecodedImage_ = false;
};

// Only the getter's own lines, so lines that other classes log meanwhile do not change the counts
// taken before and after a case.
QStringList getterLogLines() {
    return test_support::logLines().filter(QStringLiteral("NetworkImageGetter"));
}

// index is the position, in the order asked, of the prompt that must be the drop warning. The
// ASSERT only returns from this helper, so the calling test goes on.
void expectDropWarning(int index = 0) {
    ASSERT_GT(prompts().asked().size(), index);
    const auto& prompt = prompts().asked()[index];
    EXPECT_EQ(prompt.kind, PromptService::Kind::Warning);
    EXPECT_EQ(prompt.title, QStringLiteral("Image dropped"));
    EXPECT_EQ(prompt.text, QStringLiteral("Image could not be opened"));
}

// The first QPushButton under the dialog is taken as its cancel button, and clicking it goes the
// same way a user's cancel does.
void clickCancel(QProgressDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    auto* button = dialog->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
}

// A receiver that deletes itself at the end, as the drop handler makes it,
// with the images it emitted.
struct Receiving {
    // The receiver lives on the heap and deletes itself through deleteLater on finished.
    // waitUntilGone then sees the QPointer turn null once events have run.
    explicit Receiving(const QMimeData& data) : receiver(new ImageReceiver(&data)) {
        QObject::connect(receiver, &ImageReceiver::bestImage,
                         [this](const NamedImage& image) { emitted.append(image); });
        QObject::connect(receiver, &ImageReceiver::finished, receiver, &QObject::deleteLater);
    }
    // A receiver that never finished is still held and is deleted here. One already deleted leaves
    // data() null, and deleting null does nothing.
    ~Receiving() { delete receiver.data(); }
    // A receiver that never finishes makes this answer false rather than hang the test.
    bool waitUntilGone() {
        return waitFor([this] { return receiver.isNull(); });
    }

    // QPointer, because the receiver may delete itself long before this struct is destroyed.
    QPointer<ImageReceiver> receiver;
    QList<NamedImage> emitted;
};

class ImageReceiverTest : public ::testing::Test {
protected:
    // Writes a solid red PNG into the test's folder and answers its path. The name is used as
    // given, spaces and percent signs included.
    QString writePng(const QString& name, int width, int height) {
        const QString path = folder_.filePath(name);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return path;
    }

    QTemporaryDir folder_;
    // Each test gets a fresh server, and tests check its request list to see exactly what was
    // fetched.
    LoopbackHttpServer server_;
};

// ---------------------------------------------------------------------------
// The drop handler
// ---------------------------------------------------------------------------

TEST_F(ImageReceiverTest, DropIsAcceptedWhenItCarriesUrlsAnImageOrText) {
    const QString file = writePng(QStringLiteral("dropped photo.png"), 4, 3);
    QList<NamedImage> received;
    // The handler is global and captures this test's local list, so it is reset to nullptr at the
    // end before the list goes away.
    setReceivedImageHandler([&](const NamedImage& image) { received.append(image); });

    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        bool accepted;
        int images;
    };
    // Each case fills an empty QMimeData, then checks acceptance and how many images reach the
    // handler. Plain text is accepted yet gives no image, and an unknown type is refused.
    const Case cases[] = {
        {"nothing", [](QMimeData& data) { data.setData("application/x-other", "x"); }, false, 0},
        {"text alone", [](QMimeData& data) { data.setText(QStringLiteral("just words")); }, true,
         0},
        {"a local file", [&](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(file)}); }, true,
         1},
        // Another program's picture comes encoded (a decoded one only from
        // a drag within the program, which is not taken from anywhere else).
        {"image data", [](QMimeData& data) { data.setData("image/png", pngBytes(2, 2)); }, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        QMimeData data;
        c.fill(data);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A new event starts accepted, so without ignore() first a drop that acceptImageDrop
        // leaves alone would still read as accepted.
        event.ignore();
        acceptImageDrop(&event);
        EXPECT_EQ(event.isAccepted(), c.accepted);
        // Runs the pending deleteLater calls so this case's receiver is gone before the count and
        // the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(received.size(), c.images);
    }
    setReceivedImageHandler(nullptr);
    // No case, the refused one and the text one included, may show a prompt.
    EXPECT_TRUE(prompts().asked().isEmpty());
}

// ---------------------------------------------------------------------------
// Candidates
// ---------------------------------------------------------------------------

TEST_F(ImageReceiverTest, LocalFileIsEmittedAtOnceWithoutDialog) {
    // The name holds %20 literally, and the emitted name must keep it rather than turn it into a
    // space.
    const QString file = writePng(QStringLiteral("my%20cat.png"), 7, 5);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    Receiving receiving(data);
    receiving.receiver->start();

    ASSERT_EQ(receiving.emitted.size(), 1);
    EXPECT_EQ(receiving.emitted[0].size(), QSize(7, 5));
    EXPECT_EQ(receiving.emitted[0].name(), QStringLiteral("my%20cat.png"));
    // A local file needs no download, so no dialog is made, the image is emitted inside start()
    // and the server sees nothing.
    EXPECT_EQ(receiving.receiver->progressDialog(), nullptr);
    EXPECT_TRUE(receiving.waitUntilGone());
    EXPECT_TRUE(server_.requests().isEmpty());
}

// A camera JPEG stored sideways with the Exif orientation 6 (turn a quarter
// clockwise) is received upright, as File Open shows it.
TEST_F(ImageReceiverTest, DroppedJpegIsTurnedUprightByItsOrientation) {
    // 48 x 32 as stored with a red 16 x 16 top left. After a quarter turn clockwise the size is 32
    // x 48, and that square covers x 16-31, y 0-15, so (24, 8) is red and (8, 8) blue.
    QImage stored(48, 32, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0)); // top left as stored
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the red and blue blocks sharp enough for the colour thresholds below.
    ASSERT_TRUE(stored.save(&buffer, "JPEG", 100));
    // An Exif section in Intel order with one entry: Orientation (0x0112), a
    // short, 6.
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\0\0"
                          "II*\0\x08\0\0\0"
                          "\x01\0"
                          "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                          "\0\0\0\0",
                          36);
    const QString path = folder_.filePath(QStringLiteral("camera.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The Exif section goes right after the two-byte start-of-image marker, where an APP1 segment
    // is expected.
    file.write(jpeg.left(2) + exif + jpeg.mid(2));
    file.close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    Receiving receiving(data);
    receiving.receiver->start();

    ASSERT_EQ(receiving.emitted.size(), 1);
    const NamedImage& upright = receiving.emitted[0];
    EXPECT_EQ(upright.size(), QSize(32, 48));
    EXPECT_GT(qRed(upright.pixel(24, 8)), 200) << "the stored top left is now top right";
    EXPECT_LT(qRed(upright.pixel(8, 8)), 60);
}

// Image bytes from another program are checked before they are decoded,
// as files are: a JPEG of 900 bytes may announce 30000 x 30000 pixels.
TEST_F(ImageReceiverTest, DroppedImageBytesAreCheckedBeforeDecoding) {
    // taken empty means the drop must be refused with a warning, and logged must appear among the
    // lines logged during that case.
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize taken; // empty: nothing taken
        const char* logged;
    };
    const Case cases[] = {
        {"a JPEG claiming 30000 x 30000", jpegClaiming(30000, 30000), QSize(),
         "a JPEG of 30000 x 30000 pixels is empty or beyond the limit"},
        {"a PNG of 6 x 4", pngBytes(6, 4), QSize(6, 4), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards against jpegClaiming finding no frame header, which would leave nothing to check.
        ASSERT_FALSE(c.bytes.isEmpty());
        prompts().reset();
        // An answer is queued for each case, since the refused one shows a warning.
        prompts().answer(PromptService::Ok);
        // Counted first so that only this case's lines are searched.
        const int linesBefore = test_support::logLines().size();
        PlatformImageDrop data(c.bytes);
        Receiving receiving(data);
        receiving.receiver->start();

        // Neither case may make Qt decode: the size must come from the bytes themselves.
        EXPECT_FALSE(data.askedForDecodedImage());
        if (c.taken.isEmpty()) {
            EXPECT_TRUE(receiving.emitted.isEmpty());
            expectDropWarning();
            EXPECT_TRUE(test_support::logLines().mid(linesBefore).join('\n').contains(c.logged));
        } else {
            ASSERT_EQ(receiving.emitted.size(), 1);
            EXPECT_EQ(receiving.emitted[0].size(), c.taken);
            EXPECT_TRUE(prompts().asked().isEmpty());
        }
        EXPECT_TRUE(receiving.waitUntilGone());
    }
}

// Another program's drop that gives no bytes under Qt's name for an image
// would, asked for a decoded image, have Qt decode whatever it gives on that
// second request, unchecked: only a drag within the program is asked.
TEST_F(ImageReceiverTest, OnlyADragWithinTheProgramIsAskedForADecodedImage) {
    QImage decoded(5, 4, QImage::Format_ARGB32);
    decoded.fill(Qt::blue);
    QList<NamedImage> received;
    setReceivedImageHandler([&](const NamedImage& image) { received.append(image); });

    // Dropped from another program: Qt names no source for the drop.
    prompts().answer(PromptService::Ok);
    // No bytes, but a decoded picture ready. A receiver that asked for it would get an image, so
    // the warning and the empty list show that it did not ask.
    PlatformImageDrop elsewhere(QByteArray(), decoded);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &elsewhere, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(drop.source(), nullptr);
    acceptImageDrop(&drop);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(elsewhere.askedForDecodedImage());
    EXPECT_TRUE(received.isEmpty());
    expectDropWarning();
    setReceivedImageHandler(nullptr);

    // Dragged within the program: its picture is handed over as it is.
    prompts().reset();
    PlatformImageDrop within(QByteArray(), decoded);
    // DropSource::ThisProgram tells the receiver the drag came from within, which lets it ask for
    // the decoded picture. It lives on the stack without the self-delete connection.
    ImageReceiver receiver(&within, ImageReceiver::DropSource::ThisProgram);
    QSignalSpy best(&receiver, &ImageReceiver::bestImage);
    receiver.start();
    EXPECT_TRUE(within.askedForDecodedImage());
    ASSERT_EQ(best.size(), 1);
    EXPECT_EQ(best[0][0].value<NamedImage>().size(), QSize(5, 4));
    EXPECT_TRUE(prompts().asked().isEmpty());
}

TEST_F(ImageReceiverTest, LargestCandidateWinsAndTiesKeepTheEarlier) {
    struct Case {
        QSize first, second;
        int winner;
    };
    // Area decides. 100x100 (10000) loses to 50x300 (15000) in either order. 60x50 and 50x60 tie
    // at 3000, so the earlier stays. An empty first loses to 1x1.
    const Case cases[] = {
        {{100, 100}, {50, 300}, 1},
        {{50, 300}, {100, 100}, 0},
        {{60, 50}, {50, 60}, 0},
        {{0, 0}, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.width() << "x" << c.first.height() << " then "
                                        << c.second.width() << "x" << c.second.height());
        QMimeData empty;
        ImageReceiver receiver(&empty);
        // Images go straight into the slot with no download, and the URL tells which one best()
        // kept.
        const NamedImage first(QImage(c.first, QImage::Format_RGB32), QUrl("http://a.test/1.png"));
        const NamedImage second(QImage(c.second, QImage::Format_RGB32),
                                QUrl("http://a.test/2.png"));
        receiver.imageReceivedSlot(first);
        receiver.imageReceivedSlot(second);
        EXPECT_EQ(receiver.best().url(), (c.winner == 0 ? first : second).url());
    }
}

TEST_F(ImageReceiverTest, DownloadLargerThanTheLocalFileWins) {
    const QString file = writePng(QStringLiteral("square.png"), 100, 100);
    server_.serve(QStringLiteral("/tall.png"), "image/png", pngBytes(50, 300));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file), server_.url(QStringLiteral("/tall.png"))});
    Receiving receiving(data);
    receiving.receiver->start();

    // The local file is read at once, but the download might be larger. So the dialog opens with
    // maximum 1 for the one link, and nothing is emitted until the download ends.
    QProgressDialog* dialog = receiving.receiver->progressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Searching for larger image"));
    EXPECT_EQ(dialog->maximum(), 1);
    EXPECT_TRUE(receiving.emitted.isEmpty());

    ASSERT_TRUE(receiving.waitUntilGone());
    ASSERT_EQ(receiving.emitted.size(), 1);
    EXPECT_EQ(receiving.emitted[0].size(), QSize(50, 300));
    EXPECT_EQ(receiving.emitted[0].name(), QStringLiteral("tall.png"));
    // The download sends HEAD before GET, and both must appear in that order.
    EXPECT_EQ(server_.requests(),
              QStringList({QStringLiteral("HEAD /tall.png"), QStringLiteral("GET /tall.png")}));
}

// The search page is served but must never be requested: the imgurl value in the query is the only
// candidate. The .jpg path carries a PNG body with a PNG content type and is decoded all the same.
TEST_F(ImageReceiverTest, LinkWithImageAddressInItsQueryFetchesOnlyThatImage) {
    server_.serve(QStringLiteral("/search"), "text/html", "<html></html>");
    server_.serve(QStringLiteral("/full.jpg"), "image/png", pngBytes(20, 10));
    const QString image = server_.url(QStringLiteral("/full.jpg")).toString();
    QUrl link = server_.url(QStringLiteral("/search"));
    link.setQuery(QStringLiteral("q=cat&imgurl=") + image + QStringLiteral("&n=2"));
    QMimeData data;
    data.setUrls({link});
    Receiving receiving(data);
    receiving.receiver->start();

    ASSERT_NE(receiving.receiver->progressDialog(), nullptr);
    EXPECT_EQ(receiving.receiver->progressDialog()->labelText(),
              QStringLiteral("Loading images from the Internet"));
    ASSERT_TRUE(receiving.waitUntilGone());
    ASSERT_EQ(receiving.emitted.size(), 1);
    EXPECT_EQ(receiving.emitted[0].size(), QSize(20, 10));
    EXPECT_EQ(server_.requests(),
              QStringList({QStringLiteral("HEAD /full.jpg"), QStringLiteral("GET /full.jpg")}));
}

TEST_F(ImageReceiverTest, LinkThatCannotBeFetchedWarns) {
    // https is not downloaded, and an address without a host or file is no candidate.
    for (const QString& address :
         {QStringLiteral("https://127.0.0.1:%1/picture.png").arg(server_.port()),
          QStringLiteral("mailto:someone@example.invalid")}) {
        SCOPED_TRACE(address.toStdString());
        prompts().reset();
        prompts().answer(PromptService::Ok);
        QMimeData data;
        data.setUrls({QUrl(address)});
        Receiving receiving(data);
        receiving.receiver->start();
        EXPECT_EQ(receiving.receiver->getterCount(), 0);
        EXPECT_TRUE(receiving.emitted.isEmpty());
        expectDropWarning();
        EXPECT_TRUE(receiving.waitUntilGone());
    }
    EXPECT_TRUE(server_.requests().isEmpty());
}

// ---------------------------------------------------------------------------
// Cancel
// ---------------------------------------------------------------------------

TEST_F(ImageReceiverTest, CancelHandsOnTheBestSoFarAndWaitsForTheDownloads) {
    const QString file = writePng(QStringLiteral("small.png"), 10, 10);
    server_.serve(QStringLiteral("/big.png"), "image/png", pngBytes(40, 40));
    // big.png is held back, so its download is still open when cancel is clicked. Waiting for one
    // request shows it has reached the server.
    server_.hold(QStringLiteral("/big.png"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file), server_.url(QStringLiteral("/big.png"))});
    Receiving receiving(data);
    receiving.receiver->start();
    ASSERT_TRUE(waitFor([&] { return server_.requests().size() == 1; }))
        << server_.requests().join(' ').toStdString();

    // Cancel emits the best so far, the 10 x 10 local file, at once. The receiver stays alive
    // until its download ends.
    clickCancel(receiving.receiver->progressDialog());
    ASSERT_EQ(receiving.emitted.size(), 1);
    EXPECT_EQ(receiving.emitted[0].name(), QStringLiteral("small.png"));
    EXPECT_FALSE(receiving.receiver.isNull());

    // The larger image still arrives, but the choice has been made.
    server_.release(QStringLiteral("/big.png"));
    ASSERT_TRUE(receiving.waitUntilGone());
    // Still one image: the larger arrival after cancel does not replace the choice.
    EXPECT_EQ(receiving.emitted.size(), 1);
    EXPECT_EQ(server_.requests().size(), 2);
    EXPECT_TRUE(prompts().asked().isEmpty());
}

// With no candidate yet, cancel shows the drop warning, so an answer is queued first. The held
// image is still emitted when it arrives later, and no second prompt appears.
TEST_F(ImageReceiverTest, CancelWithoutImageWarnsAndALateImageIsStillHandedOn) {
    server_.serve(QStringLiteral("/late.png"), "image/png", pngBytes(8, 8));
    server_.hold(QStringLiteral("/late.png"));
    QMimeData data;
    data.setUrls({server_.url(QStringLiteral("/late.png"))});
    Receiving receiving(data);
    receiving.receiver->start();
    ASSERT_TRUE(waitFor([&] { return server_.requests().size() == 1; }))
        << server_.requests().join(' ').toStdString();

    prompts().answer(PromptService::Ok);
    clickCancel(receiving.receiver->progressDialog());
    expectDropWarning();
    EXPECT_TRUE(receiving.emitted.isEmpty());

    server_.release(QStringLiteral("/late.png"));
    ASSERT_TRUE(receiving.waitUntilGone());
    ASSERT_EQ(receiving.emitted.size(), 1);
    EXPECT_EQ(receiving.emitted[0].size(), QSize(8, 8));
    EXPECT_EQ(prompts().asked().size(), 1);
}

// ---------------------------------------------------------------------------
// One download
// ---------------------------------------------------------------------------

TEST_F(ImageReceiverTest, GetterFetchesOnlyImagesItCanRead) {
    struct Case {
        const char* path;
        QByteArray contentType;
        QByteArray body;
        int status;
        bool image;
        QString logLine; // empty: no line
    };
    const QByteArray png = pngBytes(3, 2);
    // Only a 200 answer with a readable image emits. HTML and a 404 finish without a log line,
    // while an unknown image type or a body that does not decode logs exactly one.
    const Case cases[] = {
        {"/ok.png", "image/png", png, 200, true, {}},
        {"/page.html", "text/html; charset=utf-8", "<html></html>", 200, false, {}},
        {"/missing.png", "image/png", "", 404, false, {}},
        {"/odd.img", "image/x-nothing-known", "zzz", 200, false,
         QStringLiteral("Unsupported content type: image/x-nothing-known")},
        {"/broken.png", "image/png", "not a png at all", 200, false,
         QStringLiteral(", format: png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        // Each case serves its own path on the same server.
        server_.serve(path, c.contentType, c.body, c.status);
        const int linesBefore = getterLogLines().size();
        const QUrl url = server_.url(path);

        NetworkImageGetter getter(url);
        QSignalSpy images(&getter, &NetworkImageGetter::imageReceived);
        QSignalSpy finished(&getter, &NetworkImageGetter::finished);
        getter.start();
        ASSERT_TRUE(waitFor([&] { return finished.size() > 0; }));
        // Events are processed once more after finished, so a signal sent late would still be
        // counted against the exactly-one checks.
        QCoreApplication::processEvents();

        EXPECT_EQ(finished.size(), 1);
        ASSERT_EQ(images.size(), c.image ? 1 : 0);
        if (c.image) {
            const auto image = images[0][0].value<NamedImage>();
            EXPECT_EQ(image.size(), QSize(3, 2));
            EXPECT_EQ(image.url(), url);
        }
        const QStringList lines = getterLogLines().mid(linesBefore);
        if (c.logLine.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 1);
            // The line must name the URL after the fixed message and end with the case's reason.
            EXPECT_TRUE(lines[0].contains(
                QStringLiteral("NetworkImageGetter: Failed to load image") + url.toString()));
            EXPECT_TRUE(lines[0].endsWith(c.logLine)) << lines[0].toStdString();
        }
    }
}

} // namespace
