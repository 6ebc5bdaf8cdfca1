// The program started on a control file that names no output it could write
// the cut-out to: the start ends at once, as for an input it cannot read,
// before the user could do work that could never be applied.
#include "program_process.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using ControlFileStartTest = ProgramProcessTest;

TEST_F(ControlFileStartTest, AControlFileThatNamesNoOutputEndsTheStart) {
    QImage input(4, 3, QImage::Format_ARGB32);
    input.fill(QColor(90, 120, 60));
    ASSERT_TRUE(input.save(path("in.png"), "PNG"));
    ASSERT_TRUE(QDir(home_.path()).mkdir("folder"));

    struct Case {
        const char* what;
        const char* output; // the control file's output element
        QString logged;
    };
    const QString job = path("job.oztx");
    const QString noOutput = QStringLiteral("The control file %1 names no output image").arg(job);
    const Case cases[] = {
        {"no output element", "", noOutput},
        {"an output element without src", "<image id='imageOut'/>", noOutput},
        {"an empty src", "<image id='imageOut' src=''/>", noOutput},
        {"a folder", "<image id='imageOut' src='folder'/>",
         QStringLiteral("The output image %1 of the control file %2 is a folder")
             .arg(path("folder"), job)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("<job><image id='imageIn' src='in.png'/>") + c.output + "</job>");
        file.close();
        // Each run's own log.
        ASSERT_TRUE(QDir(path("data")).removeRecursively());
        EXPECT_EQ(runToEnd({QStringLiteral("--xmlgp"), job}), 12);
        EXPECT_TRUE(log().contains(c.logged)) << log().toStdString();
        EXPECT_TRUE(QDir(path("folder")).isEmpty());
    }
}

} // namespace
