// What is no file, given where a file belongs: a named pipe, a folder or a
// device, as a picture, a project, a control file or its input, or dropped
// on the canvas. Each is refused at once with the message a file that
// cannot be opened gives, and a pipe is never opened, which would wait for a
// writer and freeze the window: in the program's own objects, and in the
// program started on a pipe (standalone it goes on to its window with the
// message; with a control file it ends as for one it cannot read). A watch
// lets a pipe's reader go, so that a fault fails the test instead of hanging
// it.
#include "files/file_handler.h"
#include "files/named_image.h"
#include "files/receiving/accept_image_drop.h"
#include "model/gm_model.h"
#include "shell/control_file_images.h"
#include "shell/gas_pipe.h"
#include "shell/services/shell_functions.h"
#include "program_process.h"
#include "support/pipe_watch.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using test_support::makePipe;
using test_support::PipeWatch;
using test_support::prompts;

const QString kPipeReason = QStringLiteral("it is a named pipe, not a file");
const QString kFolderReason = QStringLiteral("it is a folder, not a file");
const QString kDeviceReason = QStringLiteral("it is a device, not a file");

// What stands where a file is expected, made at a path.
struct Kind {
    const char* what;
    std::function<bool(const QString&)> make;
    QString reason; // as the refusal gives it
    bool pipe;
};

const Kind kKinds[] = {
    {"a named pipe", makePipe, kPipeReason, true},
    {"a folder", [](const QString& path) { return QDir().mkpath(path); }, kFolderReason, false},
    {"a device", [](const QString& path) { return QFile::link("/dev/null", path); }, kDeviceReason,
     false},
};

bool logSays(const QString& text) {
    const QStringList lines = test_support::logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

class NotAFileTest : public ::testing::Test {
protected:
    NotAFileTest() {
        EXPECT_TRUE(folder_.isValid());
        setReceivedImageHandler([this](const NamedImage& image) { received_ << image; });
    }
    ~NotAFileTest() override { setReceivedImageHandler(nullptr); }

    QTemporaryDir folder_;
    QList<NamedImage> received_;
};

// Every way a file comes in, given each kind of thing that is no file.
TEST_F(NotAFileTest, EveryEntryRefusesItWithTheMessageOfAFileThatCannotBeOpened) {
    FileHandler handler;
    struct Entry {
        const char* what;
        const char* name;
        std::function<void(const QString& path, const QString& reason)> expect;
    };
    const Entry entries[] = {
        {"an image opened by the file handler", "photo.png",
         [&](const QString& path, const QString& reason) {
             handler.loadFile(path);
             ASSERT_EQ(prompts().asked().size(), 1);
             EXPECT_EQ(prompts().asked()[0].kind, PromptService::Kind::Warning);
             EXPECT_EQ(prompts().asked()[0].title, productName());
             EXPECT_TRUE(prompts().asked()[0].text.startsWith(
                 QStringLiteral("Sorry - could not open file ") + path + "\n\n"))
                 << prompts().asked()[0].text.toStdString();
             EXPECT_TRUE(logSays(QStringLiteral("ZtSourceImage: ") + path + ": " + reason));
             EXPECT_EQ(GmModel::instance()->sourceImage(), nullptr);
             EXPECT_TRUE(handler.recentFiles().isEmpty());
         }},
        {"a project loaded by the file handler", "work.oztp",
         [&](const QString& path, const QString& reason) {
             handler.loadFile(path);
             ASSERT_EQ(prompts().asked().size(), 1);
             EXPECT_EQ(prompts().asked()[0].title, productName());
             EXPECT_EQ(prompts().asked()[0].text, QStringLiteral("Could not open file\n") + path);
             EXPECT_TRUE(logSays(QStringLiteral("Loading project ") + path + ": " + reason));
             EXPECT_TRUE(handler.projectPath().isEmpty());
             EXPECT_TRUE(handler.recentProjects().isEmpty());
         }},
        {"a control file", "job.oztx",
         [](const QString& path, const QString&) {
             GasPipe controlFile(path);
             try {
                 controlFile.load();
                 ADD_FAILURE() << "taken";
             } catch (const QString& text) {
                 EXPECT_EQ(text, QStringLiteral("Unable to open XML control file: ") + path);
             }
             EXPECT_TRUE(prompts().asked().isEmpty());
         }},
        {"a control file's input image", "in.png",
         [](const QString& path, const QString& reason) {
             ControlFileImages images;
             QString error;
             EXPECT_FALSE(images.load(path, &error));
             EXPECT_EQ(error,
                       QStringLiteral("Cannot read the input image ") + path + ": " + reason);
             EXPECT_TRUE(images.sourceView().isEmpty());
         }},
        {"a file dropped on the canvas", "dropped.png",
         [&](const QString& path, const QString& reason) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(path)});
             QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             acceptImageDrop(&drop);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_TRUE(received_.isEmpty());
             ASSERT_EQ(prompts().asked().size(), 1);
             EXPECT_EQ(prompts().asked()[0].text, QStringLiteral("Image could not be opened"));
             EXPECT_TRUE(logSays(QStringLiteral("Dropped file ") + path + ": " + reason));
         }},
    };
    for (const Kind& kind : kKinds) {
        for (const Entry& entry : entries) {
            SCOPED_TRACE(std::string(entry.what) + " that is " + kind.what);
            const QString path = QDir(folder_.path())
                                     .filePath(QString::fromLatin1(kind.what).replace(' ', '-') +
                                               "/" + QString::fromLatin1(entry.name));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            ASSERT_TRUE(kind.make(path));
            prompts().reset();
            prompts().setStrict(false);
            PipeWatch watch(kind.pipe ? QStringList{path} : QStringList());
            entry.expect(path, kind.reason);
            EXPECT_FALSE(watch.readerCame()) << "the pipe was opened";
        }
    }
}

using NamedPipeStartTest = ProgramProcessTest;

TEST_F(NamedPipeStartTest, StandaloneThePictureIsRefusedWithItsMessageAndTheProgramGoesOn) {
    const QString pipe = path("photo.png");
    ASSERT_TRUE(makePipe(pipe));
    PipeWatch watch({pipe});
    start({pipe});
    const QString refused =
        QStringLiteral("ZtSourceImage: ") + pipe + QStringLiteral(": ") + kPipeReason;
    EXPECT_TRUE(test_support::waitFor([&] { return log().contains(refused); }, 60000))
        << log().toStdString();
    // Still running: the message waits for the user over the window.
    EXPECT_EQ(program_.state(), QProcess::Running);
    EXPECT_FALSE(watch.readerCame()) << "the pipe was opened";
}

TEST_F(NamedPipeStartTest, AControlFileOrItsInputThatIsAPipeEndsTheStart) {
    const QString pipe = path("pipe");
    ASSERT_TRUE(makePipe(pipe));
    const QString job = path("job.oztx");
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<job><in id='imageIn' src='pipe'/><out id='imageOut' src='out.png'/></job>");
    }
    struct Case {
        const char* what;
        QString controlFile;
        QString logged;
    };
    const Case cases[] = {
        {"the control file", pipe, QStringLiteral("Unable to open XML control file: ") + pipe},
        {"its input", job,
         QStringLiteral("Cannot read the input image ") + pipe + QStringLiteral(": ") +
             kPipeReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipeWatch watch({pipe});
        EXPECT_EQ(runToEnd({QStringLiteral("--xmlgp"), c.controlFile}), 12);
        EXPECT_TRUE(log().contains(c.logged)) << log().toStdString();
        EXPECT_FALSE(watch.readerCame()) << "the pipe was opened";
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

} // namespace
