// The host bridge over real shared-memory sections in this process: what the
// program holds, what goes back and when, and requests it must refuse; and
// the program's application object as a host's worker over such sections.
#include "files/image_limits.h"
#include "shell/host_bridge.h"
#include "shell/host_section.h"
#include "shell/program_run.h"
#include "host_sections.h"
#include "program_environment.h"
#include "support/file_faults.h"
#include "support/small_filesystem.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using file_faults::Fault;

using host_sections::contentsOf;
using host_sections::hugePageSection;
using host_sections::reopened;

// A shared-memory section as a host makes one, closed with the test. An
// inherited one stays open in the programs the test starts.
class Section {
public:
    explicit Section(const QByteArray& bytes, bool inherited = false) {
        fd_ = ::memfd_create("host-section", (inherited ? 0 : MFD_CLOEXEC) | MFD_ALLOW_SEALING);
        if (fd_ >= 0 && !bytes.isEmpty()) {
            EXPECT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
        }
    }
    ~Section() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    QByteArray bytes() const {
        QByteArray bytes(int(::lseek(fd_, 0, SEEK_END)), '\0');
        EXPECT_EQ(::pread(fd_, bytes.data(), size_t(bytes.size()), 0), bytes.size());
        return bytes;
    }
    // Seals the section (F_SEAL_WRITE: no more writes by anyone).
    bool seal(int seals) { return ::fcntl(fd_, F_ADD_SEALS, seals) == 0; }
    // A second descriptor of the same section that can only read it.
    int reopenReadOnly() const { return reopened(fd_, O_RDONLY); }

private:
    int fd_ = -1;
};

// A descriptor of `section` that the system writes only at its end
// (O_APPEND), as a host hands over one it reopened for appending.
int appendingDescriptor(int section, bool inherited = false) {
    return reopened(section, O_RDWR | O_APPEND | (inherited ? 0 : O_CLOEXEC));
}

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

HostRequest requestFor(const Section& result, const Section& source, int width, int height,
                       int bits, bool little = false) {
    HostRequest request;
    request.resultFd = result.fd();
    request.sourceFd = source.fd();
    request.width = width;
    request.height = height;
    request.bits = bits;
    request.littleEndian = little;
    request.name = QStringLiteral("Layer 1");
    return request;
}

TEST(HostRequest, DescriptorsAreHexadecimalAndEveryNumberMustBeWhole) {
    const char* argv[] = {"cutout", "--gp", "1a",     "B",       "640",
                          "480",    "16",   "little", "Layer 1", nullptr};
    HostRequest request = hostRequestOf(9, argv);
    EXPECT_EQ(request.resultFd, 0x1a);
    EXPECT_EQ(request.sourceFd, 0xb);
    EXPECT_EQ(request.width, 640);
    EXPECT_EQ(request.height, 480);
    EXPECT_EQ(request.bits, 16);
    EXPECT_TRUE(request.littleEndian);
    EXPECT_EQ(request.name, QStringLiteral("Layer 1"));

    const char* bad[] = {"cutout", "--gp", "zz", "", "64x", "-", "8", "big", "n", nullptr};
    request = hostRequestOf(9, bad);
    EXPECT_EQ(request.resultFd, -1);
    EXPECT_EQ(request.sourceFd, -1);
    EXPECT_EQ(request.width, 0);
    EXPECT_EQ(request.height, 0);
    EXPECT_FALSE(request.littleEndian);
}

TEST(HostBridge, EightBitPixelsAreHeldBlueGreenRedAlpha) {
    Section source(bytesOf({10, 20, 30, 255, 1, 2, 3, 4}));
    Section result(bytesOf({40, 50, 60, 70, 5, 6, 7, 8}));
    HostBridge bridge(requestFor(result, source, 2, 1, 8));
    QString error;
    ASSERT_EQ(bridge.load(&error), HostLoad::Taken) << error.toStdString();

    const uchar* held = bridge.sourceView8().row(0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(held), 8),
              bytesOf({30, 20, 10, 255, 3, 2, 1, 4}));
    const uchar* working = bridge.resultView8().row(0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(working), 8),
              bytesOf({60, 50, 40, 70, 7, 6, 5, 8}));
    EXPECT_TRUE(bridge.sourceView16().isEmpty());
}

struct WriteBackCase {
    const char* name;
    int resultCode;
    bool throwWhileRunning;
    bool written;
};

TEST(HostBridge, OnlyAnAppliedResultReachesTheHostAndUntouchedPixelsReturnUnchanged) {
    const WriteBackCase cases[] = {
        {"apply", ResultApply, false, true},
        {"discarded", ResultDiscarded, false, false},
        {"nothing to apply", ResultNothingToApply, false, false},
        {"undecided", ResultUndecided, false, false},
        {"exception", ResultApply, true, false},
    };
    const QByteArray hostResult = bytesOf({40, 50, 60, 70, 5, 6, 7, 8, 9, 10, 11, 12});
    for (const WriteBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Section source(bytesOf({10, 20, 30, 255, 1, 2, 3, 4, 0, 0, 0, 0}));
        Section result(hostResult);
        HostBridge bridge(requestFor(result, source, 3, 1, 8));
        ProgramSteps steps;
        steps.init = [&] { ASSERT_EQ(bridge.load(), HostLoad::Taken); };
        steps.run = [&] {
            // The cut-out changes the middle pixel only.
            uchar* pixel = bridge.resultView8().row(0) + 4;
            pixel[0] = 100; // blue
            pixel[3] = 0;   // alpha
            if (c.throwWhileRunning) throw std::runtime_error("failed");
            return 0;
        };
        steps.resultCode = [&] { return c.resultCode; };
        steps.deliverResult = [&] { return bridge.writeBack(); };
        runProgram(HostBridgeMode, steps);

        const QByteArray expected =
            c.written ? bytesOf({40, 50, 60, 70, 5, 6, 100, 0, 9, 10, 11, 12}) : hostResult;
        EXPECT_EQ(result.bytes(), expected);
    }
}

struct SixteenBitCase {
    const char* name;
    bool little;
    quint16 held;
};

TEST(HostBridge, SixteenBitSamplesAreReadAndWrittenInTheHostsByteOrder) {
    const SixteenBitCase cases[] = {{"big", false, 0x0102}, {"little", true, 0x0201}};
    // One pixel: red 01 02, green 03 04, blue 05 06, alpha 80 00.
    const QByteArray hostPixel = bytesOf({1, 2, 3, 4, 5, 6, 0x80, 0});
    for (const SixteenBitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Section source(hostPixel);
        Section result(hostPixel);
        HostBridge bridge(requestFor(result, source, 1, 1, 16, c.little));
        ASSERT_EQ(bridge.load(), HostLoad::Taken);

        const quint16* held = bridge.sourceView16().row(0);
        EXPECT_EQ(held[2], c.held); // red is the third channel in memory
        EXPECT_EQ(bridge.resultView16().row(0)[2], c.held);
        EXPECT_EQ(held[3], c.little ? 0x0080 : 0x8000);

        ASSERT_TRUE(bridge.writeBack());
        EXPECT_EQ(result.bytes(), hostPixel);
        EXPECT_EQ(source.bytes(), hostPixel);
    }
}

// A request that names no image is refused (the window opens without one);
// sections that cannot hold the image it names fail the start.
TEST(HostBridge, RequestsThatDoNotFitTheirSectionsBuildNothingAndWriteNothing) {
    const QByteArray twoPixels(8, char(7));
    struct Case {
        const char* name;
        int width;
        int height;
        int bits;
        int sectionBytes;
        bool badDescriptor;
        HostLoad outcome;
    };
    const Case cases[] = {
        {"width 0", 0, 2, 8, 8, false, HostLoad::Refused},
        {"negative height", 2, -1, 8, 8, false, HostLoad::Refused},
        {"12 bits", 2, 1, 12, 16, false, HostLoad::Refused},
        {"one byte short", 2, 1, 8, 7, false, HostLoad::Failed},
        {"16 bits need twice the bytes", 2, 1, 16, 8, false, HostLoad::Failed},
        {"overflow", INT_MAX, INT_MAX, 16, 8, false, HostLoad::Refused},
        {"bad descriptor", 2, 1, 8, 8, true, HostLoad::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = twoPixels.left(c.sectionBytes).leftJustified(c.sectionBytes, 7);
        Section source(bytes);
        Section result(bytes);
        HostRequest request = requestFor(result, source, c.width, c.height, c.bits);
        if (c.badDescriptor) request.sourceFd = 0x7ffe;
        HostBridge bridge(request);
        QString error;
        EXPECT_EQ(bridge.load(&error), c.outcome);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(bridge.isLoaded());
        EXPECT_TRUE(bridge.sourceView8().isEmpty());
        EXPECT_TRUE(bridge.resultView16().isEmpty());
        EXPECT_FALSE(bridge.writeBack());
        EXPECT_EQ(result.bytes(), bytes);
    }
}

// The host's sizes are held to the limit every file is: a request beyond it
// takes nothing, whatever its sections hold.
TEST(HostBridge, AnImageBeyondThePixelLimitIsNotTaken) {
    struct Case {
        const char* name;
        int width;
        int height;
        int bits;
        qint64 limit;
        bool taken;
    };
    const Case cases[] = {
        {"8 bits at a lowered limit", 2, 1, 8, 2, true},
        {"8 bits beyond it", 3, 1, 8, 2, false},
        {"16 bits beyond it", 3, 1, 16, 2, false},
        {"20000 x 15000", 20000, 15000, 8, image_limits::kMaxPixels, false},
    };
    const QByteArray threePixels(3 * 8, char(7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const image_limits::ScopedPixelLimit limit(c.limit);
        Section source(threePixels);
        Section result(threePixels);
        HostBridge bridge(requestFor(result, source, c.width, c.height, c.bits));
        QString error;
        EXPECT_EQ(bridge.load(&error), c.taken ? HostLoad::Taken : HostLoad::Refused)
            << error.toStdString();
        if (c.taken) continue;
        EXPECT_EQ(error.toStdString(),
                  QStringLiteral("a picture of %1 x %2 pixels is beyond the limit")
                      .arg(c.width)
                      .arg(c.height)
                      .toStdString());
        EXPECT_FALSE(bridge.isLoaded());
        EXPECT_TRUE(bridge.sourceView8().isEmpty());
        EXPECT_TRUE(bridge.sourceView16().isEmpty());
    }
}

// A result section that could never take the result is found at the start,
// before the user works, and left as it was.
TEST(HostBridge, AResultSectionThatCannotTakeTheResultIsFoundAtTheStartAndStaysAsItWas) {
    const QByteArray pixel = bytesOf({1, 2, 3, 4});
    struct Case {
        const char* name;
        std::function<int(Section&)> resultFd;
        QString reason;
    };
    const Case cases[] = {
        {"a descriptor that can only read it", [](Section& s) { return s.reopenReadOnly(); },
         QStringLiteral("it is open only for reading, so the cut-out cannot be written into it")},
        {"a descriptor that only names it",
         [](Section& s) { return reopened(s.fd(), O_PATH | O_CLOEXEC); },
         QStringLiteral("it is open neither for reading nor for writing")},
        {"sealed against writing", [](Section& s) { return s.seal(F_SEAL_WRITE) ? s.fd() : -1; },
         QStringLiteral("Operation not permitted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section source(pixel);
        Section result(pixel);
        HostRequest request = requestFor(result, source, 1, 1, 8);
        request.resultFd = c.resultFd(result);
        ASSERT_GE(request.resultFd, 0);
        HostBridge bridge(request);
        QString error;
        EXPECT_EQ(bridge.load(&error), HostLoad::Failed);
        EXPECT_EQ(error, QStringLiteral("The result section (shared memory): ") + c.reason);
        EXPECT_FALSE(bridge.isLoaded());
        EXPECT_TRUE(bridge.sourceView8().isEmpty());
        EXPECT_TRUE(bridge.resultView8().isEmpty());
        EXPECT_EQ(result.bytes(), pixel);
        if (request.resultFd != result.fd()) ::close(request.resultFd);
    }
}

// A section the host seals after the start: the write the user's Apply
// makes fails the run, saying why, and the section stays as it was.
TEST(HostBridge, AResultSectionThatRefusesTheWriteFailsTheRunSayingWhy) {
    const QByteArray pixel = bytesOf({1, 2, 3, 4});
    Section source(pixel);
    Section result(pixel);
    HostBridge bridge(requestFor(result, source, 1, 1, 8));
    QString error;
    ProgramSteps steps;
    steps.init = [&] { ASSERT_EQ(bridge.load(), HostLoad::Taken); };
    steps.run = [&] {
        bridge.resultView8().row(0)[0] = 99;
        return result.seal(F_SEAL_WRITE) ? 0 : 1;
    };
    steps.resultCode = [] { return int(ResultApply); };
    steps.deliverResult = [&] { return bridge.writeBack(&error); };
    EXPECT_EQ(runProgram(HostBridgeMode, steps), 12);
    EXPECT_EQ(error, QStringLiteral("The result section (shared memory): Operation not permitted"));
    EXPECT_EQ(result.bytes(), pixel);
}

// A host that shrinks a section, or one whose storage fails, while the
// program reads it: the start ends with the reason, and nothing is held.
TEST(HostBridge, ASectionThatFailsWhileItIsReadEndsTheStartSayingWhy) {
    constexpr int kSide = 64;
    struct Case {
        const char* name;
        int bits;
        bool source; // else the result section fails
        Fault fault;
        const char* reason; // after "The source section (shared memory): ", or the result's
    };
    const Case cases[] = {
        {"source cut short", 8, true, Fault::CutShort,
         "it ended after 8192 of 16384 bytes: it was cut short while it was read"},
        {"result cut short", 8, false, Fault::CutShort,
         "it ended after 8192 of 16384 bytes: it was cut short while it was read"},
        {"16-bit source failing", 16, true, Fault::ReadError, "Input/output error"},
        {"16-bit result failing", 16, false, Fault::ReadError, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes(kSide * kSide * c.bits / 2, char(7));
        Section source(bytes);
        Section result(bytes);
        HostBridge bridge(requestFor(result, source, kSide, kSide, c.bits));
        QString error;
        {
            const file_faults::ScopedFault fault((c.source ? source : result).fd(), c.fault,
                                                 bytes.size() / 2);
            ASSERT_TRUE(fault.armed());
            EXPECT_EQ(bridge.load(&error), HostLoad::Failed);
            EXPECT_TRUE(file_faults::struck());
        }
        EXPECT_EQ(error,
                  QStringLiteral("The %1 section (shared memory): %2")
                      .arg(QLatin1String(c.source ? "source" : "result"), QLatin1String(c.reason)));
        EXPECT_FALSE(bridge.isLoaded());
        EXPECT_TRUE(bridge.sourceView8().isEmpty());
        EXPECT_TRUE(bridge.sourceView16().isEmpty());
        EXPECT_TRUE(bridge.resultView16().isEmpty());
    }
}

// Sections made as sparse files (ftruncate) on a filesystem without room for
// them, as on a full /dev/shm: a source section reads as what it holds, but
// a result section that could not take the result ends the start.
TEST(HostBridge, ASectionWithoutRoomBehindItIsReadButCannotReceiveTheResult) {
    constexpr int kSide = 64; // 16 KB at 8 bits, on a filesystem of one page
    const qint64 bytes = kSide * kSide * 4;
    QString why;
    auto sparseSection = [&] {
        const int fd = test_support::fileOnSmallFilesystem(4096, &why);
        if (fd >= 0 && ::ftruncate(fd, bytes) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return -1;
        }
        return fd;
    };
    const int sparse = sparseSection();
    if (sparse < 0)
        GTEST_SKIP() << "no small filesystem can be mounted here: " << why.toStdString();
    const QByteArray picture(int(bytes), char(9));

    {
        SCOPED_TRACE("the result section");
        Section source(picture);
        Section holder{QByteArray()};
        HostRequest request = requestFor(holder, source, kSide, kSide, 8);
        request.resultFd = sparse;
        HostBridge bridge(request);
        QString error;
        EXPECT_EQ(bridge.load(&error), HostLoad::Failed);
        EXPECT_EQ(error,
                  QStringLiteral("The result section (shared memory): No space left on device"));
        EXPECT_TRUE(bridge.resultView8().isEmpty());
        // Written over itself, a block at a time, it finds no room either.
        error.clear();
        EXPECT_FALSE(host_section::rewrite(sparse, quint64(bytes), "result", &error));
        EXPECT_EQ(error,
                  QStringLiteral("The result section (shared memory): No space left on device"));
    }
    {
        SCOPED_TRACE("the source section");
        Section result(picture);
        Section holder{QByteArray()};
        HostRequest request = requestFor(result, holder, kSide, kSide, 8);
        request.sourceFd = sparse;
        HostBridge bridge(request);
        QString error;
        ASSERT_EQ(bridge.load(&error), HostLoad::Taken) << error.toStdString();
        const PixelView8 held = bridge.sourceView8();
        EXPECT_TRUE(std::all_of(held.pixels, held.pixels + bytes, [](uchar b) { return b == 0; }));
        EXPECT_EQ(bridge.resultView8().row(0)[0], 9);
    }
    ::close(sparse);
}

// Where the system cannot reserve a section's space, its own bytes are
// written back over themselves: nothing it holds changes.
TEST(HostBridge, ASectionWrittenOverItselfKeepsWhatItHolds) {
    QByteArray bytes(3 * (1 << 20) + 5, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 4096);
    Section section(bytes);
    QString error;
    EXPECT_TRUE(host_section::rewrite(section.fd(), quint64(bytes.size()), "result", &error))
        << error.toStdString();
    EXPECT_EQ(section.bytes(), bytes);
}

// A host hands the result section over on a descriptor it opened as it
// chose: shared memory (a memfd, a file in /dev/shm), a regular file or huge
// pages, for reading, writing or both, appending or not. Only one open for
// reading and writing takes the result, in place (an appending one too, not
// after the section's end); any other is refused at the start, saying why,
// and no descriptor of the program's own makes up for the access the host
// withheld. Either way the start leaves the section's size and bytes as
// they were.
TEST(HostBridge, AResultSectionTakesTheResultInPlaceOnlyWithTheAccessTheHostGave) {
    const QByteArray pixels = bytesOf({1, 2, 3, 4, 5, 6, 7, 8});
    struct Access {
        const char* name;
        int flags;
        QString refusal; // empty: the result is taken
    };
    const Access accesses[] = {
        {"read-only", O_RDONLY,
         QStringLiteral("it is open only for reading, so the cut-out cannot be written into it")},
        {"write-only", O_WRONLY,
         QStringLiteral("it is open only for writing, so what it holds, which the cut-out starts "
                        "from, cannot be read")},
        {"read-write", O_RDWR, QString()},
    };
    for (const host_sections::Kind kind : host_sections::kEveryKind) {
        for (const Access& access : accesses) {
            for (const bool appending : {false, true}) {
                const std::string row = std::string(host_sections::kindName(kind)) + ", " +
                                        access.name + (appending ? ", appending" : "");
                SCOPED_TRACE(row);
                host_sections::KindSection section(kind, pixels);
                if (section.fd() < 0) {
                    std::printf("skipped: %s: %s\n", row.c_str(), qPrintable(section.why()));
                    continue;
                }
                const QByteArray before = section.contents();
                Section source(pixels);
                HostRequest request = requestFor(source, source, 2, 1, 8);
                request.resultFd =
                    section.reopen(access.flags | (appending ? O_APPEND : 0) | O_CLOEXEC);
                ASSERT_GE(request.resultFd, 0);
                HostBridge bridge(request);
                QString error;
                const HostLoad loaded = bridge.load(&error);
                EXPECT_EQ(section.contents(), before);
                const QString named =
                    QStringLiteral("The result section (%1%2)")
                        .arg(host_sections::programsName(kind),
                             QLatin1String(appending ? ", opened for appending" : ""));
                if (access.refusal.isEmpty()) {
                    ASSERT_EQ(loaded, HostLoad::Taken) << error.toStdString();
                    bridge.resultView8().row(0)[0] = 99; // the first pixel's blue
                    EXPECT_TRUE(bridge.writeBack(&error)) << error.toStdString();
                    QByteArray expected = before;
                    expected[2] = char(99);
                    EXPECT_EQ(section.contents(), expected);
                } else {
                    EXPECT_EQ(loaded, HostLoad::Failed);
                    EXPECT_EQ(error.toStdString(),
                              (named + QStringLiteral(": ") + access.refusal).toStdString());
                    EXPECT_FALSE(bridge.isLoaded());
                    EXPECT_TRUE(bridge.resultView8().isEmpty());
                }
                // Whatever its access, a section is named with its kind.
                EXPECT_FALSE(host_section::holds(request.resultFd, quint64(before.size()) + 1,
                                                 "result", &error));
                EXPECT_EQ(error.toStdString(),
                          QStringLiteral("%1 holds %2 bytes, the image needs %3")
                              .arg(named)
                              .arg(before.size())
                              .arg(before.size() + 1)
                              .toStdString());
                ::close(request.resultFd);
            }
        }
    }
}

// Sections of huge-page shared memory, which can be read through their
// descriptors but not written: read as any, and the result written in
// place through a mapping.
TEST(HostBridge, HugePageSectionsAreReadAndTakeTheResult) {
    constexpr int kSide = 64;
    QByteArray picture(kSide * kSide * 4, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 + i / 256);
    QString why;
    const int source = hugePageSection(picture, false, &why);
    if (source < 0) GTEST_SKIP() << why.toStdString();
    const int result = hugePageSection(picture, false, &why);
    if (result < 0) {
        ::close(source);
        GTEST_SKIP() << why.toStdString();
    }
    const QByteArray before = contentsOf(result);
    Section holder{QByteArray()};
    HostRequest request = requestFor(holder, holder, kSide, kSide, 8);
    request.sourceFd = source;
    request.resultFd = result;
    HostBridge bridge(request);
    QString error;
    ASSERT_EQ(bridge.load(&error), HostLoad::Taken) << error.toStdString();
    EXPECT_EQ(contentsOf(result), before);
    // Our blue is the host's third byte of a pixel.
    EXPECT_EQ(bridge.sourceView8().row(kSide - 1)[4 * (kSide - 1)],
              uchar(picture.at(picture.size() - 2)));
    for (int y = 0; y < kSide; ++y)
        bridge.resultView8().row(y)[0] = uchar(y);
    ASSERT_TRUE(bridge.writeBack(&error)) << error.toStdString();
    QByteArray expected = before;
    for (int y = 0; y < kSide; ++y)
        expected[y * kSide * 4 + 2] = char(y);
    EXPECT_EQ(contentsOf(result), expected);
    ::close(source);
    ::close(result);
}

// A huge-page result section that could never take the result is found at
// the start, and the log names its kind and why.
TEST(HostBridge, AHugePageResultSectionThatCannotTakeTheResultSaysWhy) {
    const QByteArray pixel = bytesOf({1, 2, 3, 4});
    QString why;
    const int probe = hugePageSection(pixel, false, &why);
    if (probe < 0) GTEST_SKIP() << why.toStdString();
    ::close(probe);
    // As many pixels as every huge page the machine may give holds, and one
    // page more: whatever other programs hold or free meanwhile.
    long pages = -1;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly | QIODevice::Text))
        for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine())
            if (line.startsWith("HugePages_Total:")) pages = line.mid(16).trimmed().toLong();
    QFile overcommit(QStringLiteral("/proc/sys/vm/nr_overcommit_hugepages"));
    if (pages >= 0 && overcommit.open(QIODevice::ReadOnly | QIODevice::Text))
        pages += overcommit.readAll().trimmed().toLong();
    struct Case {
        const char* name;
        int side;
        std::function<int(int)> prepare; // the section made unfit; the descriptor handed over
        QString reason;
    };
    const int beyond = pages >= 0 ? int(std::ceil(std::sqrt((pages + 1) * 524288.0))) : 0;
    const Case cases[] = {
        {"sealed against writing", 1,
         [](int fd) { return ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE) == 0 ? fd : -1; },
         QStringLiteral("Operation not permitted")},
        {"a descriptor that can only read it", 1,
         [](int fd) { return reopened(fd, O_RDONLY | O_CLOEXEC); },
         QStringLiteral("it is open only for reading, so the cut-out cannot be written into it")},
        {"more than all the huge pages", beyond,
         [beyond](int fd) {
             const off_t bytes = off_t(beyond) * beyond * 4;
             const off_t page = off_t(2) << 20;
             return ::ftruncate(fd, (bytes + page - 1) / page * page) == 0 ? fd : -1;
         },
         QStringLiteral("No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int section = hugePageSection(pixel, false, &why);
        ASSERT_GE(section, 0) << why.toStdString();
        const int handed = c.side > 0 ? c.prepare(section) : -1;
        if (handed < 0) {
            ::close(section);
            ADD_FAILURE() << "the section could not be made unfit";
            continue;
        }
        // The source as large as the image, with nothing behind its pages.
        Section source{QByteArray()};
        ASSERT_EQ(::ftruncate(source.fd(), off_t(c.side) * c.side * 4), 0);
        HostRequest request = requestFor(source, source, c.side, c.side, 8);
        request.resultFd = handed;
        HostBridge bridge(request);
        QString error;
        EXPECT_EQ(bridge.load(&error), HostLoad::Failed);
        EXPECT_EQ(error,
                  QStringLiteral("The result section (huge-page shared memory): ") + c.reason);
        EXPECT_EQ(contentsOf(section).left(4), pixel);
        if (handed != section) ::close(handed);
        ::close(section);
    }
}

TEST(HostBridge, AResultSectionThatShrankIsNotWritten) {
    const QByteArray pixels = bytesOf({1, 2, 3, 4, 5, 6, 7, 8});
    Section source(pixels);
    Section result(pixels);
    HostBridge bridge(requestFor(result, source, 2, 1, 8));
    ASSERT_EQ(bridge.load(), HostLoad::Taken);
    ASSERT_EQ(::ftruncate(result.fd(), 4), 0);
    QString error;
    EXPECT_FALSE(bridge.writeBack(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(result.bytes(), pixels.left(4));
}

// ---------------------------------------------------------------------------
// The program as a host's worker
// ---------------------------------------------------------------------------

// The picture a host hands over: an orange left half and a blue right half, opaque.
QRgb pictureAt(int x, int width) {
    return x < width / 2 ? qRgb(230, 140, 40) : qRgb(40, 90, 200);
}

// An 8-bit sample in the host's range: 0 to 255, or 0 to 32768 at 16 bits.
int hostSample(int value, int bits) {
    return bits == 8 ? value : (value * 32768 + 127) / 255;
}

// The host's section of the picture: rows packed, red, green, blue, alpha,
// 16-bit samples in the byte order the host names.
QByteArray hostPicture(int width, int height, int bits, bool little) {
    QByteArray bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = pictureAt(x, width);
            for (int value : {qRed(rgb), qGreen(rgb), qBlue(rgb), 255}) {
                const int sample = hostSample(value, bits);
                if (bits == 8)
                    bytes.append(char(sample));
                else if (little)
                    bytes.append(char(sample & 0xff)).append(char(sample >> 8));
                else
                    bytes.append(char(sample >> 8)).append(char(sample & 0xff));
            }
        }
    return bytes;
}

// Sample `channel` (red, green, blue, alpha) of pixel (x, y) in a host's section.
int hostSampleAt(const QByteArray& section, int width, int bits, bool little, int x, int y,
                 int channel) {
    const int index = (y * width + x) * 4 + channel;
    if (bits == 8) return uchar(section.at(index));
    const int first = uchar(section.at(index * 2)), second = uchar(section.at(index * 2 + 1));
    return little ? first | second << 8 : first << 8 | second;
}

// How the host made its sections.
enum class Sections { SharedMemory, ResultForAppending, HugePages };

struct AppliedCase {
    const char* name;
    int bits;
    bool little;
    Sections sections;
};

TEST(HostBridgeRun, APaintedAndAppliedImageGoesBackCutOutAtEitherDepthAndByteOrder) {
    const AppliedCase cases[] = {
        {"8 bits", 8, false, Sections::SharedMemory},
        {"16 bits, big-endian", 16, false, Sections::SharedMemory},
        {"16 bits, little-endian", 16, true, Sections::SharedMemory},
        {"8 bits, the result opened for appending", 8, false, Sections::ResultForAppending},
        {"16 bits, huge pages", 16, true, Sections::HugePages},
    };
    constexpr int kWidth = 160, kHeight = 120;
    const int fullAlpha[] = {255, 32768};
    for (const AppliedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray picture = hostPicture(kWidth, kHeight, c.bits, c.little);
        Section sharedSource(picture, true);
        Section sharedResult(picture, true);
        int source = sharedSource.fd(), result = sharedResult.fd();
        if (c.sections == Sections::ResultForAppending)
            result = appendingDescriptor(sharedResult.fd(), true);
        if (c.sections == Sections::HugePages) {
            QString why;
            source = hugePageSection(picture, true, &why);
            result = source < 0 ? -1 : hugePageSection(picture, true, &why);
            if (result < 0) {
                if (source >= 0) ::close(source);
                std::printf("skipped: %s: %s\n", c.name, qPrintable(why));
                continue;
            }
        }
        ASSERT_GE(result, 0);
        const QByteArray resultBefore = contentsOf(result);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());

        QProcess program;
        program.setProcessEnvironment(programEnvironment(home));
        program.start(QStringLiteral(HOST_APPLY_PROBE),
                      {QStringLiteral("--gp"), QString::number(result, 16),
                       QString::number(source, 16), QString::number(kWidth),
                       QString::number(kHeight), QString::number(c.bits),
                       QLatin1String(c.little ? "little" : "big"), QStringLiteral("Layer 1")});
        const bool ended = program.waitForFinished(300000);
        if (!ended) program.kill();
        ASSERT_TRUE(ended) << program.readAllStandardError().toStdString();
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

        EXPECT_EQ(contentsOf(source).left(picture.size()), picture);
        // In place: the section's size stays, and so does what lies beyond the picture.
        const QByteArray back = contentsOf(result);
        ASSERT_EQ(back.size(), resultBefore.size());
        EXPECT_EQ(back.mid(picture.size()), resultBefore.mid(picture.size()));
        // Along the middles of the strokes, away from their ends: the keep
        // stroke's pixels keep their colour and are opaque, the delete
        // stroke's are clear.
        QVector<QVector<int>> kept, keptExpected;
        QVector<int> deletedAlphas;
        for (int i = 1; i < 8; ++i) {
            const int x = kWidth / 8 + kWidth / 4 * i / 8;
            const QRgb colour = pictureAt(x, kWidth);
            keptExpected << QVector<int>{hostSample(qRed(colour), c.bits),
                                         hostSample(qGreen(colour), c.bits),
                                         hostSample(qBlue(colour), c.bits), fullAlpha[c.bits / 16]};
            QVector<int> samples;
            for (int channel = 0; channel < 4; ++channel)
                samples << hostSampleAt(back, kWidth, c.bits, c.little, x, kHeight / 2, channel);
            kept << samples;
            deletedAlphas << hostSampleAt(back, kWidth, c.bits, c.little,
                                          kWidth * 5 / 8 + kWidth / 4 * i / 8, kHeight / 2, 3);
        }
        EXPECT_EQ(kept, keptExpected);
        EXPECT_EQ(deletedAlphas, QVector<int>(7, 0));
        if (source != sharedSource.fd()) ::close(source);
        if (result != sharedResult.fd()) ::close(result);
    }
}

} // namespace
