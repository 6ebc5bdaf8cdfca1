// Opening a photograph as the user does, up to the picture on the screen: a
// 24-megapixel camera JPEG stored sideways (Exif orientation 6) decoded,
// turned upright and reduced to its workspace copy; an 8-bit RGB PNG of the
// same size; and a 16-bit RGB PNG read at 16 bits, shown at 8 and reduced.
// 24 megapixels give the document the resolution factor 8.
//
// The memory an open takes at its peak, for both PNGs and a 16-bit TIFF of
// the same pixels: files are read, never mapped, and reading them must add
// little to the peak. Counters:
// peak_MB, the process's resident memory at the open's peak (what the
// system sees); rise_MB, that peak less what was resident before; file_MB,
// the file's size. Linux only (/proc/self/status), and one iteration each.
//
// The inputs are a real photograph scaled up to 6000 x 4000, written once to
// a temporary folder; the 16-bit files carry noise in their low bytes as a
// camera's would. The 8-bit PNG comes once more with its pixel data cut into
// chunks of 16 bytes, millions of them: valid, and taken by every reader, so
// each chunk's cost shows.
#include "files/pixel_store.h"
#include "files/png_io.h"
#include "files/tiff_io.h"
#include "files/zt_source_image.h"

#include "support/app_services.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kFactor = 8;

struct Environment : AppServices<QGuiApplication> {
    Environment() : AppServices("open_image_bench") {}
};

// An Exif section that says "turn a quarter clockwise" (orientation 6).
QByteArray orientationSix() {
    const char tiff[] = "II*\0\x08\0\0\0"                    // header, first directory at 8
                        "\x01\0"                             // one entry
                        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" // orientation, short, 1, 6
                        "\0\0\0\0";                          // no next directory
    const QByteArray block(tiff, sizeof tiff - 1);
    const int length = 2 + 6 + block.size();
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length) +
           QByteArray("Exif\0\0", 6) + block;
}

// `png` with its pixel data cut into IDAT chunks of `size` bytes; empty when
// its chunks run past its bytes.
QByteArray withDataChunksOf(const QByteArray& png, int size) {
    auto big32 = [&png](int at) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData()) + at;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    };
    auto append32 = [](QByteArray& out, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(value >> shift);
    };
    // Length, type, data, and the CRC over type and data.
    auto appendData = [&append32](QByteArray& out, const char* data, int count) {
        const QByteArray body = QByteArray("IDAT") + QByteArray(data, count);
        append32(out, quint32(count));
        out += body;
        append32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                    uInt(body.size()))));
    };
    QByteArray out = png.left(8);
    QByteArray pixels;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(big32(at));
        if (length < 0 || length > png.size() - at - 12) return QByteArray();
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT") {
            pixels += png.mid(at + 8, length);
        } else {
            for (int from = 0; from < pixels.size(); from += size)
                appendData(out, pixels.constData() + from, std::min(size, pixels.size() - from));
            pixels.clear();
            out += png.mid(at, 12 + length);
        }
        at += 12 + length;
    }
    return out;
}

struct Inputs {
    QString jpeg;
    QString png8;
    QString png8TinyChunks;
    QString png16;
    QString tiff16;
    std::string error;
};

Inputs makeInputs(const Environment& environment) {
    Inputs inputs;
    const QString photo = QStringLiteral(CUTOUT_SHARED_DATA "/photos/Dune.jpg");
    QImage picture(photo);
    if (picture.isNull()) {
        inputs.error = "no photograph at " + photo.toStdString();
        return inputs;
    }
    picture = picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 92);
    inputs.jpeg = environment.folder.filePath(QStringLiteral("camera.jpg"));
    QFile jpegFile(inputs.jpeg);
    if (!jpegFile.open(QIODevice::WriteOnly) ||
        jpegFile.write(jpeg.left(2) + orientationSix() + jpeg.mid(2)) < 0) {
        inputs.error = "cannot write the JPEG";
        return inputs;
    }
    jpegFile.close();

    // 8 bits with a camera's noise, which PNG compresses about as well as a
    // real photograph's.
    QImage noisy = picture;
    quint32 grain = 54321;
    for (int y = 0; y < kHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(noisy.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            auto sample = [&grain](int v) {
                grain = grain * 1664525u + 1013904223u;
                return qBound(0, v + int(grain >> 28) - 8, 255);
            };
            line[x] = qRgb(sample(qRed(line[x])), sample(qGreen(line[x])), sample(qBlue(line[x])));
        }
    }
    inputs.png8 = environment.folder.filePath(QStringLiteral("photo.png"));
    if (!noisy.save(inputs.png8)) {
        inputs.error = "cannot write the 8-bit PNG";
        return inputs;
    }
    QFile png8File(inputs.png8);
    const QByteArray tinyChunks = png8File.open(QIODevice::ReadOnly)
                                      ? withDataChunksOf(png8File.readAll(), 16)
                                      : QByteArray();
    inputs.png8TinyChunks = environment.folder.filePath(QStringLiteral("tiny_chunks.png"));
    QFile tinyChunksFile(inputs.png8TinyChunks);
    if (tinyChunks.isEmpty() || !tinyChunksFile.open(QIODevice::WriteOnly) ||
        tinyChunksFile.write(tinyChunks) != tinyChunks.size()) {
        inputs.error = "cannot write the 8-bit PNG of tiny chunks";
        return inputs;
    }
    tinyChunksFile.close();

    // 16 bits: each sample v x 257 with a little noise in its low byte.
    QImage wide(kWidth, kHeight, QImage::Format_RGBX64);
    quint32 noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        QRgba64* out = reinterpret_cast<QRgba64*>(wide.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            auto sample = [&noise](int v) {
                noise = noise * 1664525u + 1013904223u;
                const int n = int(noise >> 25) - 64;
                return quint16(qBound(0, v * 257 + n, 65535));
            };
            out[x] = QRgba64::fromRgba64(sample(qRed(in[x])), sample(qGreen(in[x])),
                                         sample(qBlue(in[x])), 65535);
        }
    }
    inputs.png16 = environment.folder.filePath(QStringLiteral("wide.png"));
    if (!wide.save(inputs.png16)) {
        inputs.error = "cannot write the 16-bit PNG";
        return inputs;
    }
    // The same pixels as a 16-bit TIFF, written by the program's own writer.
    PixelStore16 pixels;
    inputs.tiff16 = environment.folder.filePath(QStringLiteral("wide.tif"));
    if (!png_io::readRgb16(inputs.png16, pixels).ok() ||
        !tiff_io::write(inputs.tiff16, pixels.view()))
        inputs.error = "cannot write the 16-bit TIFF";
    return inputs;
}

const Inputs& inputs() {
    static Environment environment;
    static const Inputs made = makeInputs(environment);
    return made;
}

// The inputs; null, the benchmark skipped, when they could not be made.
const Inputs* readyInputs(benchmark::State& state) {
    const Inputs& in = inputs();
    if (in.error.empty()) return &in;
    state.SkipWithError(in.error.c_str());
    return nullptr;
}

// Opens `path` up to its workspace copy, as the user sees it. False, the
// benchmark skipped, when it does not load at `wantedFormat`.
bool openOnce(benchmark::State& state, const QString& path, int wantedFormat) {
    ZtSourceImage image(path);
    if (!image.isValid() || image.format() != wantedFormat) {
        state.SkipWithError("the file did not load as expected");
        return false;
    }
    image.updateWorkingImage(kFactor);
    benchmark::DoNotOptimize(image.workspaceImage().constBits());
    return true;
}

void openAndShow(benchmark::State& state, const QString& path, int wantedFormat) {
    for (auto _ : state)
        if (!openOnce(state, path, wantedFormat)) break;
    state.counters["MP_per_s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OpenCameraJpeg(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state)) openAndShow(state, in->jpeg, ZtSourceImage::Format8);
}

void BM_OpenEightBitPng(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state)) openAndShow(state, in->png8, ZtSourceImage::Format8);
}

void BM_OpenEightBitPngOfTinyChunks(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state))
        openAndShow(state, in->png8TinyChunks, ZtSourceImage::Format8);
}

void BM_OpenSixteenBitPng(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state))
        openAndShow(state, in->png16, ZtSourceImage::Format16);
}

void BM_OpenSixteenBitTiff(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state))
        openAndShow(state, in->tiff16, ZtSourceImage::Format16);
}

// A figure of this process's /proc/self/status ("VmRSS:", "VmHWM:") in MB;
// -1 when there is none.
double statusMb(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ')[0].toDouble() / 1024;
    return -1;
}

// Starts the resident peak (VmHWM) again from what is resident now.
bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

void openPeakMemory(benchmark::State& state, const QString& path, int wantedFormat) {
    double peak = 0, rise = 0;
    for (auto _ : state) {
        const double before = statusMb("VmRSS:");
        if (before < 0 || !resetPeak()) {
            state.SkipWithError("no resident memory figures on this system");
            return;
        }
        if (!openOnce(state, path, wantedFormat)) return;
        const double high = statusMb("VmHWM:");
        peak = std::max(peak, high);
        rise = std::max(rise, high - before);
    }
    state.counters["peak_MB"] = peak;
    state.counters["rise_MB"] = rise;
    state.counters["file_MB"] = double(QFile(path).size()) / (1024 * 1024);
}

void BM_OpenPeakMemoryEightBitPng(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state))
        openPeakMemory(state, in->png8, ZtSourceImage::Format8);
}

void BM_OpenPeakMemorySixteenBitPng(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state))
        openPeakMemory(state, in->png16, ZtSourceImage::Format16);
}

void BM_OpenPeakMemorySixteenBitTiff(benchmark::State& state) {
    if (const Inputs* in = readyInputs(state))
        openPeakMemory(state, in->tiff16, ZtSourceImage::Format16);
}

} // namespace

BENCHMARK(BM_OpenPeakMemoryEightBitPng)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenPeakMemorySixteenBitPng)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenPeakMemorySixteenBitTiff)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenCameraJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenEightBitPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenEightBitPngOfTinyChunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSixteenBitPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSixteenBitTiff)->Unit(benchmark::kMillisecond)->UseRealTime();
