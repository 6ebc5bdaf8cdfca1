// The file handler over a real document: images opened and refused, the
// cut-out exported in the format its name or the chosen filter asks for,
// saves that fail told with the system's reason, projects saved,
// refused and loaded, the recent lists, and nothing written while the engine
// thread works. The window's question is answered by a hook, every dialog by
// the scripted prompt service.
#include "document_fixture.h"

#include "engine_bridge/fake_command.h"
#include "files/file_handler.h"
#include "files/main_window_hooks.h"
#include "files/named_image.h"
#include "files/project_file.h"
#include "files/zt_source_image.h"
#include "model/forced_edge.h"
#include "model/gm_status_array.h"
#include "model/rect_region.h"
#include "model/view_hooks.h"
#include "model/zt_rectangle.h"
#include "support/file_faults.h"
#include "support/file_size_limit.h"
#include "support/noisy_photos.h"
#include "support/test_environment.h"
#include "support/thread_faults.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>

namespace {

using file_faults::Fault;
using test_support::FileSizeLimit;
using test_support::PhotoKind;
using test_support::prompts;
using Dialog = test_support::ScriptedPromptService::Dialog;

const QString kPngFilter = QStringLiteral("Portable Network Graphics (*.png)");
const QString kTiffFilter = QStringLiteral("Tagged Image File Format (*.tif *.tiff)");

// What a file holds, told by its first bytes.
QString formatOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("none");
    const QByteArray start = in.read(8);
    if (start.startsWith("\x89PNG")) return QStringLiteral("PNG");
    if (start.startsWith("II*") || start.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("TIFF");
    if (start.startsWith(QByteArray("\x08\xE1\x16\x02", 4))) return QStringLiteral("project");
    return QStringLiteral("other");
}

// The bytes of a file; empty when it cannot be read.
QByteArray contents(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// How the recent lists name a file.
QString recentEntry(const QString& file) {
    return QDir::toNativeSeparators(QFileInfo(file).canonicalFilePath());
}

QImage plainImage(QRgb colour) {
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class FileHandlerTest : public DocumentFixture {
protected:
    FileHandlerTest() {
        QSettings().remove(QStringLiteral("FileHandling"));
        setConfirmDiscardHook([this](const QString& title) {
            questions_ << title;
            return true;
        });
        setStatusMessageHook([this](const QString& text, int) { statusTexts_ << text; });
        setShowViewTabHook([this](int tab) { shownTabs_ << tab; });
        handler_ = std::make_unique<FileHandler>();
    }
    ~FileHandlerTest() override {
        handler_.reset();
        setConfirmDiscardHook(nullptr);
        setStatusMessageHook(nullptr);
        setShowViewTabHook(nullptr);
    }

    QString path(const QString& name) const { return folder_.filePath(name); }

    // Writes a plain image file into the test's folder; answers its path.
    QString imageFile(const QString& name, QRgb colour = qRgb(90, 120, 60)) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(plainImage(colour).save(file));
        return file;
    }

    // Opens `file` through the handler and waits until its session has begun.
    void open(const QString& file) {
        QSignalSpy begun(model(), &GmModel::sessionHasBegun);
        ASSERT_TRUE(handler_->loadImage(file));
        ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
        waitIdle();
    }

    // Saves the document as a project through the save dialog.
    void saveProjectAs(const QString& file) {
        prompts().answerFileName(file);
        handler_->projectSaveAsSlot();
        ASSERT_EQ(formatOf(handler_->projectPath()), QStringLiteral("project"));
    }

    // Loads `file` through the handler and waits until the engine is idle again.
    void loadProject(const QString& file) {
        QSignalSpy begun(model(), &GmModel::sessionHasBegun);
        handler_->loadProject(file);
        ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
        waitIdle();
    }

    // Save, Save As, Save Project, Save Project As and Save Trimap each tell
    // `why` nothing is written, and ask nothing else.
    void expectEverySaveRefused(const QString& why) {
        struct Case {
            const char* what;
            std::function<void()> save;
        };
        const Case cases[] = {
            {"Save", [this] { EXPECT_FALSE(handler_->fileSaveSlot()); }},
            {"Save As", [this] { EXPECT_FALSE(handler_->fileSaveAsSlot()); }},
            {"Save Project", [this] { handler_->projectSaveSlot(); }},
            {"Save Project As", [this] { handler_->projectSaveAsSlot(); }},
            {"Save Trimap", [this] { handler_->saveTrimapSlot(); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            prompts().reset();
            prompts().answer(PromptService::Ok);
            c.save();
            ASSERT_EQ(prompts().asked().size(), 1);
            EXPECT_EQ(prompts().asked()[0].text, why);
        }
    }

    // A photo with keep and delete marks, a protected patch and a forced
    // edge, saved as a project and closed; answers the project's path.
    QString markedProject() {
        openImage(halves(96, 64));
        analyse();
        stroke(QPointF(8, 30), QPointF(30, 30), VkStatusKeep, VkScopeExact);
        stroke(QPointF(60, 30), QPointF(90, 30), VkStatusDelete, VkScopeExact);
        auto* patch = new RectRegion(QPointF(50, 4));
        patch->rectangle()->dragCorner(QPointF(80, 20));
        patch->beginSubSession(nullptr);
        patch->setProtected(true);
        auto* edge = new ForcedEdge(QPointF(2, 62), 4);
        edge->polygon()->addPoint(QPointF(94, 62));
        edge->submitToEngine();
        waitIdle();
        EXPECT_GT(countWith(VkStatusKeep), 0);
        EXPECT_GT(countWith(VkStatusDelete), 0);
        EXPECT_GT(countWith(VkStatusPatchProtection), 0);
        EXPECT_GT(countWith(VkStatusForcedEdge), 0);
        const QString project = path(QStringLiteral("marked.oztp"));
        saveProjectAs(project);
        model()->closeImage();
        waitIdle();
        return project;
    }

    std::unique_ptr<FileHandler> handler_;
    QStringList questions_;
    QStringList statusTexts_;
    QList<int> shownTabs_;

private:
    QTemporaryDir folder_;
};

TEST_F(FileHandlerTest, OpeningAnImageMakesItTheDocumentAndShowsTheWorkspace) {
    const QString file = imageFile(QStringLiteral("photos/a.png"));
    open(file);
    ASSERT_NE(model()->sourceImage(), nullptr);
    EXPECT_EQ(model()->sourceImage()->filename(), file);
    EXPECT_EQ(model()->sessionState(), GmModel::OpenedFromImage);
    EXPECT_EQ(shownTabs_, QList<int>{WorkspaceTabRequest});
    EXPECT_EQ(statusTexts_, QStringList{file});
    EXPECT_TRUE(questions_.isEmpty()); // loadImage does not ask
    EXPECT_EQ(QSettings().value(QStringLiteral("FileHandling/LastImageDir")).toString(),
              QFileInfo(file).absolutePath());

    // A file no reader takes is reported by the image and changes nothing.
    QFile junk(path(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    prompts().answer(PromptService::Ok);
    EXPECT_FALSE(handler_->loadImage(junk.fileName()));
    EXPECT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(model()->sourceImage()->filename(), file);
    EXPECT_EQ(handler_->recentFiles().size(), 1);
}

TEST_F(FileHandlerTest, SaveAsWritesTheFormatTheNameAsksForElseTheFiltersOne) {
    open(imageFile(QStringLiteral("a.png")));
    struct Case {
        const char* typed;
        const QString& filter;
        const char* written;
        const char* format;
        bool warned;
    };
    const Case cases[] = {
        // The name's own suffix decides, whatever the filter.
        {"cut.tiff", kPngFilter, "cut.tiff", "TIFF", false},
        {"cut.png", kTiffFilter, "cut.png", "PNG", false},
        {"photo.tif", kPngFilter, "photo.tif", "TIFF", false},
        {"photo.TIFF", kTiffFilter, "photo.TIFF", "TIFF", false},
        {"CUT.PNG", kTiffFilter, "CUT.PNG", "PNG", false},
        // No suffix: the filter's first extension and format.
        {"cut", kTiffFilter, "cut.tif", "TIFF", false},
        {"cut", kPngFilter, "cut.png", "PNG", false},
        // Another suffix: replaced by the filter's, after the notice.
        {"cut.jpg", kTiffFilter, "cut.tif", "TIFF", true},
        {"photo.jpg", kPngFilter, "photo.png", "PNG", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " with " + c.filter.toStdString());
        const QString folder = path(QStringLiteral("case%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        prompts().reset();
        prompts().answerFileName(folder + QLatin1Char('/') + QLatin1String(c.typed), c.filter);
        if (c.warned) prompts().answer(PromptService::Ok);
        EXPECT_TRUE(handler_->fileSaveAsSlot());

        const QString written = folder + QLatin1Char('/') + QLatin1String(c.written);
        EXPECT_EQ(formatOf(written), QLatin1String(c.format));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QLatin1String(c.written)});
        EXPECT_EQ(handler_->exportPath(), written);
        ASSERT_EQ(prompts().asked().size(), c.warned ? 2 : 1);
        EXPECT_EQ(prompts().asked()[0].filter, kPngFilter + QStringLiteral(";;") + kTiffFilter);
        if (c.warned) {
            EXPECT_EQ(prompts().asked()[1].text,
                      QStringLiteral("<p>To preserve the transparency of the background, cut-outs "
                                     "can be saved only in PNG or TIF format.</p><p>The filename: "
                                     "<font color=blue>%1</font> will be replaced by <font "
                                     "color=blue>%2</font></p>")
                          .arg(QLatin1String(c.typed), QLatin1String(c.written)));
        }
        // Save writes the same file in the same format, without a dialog.
        ASSERT_TRUE(QFile::remove(written));
        prompts().reset();
        EXPECT_TRUE(handler_->fileSaveSlot());
        EXPECT_TRUE(prompts().asked().isEmpty());
        EXPECT_EQ(formatOf(written), QLatin1String(c.format));
    }
}

TEST_F(FileHandlerTest, SaveFailuresTellTheSystemsReason) {
    const QString image = imageFile(QStringLiteral("photos/a.png"));
    open(image);
    // A regular file where a folder should be: refused even to root.
    const QString plain = path(QStringLiteral("plain"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    const QString missing = path(QStringLiteral("missing"));
    const QString gone = path(QStringLiteral("gone"));
    const QString full = path(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    const QString cutoutMessage = QStringLiteral("Could not save cut-out to file\n%1\n\n%2");
    const QString projectMessage =
        QStringLiteral("Could not open file \n%1\n\nThe file could not be written: %2");
    const QString noSuchFolder = QStringLiteral("No such file or directory");
    const QString notAFolder = QStringLiteral("Not a directory");
    const QString tooLarge = QStringLiteral("File too large");

    struct Case {
        const char* what;
        QString file; // where the save goes
        std::function<void()> save;
        QString message;
    };
    const auto saveAs = [this](const QString& file, const QString& filter) {
        return [this, file, filter] {
            prompts().answerFileName(file, filter);
            prompts().answer(PromptService::Ok);
            EXPECT_FALSE(handler_->fileSaveAsSlot());
        };
    };
    const auto saveProjectAs = [this](const QString& file) {
        return [this, file] {
            prompts().answerFileName(file);
            prompts().answer(PromptService::Ok);
            handler_->projectSaveAsSlot();
        };
    };
    const QString goneCut = gone + QStringLiteral("/cut.tif");
    const Case cases[] = {
        {"Save As, no such folder", missing + QStringLiteral("/cut.png"),
         saveAs(missing + QStringLiteral("/cut.png"), kPngFilter),
         cutoutMessage.arg(missing + QStringLiteral("/cut.png"), noSuchFolder)},
        {"Save As, a file for a folder", plain + QStringLiteral("/cut.tif"),
         saveAs(plain + QStringLiteral("/cut.tif"), kTiffFilter),
         cutoutMessage.arg(plain + QStringLiteral("/cut.tif"), notAFolder)},
        {"Save As PNG, the file cannot grow", full + QStringLiteral("/cut.png"),
         [&] {
             const FileSizeLimit limit(16);
             saveAs(full + QStringLiteral("/cut.png"), kPngFilter)();
         },
         cutoutMessage.arg(full + QStringLiteral("/cut.png"), tooLarge)},
        {"Save As TIFF, the file cannot grow", full + QStringLiteral("/cut.tif"),
         [&] {
             const FileSizeLimit limit(16);
             saveAs(full + QStringLiteral("/cut.tif"), kTiffFilter)();
         },
         cutoutMessage.arg(full + QStringLiteral("/cut.tif"), tooLarge)},
        {"Save, the folder gone since", goneCut,
         [&] {
             ASSERT_TRUE(QDir().mkpath(gone));
             prompts().answerFileName(goneCut, kTiffFilter);
             ASSERT_TRUE(handler_->fileSaveAsSlot());
             ASSERT_TRUE(QDir(gone).removeRecursively());
             prompts().reset();
             prompts().answer(PromptService::Ok);
             EXPECT_FALSE(handler_->fileSaveSlot());
             // Save still means that file, once its folder is back.
             EXPECT_EQ(handler_->exportPath(), goneCut);
         },
         cutoutMessage.arg(goneCut, noSuchFolder)},
        {"Save Project As, no such folder", missing + QStringLiteral("/a.oztp"),
         saveProjectAs(missing + QStringLiteral("/a.oztp")),
         projectMessage.arg(missing + QStringLiteral("/a.oztp"), noSuchFolder)},
        {"Save Project As, a file for a folder", plain + QStringLiteral("/a.oztp"),
         saveProjectAs(plain + QStringLiteral("/a.oztp")),
         projectMessage.arg(plain + QStringLiteral("/a.oztp"), notAFolder)},
        {"Save Project As, the file cannot grow", full + QStringLiteral("/a.oztp"),
         [&] {
             const FileSizeLimit limit(16);
             saveProjectAs(full + QStringLiteral("/a.oztp"))();
         },
         QStringLiteral("Cannot save oztp file\n\n%1\n\n%2")
             .arg(full + QStringLiteral("/a.oztp"), tooLarge)},
        {"Export cut-out, no such folder", missing + QStringLiteral("/flat.png"),
         [&] {
             prompts().answerFileName(missing + QStringLiteral("/flat.png"));
             prompts().answer(PromptService::Ok);
             handler_->exportCutout(plainImage(qRgb(1, 2, 3)), image);
         },
         cutoutMessage.arg(missing + QStringLiteral("/flat.png"), noSuchFolder)},
        {"Save trimap, the image's folder gone", path(QStringLiteral("photos/a_trimap.png")),
         [&] {
             ASSERT_TRUE(QDir(path(QStringLiteral("photos"))).removeRecursively());
             prompts().answer(PromptService::Ok);
             handler_->saveTrimapSlot();
         },
         QStringLiteral("Save trimap to\n%1\n\nFailed\n\n%2")
             .arg(path(QStringLiteral("photos/a_trimap.png")), noSuchFolder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().reset();
        const int projectSavedAt = handler_->projectSavedAt();
        c.save();
        ASSERT_FALSE(prompts().asked().isEmpty());
        EXPECT_EQ(prompts().asked().last().dialog, Dialog::Message);
        EXPECT_EQ(prompts().asked().last().text, c.message);
        EXPECT_EQ(prompts().pendingAnswers(), 0);
        EXPECT_FALSE(QFileInfo::exists(c.file));
        EXPECT_EQ(handler_->projectSavedAt(), projectSavedAt);
    }
    // Nothing half-written was left behind.
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A cut-out that could not be written changes neither where Save writes
// nor the name and format the working image carries.
TEST_F(FileHandlerTest, AFailedSaveAsLeavesSaveWritingWhereItDid) {
    open(imageFile(QStringLiteral("a.png")));
    const ZtSourceImage* working = model()->workingImage();

    // Before any export: Save still asks.
    prompts().answerFileName(path(QStringLiteral("missing/cut.png")), kPngFilter);
    prompts().answer(PromptService::Ok);
    EXPECT_FALSE(handler_->fileSaveAsSlot());
    EXPECT_TRUE(handler_->exportPath().isEmpty());
    prompts().reset();
    prompts().answerFileName(QString());
    EXPECT_FALSE(handler_->fileSaveSlot());
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].dialog, Dialog::SaveFileName);

    // After one: Save writes that file, in its format.
    const QString good = path(QStringLiteral("good.tif"));
    prompts().reset();
    prompts().answerFileName(good, kTiffFilter);
    ASSERT_TRUE(handler_->fileSaveAsSlot());
    prompts().reset();
    prompts().answerFileName(path(QStringLiteral("missing/cut.png")), kPngFilter);
    prompts().answer(PromptService::Ok);
    EXPECT_FALSE(handler_->fileSaveAsSlot());
    EXPECT_EQ(handler_->exportPath(), good);
    EXPECT_EQ(working->filename(), good);
    EXPECT_EQ(working->fileType(), ZtSourceImage::TiffFile);

    ASSERT_TRUE(QFile::remove(good));
    prompts().reset();
    EXPECT_TRUE(handler_->fileSaveSlot());
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(formatOf(good), QStringLiteral("TIFF"));
}

// The save dialog asks before it replaces the file the user chose, but not
// one whose name the program made of it (an extension added or replaced):
// with a file of that name there, the user is asked, and No writes nothing.
TEST_F(FileHandlerTest, ASaveAsksBeforeReplacingAFileWhoseNameTheProgramMade) {
    open(imageFile(QStringLiteral("a.png")));
    const QByteArray earlier("the user's earlier file");
    struct Case {
        const char* what;
        const char* typed;
        const char* written; // there before the save
        const char* format;
        QString filter; // chosen in the dialog
        std::function<void()> save;
        QString caption;
        bool notice; // the extension notice comes before the question
    };
    const auto saveAs = [this] { handler_->fileSaveAsSlot(); };
    const auto saveProjectAs = [this] { handler_->projectSaveAsSlot(); };
    const auto exportCutout = [this] {
        handler_->exportCutout(plainImage(qRgb(1, 2, 3)), path(QStringLiteral("a.png")));
    };
    const QString saveAsCaption = QStringLiteral("Save As");
    const QString projectCaption = QStringLiteral("Save Project");
    const Case cases[] = {
        {"Save As, the default bare name", "aCutout", "aCutout.png", "PNG", kPngFilter, saveAs,
         saveAsCaption, false},
        {"Save As, a name ending in a dot", "cut.", "cut.tif", "TIFF", kTiffFilter, saveAs,
         saveAsCaption, false},
        {"Save As, another extension", "photo.jpg", "photo.png", "PNG", kPngFilter, saveAs,
         saveAsCaption, true},
        {"Save Project As, a bare name", "work", "work.oztp", "project", QString(), saveProjectAs,
         projectCaption, false},
        {"Save Project As, a name ending in a dot", "work.", "work.oztp", "project", QString(),
         saveProjectAs, projectCaption, false},
        {"export cut-out, a bare name", "flat", "flat.png", "PNG", QString(), exportCutout,
         QStringLiteral("Save cutout"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (PromptService::Button answer : {PromptService::No, PromptService::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == PromptService::Yes ? ", Yes" : ", No"));
            const QString folder = path(QStringLiteral("case%1").arg(n++));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString written = folder + QLatin1Char('/') + QLatin1String(c.written);
            {
                QFile file(written);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(earlier);
            }
            const QString exportPath = handler_->exportPath();
            const QString projectPath = handler_->projectPath();
            prompts().reset();
            prompts().answerFileName(folder + QLatin1Char('/') + QLatin1String(c.typed), c.filter);
            if (c.notice) prompts().answer(PromptService::Ok);
            prompts().answer(answer);
            c.save();

            ASSERT_EQ(prompts().asked().size(), c.notice ? 3 : 2);
            const auto& question = prompts().asked().last();
            EXPECT_EQ(question.dialog, Dialog::Message);
            EXPECT_EQ(question.title, c.caption);
            EXPECT_EQ(question.text,
                      QStringLiteral("%1 already exists.\nDo you want to replace it?")
                          .arg(QLatin1String(c.written)));
            EXPECT_EQ(question.buttons, PromptService::Yes | PromptService::No);
            EXPECT_EQ(question.defaultButton, PromptService::No);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QLatin1String(c.written)});
            if (answer == PromptService::No) {
                QFile file(written);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), earlier);
                EXPECT_EQ(handler_->exportPath(), exportPath);
                EXPECT_EQ(handler_->projectPath(), projectPath);
            } else {
                EXPECT_EQ(formatOf(written), QLatin1String(c.format));
            }
        }
    }

    // The name the dialog asked about is not asked about again; nor is a
    // name the program made when no file has it.
    for (const char* typed : {"cut.png", "new", "new."}) {
        SCOPED_TRACE(typed);
        const QString there = imageFile(QStringLiteral("case%1/cut.png").arg(n++));
        const QString folder = QFileInfo(there).absolutePath();
        prompts().reset();
        prompts().answerFileName(folder + QLatin1Char('/') + QLatin1String(typed), kPngFilter);
        EXPECT_TRUE(handler_->fileSaveAsSlot());
        EXPECT_EQ(prompts().asked().size(), 1);
        const QString written =
            std::strcmp(typed, "cut.png") == 0 ? there : folder + QStringLiteral("/new.png");
        EXPECT_EQ(handler_->exportPath(), written);
        EXPECT_EQ(formatOf(written), QStringLiteral("PNG"));
    }
}

// A project that could not be written does not become the one Save Project
// writes to.
TEST_F(FileHandlerTest, AFailedSaveProjectAsLeavesSaveProjectWritingWhereItDid) {
    open(imageFile(QStringLiteral("a.png")));
    const QString missing = path(QStringLiteral("missing/work.oztp"));
    // Before any project: Save Project still asks.
    prompts().answerFileName(missing);
    prompts().answer(PromptService::Ok);
    handler_->projectSaveAsSlot();
    EXPECT_TRUE(handler_->projectPath().isEmpty());
    prompts().reset();
    prompts().answerFileName(QString());
    handler_->projectSaveSlot();
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].dialog, Dialog::SaveFileName);

    // After one: Save Project writes that project, without a dialog.
    const QString good = path(QStringLiteral("good.oztp"));
    prompts().reset();
    saveProjectAs(good);
    prompts().reset();
    prompts().answerFileName(missing);
    prompts().answer(PromptService::Ok);
    handler_->projectSaveAsSlot();
    EXPECT_EQ(handler_->projectPath(), good);
    ASSERT_TRUE(QFile::remove(good));
    prompts().reset();
    handler_->projectSaveSlot();
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(formatOf(good), QStringLiteral("project"));
}

TEST_F(FileHandlerTest, AfterAnExportSaveAsksNothingUntilAnotherImageOpens) {
    const QString first = imageFile(QStringLiteral("first.png"));
    open(first);
    // The first save offers the source's name with "Cutout".
    const QString out = path(QStringLiteral("out.png"));
    prompts().answerFileName(out, kPngFilter);
    ASSERT_TRUE(handler_->fileSaveSlot());
    EXPECT_EQ(prompts().asked()[0].text, path(QStringLiteral("firstCutout")));
    EXPECT_EQ(handler_->cutoutSavedAt(), thread().changeCount());
    EXPECT_TRUE(statusTexts_.contains(QStringLiteral("Saving cut-out out.png...")));

    stroke(QPointF(2, 2), QPointF(20, 2), VkStatusKeep, VkScopeExact);
    ASSERT_TRUE(QFile::remove(out));
    prompts().reset();
    ASSERT_TRUE(handler_->fileSaveSlot());
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(formatOf(out), QStringLiteral("PNG"));
    EXPECT_EQ(handler_->cutoutSavedAt(), thread().changeCount());

    // Another image: the next save asks again, from that image's name.
    open(imageFile(QStringLiteral("second.png")));
    EXPECT_TRUE(handler_->exportPath().isEmpty());
    prompts().answerFileName(QString());
    EXPECT_FALSE(handler_->fileSaveSlot());
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].dialog, Dialog::SaveFileName);
    EXPECT_EQ(prompts().asked()[0].text, path(QStringLiteral("secondCutout")));
}

TEST_F(FileHandlerTest, TheTrimapGoesNextToTheImageAndAnExportedCutoutIsFlattened) {
    const QString file = imageFile(QStringLiteral("cat.png"));
    open(file);
    stroke(QPointF(2, 4), QPointF(20, 4), VkStatusKeep, VkScopeExact);
    prompts().answer(PromptService::Ok);
    handler_->saveTrimapSlot();
    const QString trimap = path(QStringLiteral("cat_trimap.png"));
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].title, QStringLiteral("Save Trimap"));
    EXPECT_EQ(prompts().asked()[0].text, QStringLiteral("Save trimap to\n%1\n\nOK").arg(trimap));
    const QImage written(trimap);
    ASSERT_EQ(written.size(), QSize(24, 16));
    EXPECT_EQ(written.pixelColor(10, 4), QColor(Qt::white));
    EXPECT_EQ(written.pixelColor(10, 12), QColor(128, 128, 128));

    // Transparent but for an opaque red corner: the chequer board shows through.
    QImage cutout(100, 100, QImage::Format_ARGB32);
    cutout.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            cutout.setPixel(x, y, qRgba(255, 0, 0, 255));
    prompts().reset();
    prompts().answerFileName(path(QStringLiteral("flat")));
    handler_->exportCutout(cutout, file);
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].title, QStringLiteral("Save cutout"));
    EXPECT_EQ(prompts().asked()[0].text, path(QStringLiteral("catCutout")));
    const QImage flat(path(QStringLiteral("flat.png")));
    ASSERT_FALSE(flat.isNull());
    EXPECT_FALSE(flat.hasAlphaChannel());
    EXPECT_EQ(flat.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(flat.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(flat.pixelColor(60, 20), QColor(Qt::darkGray));
    EXPECT_EQ(flat.pixelColor(20, 60), QColor(Qt::darkGray));
    EXPECT_EQ(flat.pixelColor(60, 60), QColor(Qt::white));
    EXPECT_EQ(flat.pixelColor(90, 50), QColor(Qt::darkGray)); // the next tile
}

TEST_F(FileHandlerTest, AProjectNameGetsTheProjectSuffixUnlessItEndsInExactlyThat) {
    open(imageFile(QStringLiteral("work.png")));
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"work", "work.oztp"}, {"work.OZTP", "work.OZTP.oztp"}, {"other.oztp", "other.oztp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts().reset();
        const QString written = path(QLatin1String(c.written));
        saveProjectAs(path(QLatin1String(c.typed)));
        EXPECT_EQ(prompts().asked().size(), 1);
        EXPECT_EQ(handler_->projectPath(), written);
        EXPECT_EQ(handler_->recentProjects().value(0), recentEntry(written));
        EXPECT_EQ(handler_->projectSavedAt(), thread().changeCount());
    }
    // The dialog starts in the last image folder with the image's name.
    EXPECT_EQ(prompts().asked()[0].text, path(QStringLiteral("work.oztp")));
    EXPECT_EQ(prompts().asked()[0].filter, QStringLiteral("Zeltran Project (*.oztp)"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("work.OZTP"))));
}

TEST_F(FileHandlerTest, RecentFilesKeepOneEntryPerFileAndTheFiveNewest) {
    QSignalSpy changed(handler_.get(), &FileHandler::recentFilesChanged);
    const QString a = imageFile(QStringLiteral("a.png"));
    open(a);
    // The same file by another way: one entry, in canonical form.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sub"))));
    open(path(QStringLiteral("sub/../a.png")));
    EXPECT_EQ(handler_->recentFiles(), QStringList{recentEntry(a)});
    EXPECT_EQ(changed.count(), 1);

    QStringList expected{recentEntry(a)};
    for (int i = 1; i <= 5; ++i) {
        const QString file = imageFile(QStringLiteral("f%1.png").arg(i), qRgb(10 * i, 30, 60));
        open(file);
        expected.prepend(recentEntry(file));
    }
    expected.removeLast(); // the sixth drops the oldest
    EXPECT_EQ(handler_->recentFiles(), expected);
    EXPECT_EQ(changed.count(), 6);
    EXPECT_EQ(changed.last().at(0).toStringList(), expected);
    EXPECT_EQ(QSettings().value(QStringLiteral("FileHandling/RecentFiles")).toStringList(),
              expected);

    // An image without a file of its own opens and leaves the list alone.
    QSignalSpy begun(model(), &GmModel::sessionHasBegun);
    ASSERT_TRUE(handler_->loadImage(
        NamedImage(plainImage(qRgb(1, 2, 3)), QUrl(QStringLiteral("http://127.0.0.1/gone.png"))),
        FileHandler::AlreadyAsked));
    ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
    waitIdle();
    EXPECT_EQ(handler_->recentFiles(), expected);
    EXPECT_EQ(changed.count(), 6);
    EXPECT_TRUE(questions_.isEmpty());

    // A new handler reads the lists back.
    handler_ = std::make_unique<FileHandler>();
    EXPECT_EQ(handler_->recentFiles(), expected);
}

TEST_F(FileHandlerTest, ARefusedProjectKeepsTheProjectPathThatSaveProjectWritesTo) {
    open(imageFile(QStringLiteral("a.png")));
    const QString a = path(QStringLiteral("a.oztp"));
    saveProjectAs(a);

    // A project of a version this program cannot read.
    const QString newer = path(QStringLiteral("newer.oztp"));
    {
        QFile out(newer);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_4_5);
        stream << project_file::Magic << qint32(12) << quint16(0) << QVariant(QVariantMap());
    }
    QFile in(newer);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray newerBytes = in.readAll();
    in.close();

    prompts().reset();
    prompts().answer(PromptService::Ok);
    handler_->loadProject(newer);
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].text,
              QStringLiteral("Cannot load unsupported version 12 of oztp file \n") + newer);
    EXPECT_EQ(handler_->projectPath(), a);
    EXPECT_EQ(handler_->recentProjects(), QStringList{recentEntry(a)});

    // A file that cannot be opened is the handler's own message.
    prompts().reset();
    prompts().answer(PromptService::Ok);
    handler_->loadProject(path(QStringLiteral("missing.oztp")));
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].text,
              QStringLiteral("Could not open file\n") + path(QStringLiteral("missing.oztp")));
    EXPECT_EQ(handler_->projectPath(), a);

    // Save Project writes the project it came from, and leaves the refused file alone.
    ASSERT_TRUE(QFile::remove(a));
    prompts().reset();
    handler_->projectSaveSlot();
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(formatOf(a), QStringLiteral("project"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), newerBytes);
}

TEST_F(FileHandlerTest, AProjectThatCannotBeWrittenIsNotRecordedAsSaved) {
    open(imageFile(QStringLiteral("a.png")));
    const QString file = path(QStringLiteral("a.oztp"));
    saveProjectAs(file);
    const int savedAt = handler_->projectSavedAt();
    ASSERT_EQ(savedAt, thread().changeCount());
    stroke(QPointF(2, 2), QPointF(20, 2), VkStatusKeep, VkScopeExact);
    ASSERT_GT(thread().changeCount(), savedAt);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    saved.close();

    // The file opens, then every write beyond a few bytes fails (the last
    // ones only when the file is flushed).
    prompts().reset();
    prompts().answer(PromptService::Ok);
    {
        const FileSizeLimit limit(512);
        handler_->projectSaveSlot();
    }

    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_TRUE(prompts().asked()[0].text.startsWith(QStringLiteral("Cannot save oztp file")))
        << prompts().asked()[0].text.toStdString();
    EXPECT_EQ(handler_->projectSavedAt(), savedAt);
    // The project saved before is still there, whole.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), savedBytes);
    saved.close();

    // A folder that does not exist: the file cannot be opened.
    const QString nowhere = path(QStringLiteral("nowhere/b.oztp"));
    prompts().reset();
    prompts().answerFileName(nowhere);
    prompts().answer(PromptService::Ok);
    handler_->projectSaveAsSlot();
    ASSERT_EQ(prompts().asked().size(), 2);
    EXPECT_EQ(prompts().asked()[1].text,
              QStringLiteral("Could not open file \n%1\n\nThe file could not be written: No such "
                             "file or directory")
                  .arg(nowhere));
    EXPECT_EQ(handler_->projectSavedAt(), savedAt);
}

TEST_F(FileHandlerTest, NothingIsWrittenWhileTheEngineWorksOrWithoutAStatusImage) {
    // Without a document there is no status image.
    prompts().answer(PromptService::Ok);
    handler_->projectSaveAsSlot();
    ASSERT_EQ(prompts().asked().size(), 1);
    EXPECT_EQ(prompts().asked()[0].dialog, Dialog::Message);
    EXPECT_TRUE(prompts().asked()[0].text.startsWith(
        QStringLiteral("The image is not ready to be saved yet.")));

    open(imageFile(QStringLiteral("a.png")));
    const QString out = path(QStringLiteral("out.png"));
    prompts().reset();
    prompts().answerFileName(out, kPngFilter);
    ASSERT_TRUE(handler_->fileSaveAsSlot());
    ASSERT_TRUE(QFile::remove(out));

    Journal journal;
    Gate gate;
    FakeBehaviour held;
    held.execute = waitAt(gate);
    thread().submit(new FakeCommand(journal, QStringLiteral("held"), held));
    ASSERT_TRUE(thread().isBusy());
    const QString busy = QStringLiteral("Zeltran 3 is still working on the image.\n\nPlease save "
                                        "again when it has finished.");
    expectEverySaveRefused(busy);
    gate.open();
    waitIdle();
    EXPECT_EQ(QDir(path(QString()))
                  .entryList({QStringLiteral("*.oztp"), QStringLiteral("out*"),
                              QStringLiteral("*_trimap.png")},
                             QDir::Files),
              QStringList());
    EXPECT_EQ(handler_->projectSavedAt(), 0);

    // Idle again: the export goes where it went before.
    prompts().reset();
    EXPECT_TRUE(handler_->fileSaveSlot());
    EXPECT_EQ(formatOf(out), QStringLiteral("PNG"));
}

TEST_F(FileHandlerTest, ANewImageWaitsForTheEngineStartOfThePreviousOne) {
    const QString a = imageFile(QStringLiteral("a.png"));
    const QString b = imageFile(QStringLiteral("b.png"), qRgb(200, 30, 30));
    Journal journal;
    Gate gate;
    FakeBehaviour held;
    held.execute = waitAt(gate);
    thread().submit(new FakeCommand(journal, QStringLiteral("held"), held));

    // The first image opens; its engine start waits behind the held command.
    QSignalSpy begun(model(), &GmModel::sessionHasBegun);
    ASSERT_TRUE(handler_->loadImage(a));
    ZtSourceImage* first = model()->sourceImage();

    // Nothing else opens meanwhile, and nobody is asked.
    EXPECT_FALSE(handler_->loadImage(b));
    handler_->loadFile(b);
    handler_->cutoutRecentSlot(b);
    handler_->fileOpenSlot();
    EXPECT_FALSE(handler_->loadImage(NamedImage(plainImage(qRgb(5, 5, 5)), QUrl())));
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(model()->sourceImage(), first);
    EXPECT_EQ(handler_->recentFiles(), QStringList{recentEntry(a)});

    gate.open();
    ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
    waitIdle();
    handler_->loadFile(b);
    EXPECT_EQ(questions_, QStringList{QStringLiteral("Unsaved changes")});
    ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 2; }));
    waitIdle();
    EXPECT_EQ(model()->sourceImage()->filename(), b);
}

TEST_F(FileHandlerTest, AHostTakesProjectsButNoOtherImage) {
    open(imageFile(QStringLiteral("host.png")));
    auto* patch = new RectRegion(QPointF(2, 2));
    patch->rectangle()->dragCorner(QPointF(12, 10));
    patch->beginSubSession(nullptr);
    waitIdle();
    const QString project = path(QStringLiteral("host.oztp"));
    saveProjectAs(project);
    model()->deleteRegion(patch);
    waitIdle();

    const RunModeScope hostBridge(HostBridgeMode);
    ZtSourceImage* hostImage = model()->sourceImage();
    handler_->loadFile(imageFile(QStringLiteral("other.png")));
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(model()->sourceImage(), hostImage);

    QSignalSpy begun(model(), &GmModel::sessionHasBegun);
    handler_->loadFile(project);
    EXPECT_EQ(questions_, QStringList{QStringLiteral("Unsaved changes")});
    ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
    waitIdle();
    EXPECT_EQ(model()->sourceImage(), hostImage);
    EXPECT_EQ(model()->regions().size(), 1);
    EXPECT_EQ(model()->sessionState(), GmModel::OpenedFromProject);
    EXPECT_EQ(handler_->projectPath(), project);
}

TEST_F(FileHandlerTest, ALoadedProjectCountsAsSavedOnceItsEngineStartIsSubmitted) {
    open(imageFile(QStringLiteral("a.png")));
    for (const QPointF& corner : {QPointF(2, 2), QPointF(14, 4)}) {
        auto* patch = new RectRegion(corner);
        patch->rectangle()->dragCorner(corner + QPointF(8, 8));
        patch->beginSubSession(nullptr);
        patch->setProtected(true);
    }
    waitIdle();
    const QString project = path(QStringLiteral("a.oztp"));
    saveProjectAs(project);
    model()->closeImage();
    waitIdle();

    QSignalSpy changed(handler_.get(), &FileHandler::recentProjectsChanged);
    loadProject(project);
    EXPECT_EQ(model()->regions().size(), 2);
    EXPECT_EQ(handler_->projectPath(), project);
    // Everything the load submitted is part of the project as loaded.
    EXPECT_EQ(handler_->projectSavedAt(), thread().changeCount());
    EXPECT_EQ(changed.count(), 0); // it was the newest already

    // Revert asks with its own title and loads the file again.
    stroke(QPointF(2, 12), QPointF(20, 12), VkStatusDelete, VkScopeExact);
    QSignalSpy begun(model(), &GmModel::sessionHasBegun);
    handler_->projectRevertSlot();
    EXPECT_EQ(questions_, QStringList{QStringLiteral("Reverting project...")});
    ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
    waitIdle();
    EXPECT_EQ(countWith(VkStatusDelete), 0);
    EXPECT_EQ(handler_->projectSavedAt(), thread().changeCount());
}

// Opening a project starts threads one after another: the engine thread's
// worker for each of its commands (the engine, the status image, the
// session, the patch and its protection, the forced edge, the marks
// restored) and the engine's own workers. The system refuses each of them
// in turn, one at a time: what sets the document up waits and is tried
// again, so that the project is all there once threads come back, and Save
// Project writes again the very file that was loaded.
TEST_F(FileHandlerTest, AProjectOpenedWhileTheSystemRefusesAnyOneThreadIsAllThere) {
    const QString project = markedProject();
    const QByteArray original = contents(project);
    ASSERT_FALSE(original.isEmpty());

    const int before = thread_faults::starts();
    loadProject(project);
    const int starts = thread_faults::starts() - before;
    ASSERT_GT(starts, 5);
    prompts().reset();
    handler_->projectSaveSlot();
    ASSERT_TRUE(prompts().asked().isEmpty());
    ASSERT_EQ(contents(project), original) << "loaded with every thread, it saves the same file";

    for (int k = 0; k < starts; ++k) {
        SCOPED_TRACE(testing::Message() << "the start refused: " << k + 1 << " of " << starts);
        const QString copy = path(QStringLiteral("refused%1.oztp").arg(k + 1));
        ASSERT_TRUE(QFile::copy(project, copy));
        model()->closeImage();
        waitIdle();
        prompts().reset();
        thread_faults::refuseOne(k);
        loadProject(copy);
        thread_faults::allow();
        EXPECT_EQ(thread_faults::refusals(), 1);
        EXPECT_EQ(model()->regions().size(), 1);
        EXPECT_EQ(model()->forcedEdges().size(), 1);
        handler_->projectSaveSlot();
        for (const auto& asked : prompts().asked())
            ADD_FAILURE() << "asked: " << asked.text.toStdString();
        EXPECT_EQ(contents(copy), original);
    }
}

// While the system gives no thread at all, an opened project's set-up
// waits for one: every save is refused with the reason and writes nothing,
// the file on disk stays whole, and once threads come back the project goes
// on opening by itself, with all it holds.
TEST_F(FileHandlerTest, WhileAProjectWaitsForThreadsNothingIsSavedAndNothingIsLost) {
    const QString project = markedProject();
    const QByteArray original = contents(project);
    QSignalSpy begun(model(), &GmModel::sessionHasBegun);
    {
        thread_faults::ScopedRefusal refusal;
        handler_->loadProject(project);
        ASSERT_TRUE(test_support::waitFor([&] { return thread().isWaitingForThread(); }));
        // Tried again meanwhile, and still waiting.
        QTest::qWait(3 * VardekThread::kThreadRetryMs);
        ASSERT_TRUE(thread().isWaitingForThread());
        ASSERT_GT(thread_faults::refusals(), 1);

        const QString waiting = thread().currentCommand()->description().remove(QLatin1Char('.'));
        expectEverySaveRefused(
            QStringLiteral("Nothing was saved: the system would not start the thread that "
                           "Zeltran 3 needs for \"%1\".\n\nYour work is still here. Close some "
                           "programs; Zeltran 3 tries again by itself. Then save again.")
                .arg(waiting));
        EXPECT_EQ(contents(project), original);
        EXPECT_EQ(QDir(path(QString())).entryList(QDir::Files),
                  QStringList{QStringLiteral("marked.oztp")});
    }
    ASSERT_TRUE(test_support::waitFor([&] { return begun.count() == 1; }));
    waitIdle();
    EXPECT_FALSE(thread().isWaitingForThread());
    prompts().reset();
    handler_->projectSaveSlot();
    EXPECT_TRUE(prompts().asked().isEmpty());
    EXPECT_EQ(contents(project), original);
}

// Opening an image, the system refuses one thread at each moment in turn:
// the image gets its status image and its session all the same, and a
// stroke lays its marks.
TEST_F(FileHandlerTest, AnImageOpenedWhileTheSystemRefusesAnyOneThreadCanBeMarked) {
    const QString file = path(QStringLiteral("halves.png"));
    ASSERT_TRUE(halves(96, 64).save(file));
    const int before = thread_faults::starts();
    open(file);
    const int starts = thread_faults::starts() - before;
    ASSERT_GT(starts, 2);
    for (int k = 0; k < starts; ++k) {
        SCOPED_TRACE(testing::Message() << "the start refused: " << k + 1 << " of " << starts);
        model()->closeImage();
        waitIdle();
        thread_faults::refuseOne(k);
        open(file);
        thread_faults::allow();
        EXPECT_EQ(thread_faults::refusals(), 1);
        ASSERT_FALSE(model()->statusArray()->statusImage().isNull());
        ASSERT_NE(model()->imageSession(), nullptr);
        stroke(QPointF(8, 30), QPointF(30, 30), VkStatusKeep, VkScopeExact);
        EXPECT_GT(countWith(VkStatusKeep), 0);
    }
}

// A photo or a project that another program cuts short while it is read
// (a camera import or a sync tool still writing it), or whose storage fails
// under the read (a network share, a USB stick that drops out), is refused
// as a damaged file is: the message, and the open document as it was.
TEST_F(FileHandlerTest, AFileThatFailsWhileItIsReadIsRefusedAndTheOpenDocumentStays) {
    // Noise, so that the project that holds it is large too.
    const QString first = path(QStringLiteral("first.png"));
    ASSERT_TRUE(test_support::writeNoisyPhoto(first, PhotoKind::Png8));
    open(first);
    const QString project = path(QStringLiteral("first.oztp"));
    saveProjectAs(project);
    const QStringList recentFiles = handler_->recentFiles();
    const QStringList recentProjects = handler_->recentProjects();

    struct Kind {
        const char* name;
        std::function<bool(const QString&)> write;
        bool isProject;
    };
    auto photo = [](PhotoKind kind) {
        return [kind](const QString& file) { return test_support::writeNoisyPhoto(file, kind); };
    };
    const Kind kinds[] = {
        {"8-bit PNG", photo(PhotoKind::Png8), false},
        {"16-bit PNG", photo(PhotoKind::Png16), false},
        {"JPEG", photo(PhotoKind::Jpeg), false},
        {"8-bit TIFF", photo(PhotoKind::Tiff8), false},
        {"16-bit TIFF", photo(PhotoKind::Tiff16), false},
        {"project", [&](const QString& file) { return QFile::copy(project, file); }, true},
    };
    struct Failure {
        const char* name;
        Fault fault;
        bool atHalf; // else at the start
    };
    const Failure failures[] = {
        {"cut to nothing", Fault::CutShort, false},
        {"cut in half", Fault::CutShort, true},
        {"storage failing half-way", Fault::ReadError, true},
    };
    int number = 0;
    for (const Kind& kind : kinds) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(kind.name) + ", " + failure.name);
            const QString file = path(
                QStringLiteral("failing%1.%2").arg(++number).arg(kind.isProject ? "oztp" : "png"));
            ASSERT_TRUE(kind.write(file));
            const qint64 size = QFileInfo(file).size();
            ASSERT_GT(size, 16 * 1024);
            prompts().reset();
            prompts().answer(PromptService::Ok);
            {
                const file_faults::ScopedFault fault(QFile::encodeName(file).constData(),
                                                     failure.fault, failure.atHalf ? size / 2 : 0);
                ASSERT_TRUE(fault.armed());
                if (kind.isProject)
                    handler_->loadProject(file);
                else
                    EXPECT_FALSE(handler_->loadImage(file));
                EXPECT_TRUE(file_faults::struck());
            }
            waitIdle();
            ASSERT_EQ(prompts().asked().size(), 1);
            EXPECT_EQ(prompts().asked()[0].kind, PromptService::Kind::Warning);
            const QString text = prompts().asked()[0].text;
            if (kind.isProject)
                EXPECT_EQ(text, QStringLiteral("Cannot load oztp file\n\n%1\n\nbecause it is "
                                               "damaged")
                                    .arg(file));
            else
                EXPECT_TRUE(text.startsWith(QStringLiteral("Sorry - could not open file ") + file))
                    << text.toStdString();
            ASSERT_NE(model()->sourceImage(), nullptr);
            EXPECT_EQ(model()->sourceImage()->filename(), first);
            EXPECT_EQ(model()->sessionState(), GmModel::OpenedFromImage);
            EXPECT_EQ(handler_->projectPath(), project);
            EXPECT_EQ(handler_->recentFiles(), recentFiles);
            EXPECT_EQ(handler_->recentProjects(), recentProjects);
        }
    }
}

} // namespace
