// The control file: where its paths point, reading it again, and the output
// image written only for an applied result.
#include "files/image_limits.h"
#include "input_builders.h"
#include "shell/control_file_images.h"
#include "shell/gas_pipe.h"
#include "shell/program_run.h"
#include "support/file_size_limit.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test gets a fresh temporary folder, and the control files written there resolve their
// relative paths against it.
class ControlFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The current control file is process-wide; clearing it here keeps a GasPipe made current by
    // one test from staying current in the next.
    void TearDown() override { setCurrentControlFile(nullptr); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Truncate makes a second write under the same name replace the content. A failed open is only
    // a non-fatal expectation, so the path is returned all the same. The QFile closes when it goes
    // out of scope, before the caller loads the file.
    QString writeControlFile(const QByteArray& xml, const QString& name = "job.oztx") const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
        return file.fileName();
    }

    QTemporaryDir dir_;
};

TEST_F(ControlFileTest, PathsAreTakenRelativeToTheControlFilesFolderUnlessAbsolute) {
    const QString file = writeControlFile(
        "<job><in id='imageIn' src='photos/a.png'/><out id='imageOut' src='/abs/b.png'/></job>");
    GasPipe pipe(file);
    ASSERT_TRUE(pipe.load());
    // controlFileInputPath and controlFileOutputPath follow the last successful load:
    // 'photos/a.png' becomes <folder>/photos/a.png, while '/abs/b.png' stays as written.
    // attribute() still returns the raw text.
    EXPECT_EQ(controlFileInputPath(), QDir(dir_.path()).filePath("photos/a.png"));
    EXPECT_EQ(controlFileOutputPath(), QStringLiteral("/abs/b.png"));
    EXPECT_EQ(pipe.attribute("imageIn", "src"), QStringLiteral("photos/a.png"));
    // An unknown id gives a null element and an unknown attribute gives an empty string, not an
    // error.
    EXPECT_TRUE(pipe.element("nothing").isNull());
    EXPECT_TRUE(pipe.attribute("imageIn", "nothing").isEmpty());
}

TEST_F(ControlFileTest, TheLaterOfTwoElementsWithOneIdWinsAtAnyDepth) {
    const QString file =
        writeControlFile("<job><out id='imageOut' src='first.png'/>"
                         "<group><deeper><out id='imageOut' src='second.png'/></deeper></group>"
                         "<in id='imageIn' src='in.png'/></job>");
    GasPipe pipe(file);
    ASSERT_TRUE(pipe.load());
    // Both elements carry the id imageOut; the later one in document order, nested two levels
    // deeper, is the one taken, so the output is second.png.
    EXPECT_EQ(controlFileOutputPath(), QDir(dir_.path()).filePath("second.png"));
}

TEST_F(ControlFileTest, EveryLoadReadsTheFileAgain) {
    const QString file = writeControlFile("<job><in id='imageIn' src='one.png'/></job>");
    GasPipe pipe(file);
    ASSERT_TRUE(pipe.load());
    // The same file is rewritten after the first load; the second load sees two.png and the new
    // element, so nothing is kept from the earlier read.
    writeControlFile("<job><in id='imageIn' src='two.png'/><x id='extra'/></job>");
    ASSERT_TRUE(pipe.load());
    EXPECT_EQ(controlFileInputPath(), QDir(dir_.path()).filePath("two.png"));
    EXPECT_FALSE(pipe.element("extra").isNull());

    // A second control file in the same process finds its own elements.
    GasPipe other(writeControlFile("<job><in id='imageIn' src='three.png'/></job>", "b.oztx"));
    ASSERT_TRUE(other.load());
    EXPECT_EQ(controlFileInputPath(), QDir(dir_.path()).filePath("three.png"));
}

TEST_F(ControlFileTest, AnUnreadableFileThrowsAndMalformedXmlKeepsThePaths) {
    GasPipe good(writeControlFile("<job><in id='imageIn' src='kept.png'/></job>"));
    ASSERT_TRUE(good.load());

    const QString missing = path("missing.oztx");
    GasPipe absent(missing);
    // A file that cannot be opened makes load() throw a QString instead of returning false. The
    // FAIL inside the try catches a load that returns without throwing.
    try {
        absent.load();
        FAIL() << "no exception";
    } catch (const QString& text) {
        EXPECT_EQ(text, QStringLiteral("Unable to open XML control file: ") + missing);
    }

    GasPipe malformed(writeControlFile("<job><in id='imageIn' src='new.png'>", "bad.oztx"));
    // Malformed XML makes load() return false and leaves the paths of the last good load,
    // kept.png.
    EXPECT_FALSE(malformed.load());
    EXPECT_EQ(controlFileInputPath(), QDir(dir_.path()).filePath("kept.png"));
}

// The parser descends one call per element: a small file nested tens of
// thousands deep must be refused before it gets there.
TEST_F(ControlFileTest, AFileNestedBeyondTheBoundIsRefusedAndKeepsThePaths) {
    GasPipe good(writeControlFile("<job><in id='imageIn' src='kept.png'/></job>"));
    ASSERT_TRUE(good.load());

    struct Case {
        int depth; // of the input element; the root is the first level
        bool read;
    };
    // The depth counts the root: <job>, then depth - 2 <g> elements, then <in>. For 64 that is 1 +
    // 62 + 1 levels, which is read; 65 is refused, so 64 levels is the bound.
    for (const Case c : {Case{64, true}, Case{65, false}, Case{25000, false}}) {
        SCOPED_TRACE(c.depth);
        const QByteArray xml = "<job>" + QByteArray("<g>").repeated(c.depth - 2) +
                               "<in id='imageIn' src='deep.png'/>" +
                               QByteArray("</g>").repeated(c.depth - 2) + "</job>";
        GasPipe deep(writeControlFile(xml, "deep.oztx"));
        EXPECT_EQ(deep.load(), c.read);
        EXPECT_EQ(controlFileInputPath().toStdString(),
                  QDir(dir_.path()).filePath(c.read ? "deep.png" : "kept.png").toStdString());
        // A successful deep read replaced the paths, so the good file is loaded again to make the
        // next case's expectation of kept.png hold.
        if (c.read) {
            ASSERT_TRUE(good.load());
        }
    }
}

TEST_F(ControlFileTest, SettingACurrentControlFileReplacesTheEarlierOne) {
    // The QPointer shows that making another control file current deletes the earlier one, so
    // setCurrentControlFile takes ownership of what it is given.
    QPointer<GasPipe> first = new GasPipe(path("a.oztx"));
    setCurrentControlFile(first);
    EXPECT_EQ(currentControlFile(), first.data());
    setCurrentControlFile(new GasPipe(path("b.oztx")));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(currentControlFile()->fileName(), path("b.oztx"));
}

// An input picture with alpha: (10, 20, 30, 40) at the corner, opaque grey elsewhere.
QImage inputPicture() {
    // The picture is 3 x 2, with one translucent pixel that shows whether alpha and channel order
    // survive the round trip.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128));
    image.setPixelColor(0, 0, QColor(10, 20, 30, 40));
    return image;
}

class ControlFileImagesTest : public ControlFileTest {
protected:
    // The picture is saved as in.png and loaded into images_ before each test; on failure the
    // loader's message is printed.
    void SetUp() override {
        ControlFileTest::SetUp();
        ASSERT_TRUE(inputPicture().save(path("in.png"), "PNG"));
        QString error;
        ASSERT_TRUE(images_.load(path("in.png"), &error)) << error.toStdString();
    }

    // Runs to the end with `resultCode` after the cut-out made the corner transparent.
    int finishRun(int resultCode, const QString& output) {
        // run clears byte 3 of the first row of the result view, which in blue-green-red-alpha
        // order is the alpha of pixel (0, 0). deliverResult writes the output, and runProgram's
        // return is the exit code: 0 here, and 12 where writing fails.
        ProgramSteps steps;
        steps.init = [] {};
        steps.run = [this] {
            images_.resultView().row(0)[3] = 0;
            return 0;
        };
        steps.resultCode = [resultCode] { return resultCode; };
        steps.deliverResult = [this, output] { return images_.writeOutput(output); };
        return runProgram(ControlFileMode, steps);
    }

    ControlFileImages images_;
};

TEST_F(ControlFileImagesTest, TheInputIsHeldBlueGreenRedAlphaAndCopiedForTheResult) {
    const PixelView8 source = images_.sourceView();
    ASSERT_EQ(source.width, 3);
    ASSERT_EQ(source.height, 2);
    // The pixel (10, 20, 30, 40) is held in memory as 30, 20, 10, 40. The result view is a
    // separate buffer whose 3 * 2 * 4 = 24 bytes start equal to the source.
    const uchar expected[4] = {30, 20, 10, 40};
    EXPECT_EQ(std::memcmp(source.row(0), expected, 4), 0);
    EXPECT_NE(images_.resultView().pixels, source.pixels);
    EXPECT_EQ(std::memcmp(images_.resultView().pixels, source.pixels, 3 * 2 * 4), 0);

    ControlFileImages unreadable;
    QString error;
    // A failed load fills the error text and leaves the views empty.
    EXPECT_FALSE(unreadable.load(path("nothing.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(unreadable.sourceView().isEmpty());
}

// A PNG of a few dozen bytes can announce 300 megapixels: refused from its
// header, with the reason every other reader gives, before anything is
// allocated for it.
TEST_F(ControlFileImagesTest, AnInputBeyondThePixelLimitIsRefusedFromItsHeader) {
    using namespace builders;
    // The header claims 20000 x 15000 = 300,000,000 pixels, 8 bits, colour type 6 (RGBA), while
    // the data holds only nine zero bytes.
    const QByteArray claim = pngFile(pngHeader(20000, 15000, 8, 6) + pngData(QByteArray(9, 0)));
    QFile file(path("claim.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(claim);
    file.close();

    ControlFileImages images;
    QString error;
    EXPECT_FALSE(images.load(file.fileName(), &error));
    EXPECT_TRUE(error.endsWith("a PNG of 20000 x 15000 pixels is beyond the limit"))
        << error.toStdString();
    EXPECT_TRUE(images.sourceView().isEmpty());
    EXPECT_TRUE(images.resultView().isEmpty());
}

TEST_F(ControlFileImagesTest, AnAppliedResultIsWrittenAsAnRgbaPngAndOtherwiseNothing) {
    const QString output = path("out.png");
    // Only ResultApply writes. Pixel (0, 0) keeps its colour with alpha 0 from the run step, and
    // (2, 1) stays opaque grey.
    EXPECT_EQ(finishRun(ResultApply, output), 0);
    QImage written(output, "PNG");
    ASSERT_FALSE(written.isNull());
    EXPECT_TRUE(written.hasAlphaChannel());
    EXPECT_EQ(written.size(), QSize(3, 2));
    EXPECT_EQ(written.pixelColor(0, 0), QColor(10, 20, 30, 0));
    EXPECT_EQ(written.pixelColor(2, 1), QColor(128, 128, 128));

    // For each other result code, a file already holding "older" stays byte for byte, and the run
    // still exits 0.
    for (int code : {int(ResultDiscarded), int(ResultNothingToApply), int(ResultUndecided)}) {
        SCOPED_TRACE(code);
        const QString untouched = path(QStringLiteral("untouched%1.png").arg(code));
        QFile older(untouched);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();
        EXPECT_EQ(finishRun(code, untouched), 0);
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), QByteArray("older"));
    }
}

TEST_F(ControlFileImagesTest, AnOutputThatCannotBeWrittenFailsTheRun) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // Both a missing parent folder and a path that is a folder end the run with 12, and the folder
    // is left a folder.
    for (const QString& output : {path("no/such/folder/out.png"), path("folder")}) {
        SCOPED_TRACE(output.toStdString());
        EXPECT_EQ(finishRun(ResultApply, output), 12);
    }
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

// A disk that fills up while the output is written: the failed write is seen
// before the file takes the place of the caller's earlier output, which
// stays whole, and the run fails saying why.
TEST_F(ControlFileImagesTest, AFullDiskKeepsTheEarlierOutputAndFailsTheRunSayingWhy) {
    const QString output = path("out.png");
    const QByteArray earlier("the caller's earlier output");
    // Room 0 fails at the first byte; room 40 lets part of the PNG out before the failure. The
    // limit is scoped to the inner block so it is lifted before the earlier output is read back.
    for (rlim_t room : {rlim_t(0), rlim_t(40)}) {
        SCOPED_TRACE(room);
        QFile older(output);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
        older.write(earlier);
        older.close();
        {
            const test_support::FileSizeLimit limit(room);
            QString error;
            EXPECT_FALSE(images_.writeOutput(output, &error));
            EXPECT_EQ(error, QStringLiteral("Cannot write %1: File too large").arg(output));
            EXPECT_EQ(finishRun(ResultApply, output), 12);
        }
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), earlier);
        older.close();
        // Hidden files are listed too, so a temporary file left beside out.png would show up here.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"in.png", "out.png"}));
    }
}

} // namespace
