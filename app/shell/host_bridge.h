// The host bridge: a host program runs us as its worker ("--gp") and hands
// over its image in one shared-memory section and a second section that
// receives the cut-out, both as inherited file descriptors.
//
// Both sections hold width x height pixels, rows packed, each four samples
// red, green, blue, alpha of 8 or 16 bits; 16-bit samples are little-endian
// when the byte-order word is "little" and big-endian otherwise, and run from
// 0 to 32768. The bridge reads both into buffers of its own (blue, green,
// red, alpha; 16-bit samples in machine order) over which the document's
// images work, and writes the result buffer back, converted the same way,
// when the user applies. The source section is only ever read; the result
// section's descriptor must be open for reading and writing. Both are read
// through their descriptors, and the result is written in place as the
// section's kind allows (shell/host_section.h).
#ifndef APP_SHELL_HOST_BRIDGE_H
#define APP_SHELL_HOST_BRIDGE_H

#include "files/pixel_store.h"
#include "files/pixel_view.h"
#include "shell/host_section.h"

#include <QString>

#include <cstdint>

// The seven arguments after "--gp": the result section's descriptor and the
// source section's (hexadecimal), width, height and bits per sample
// (decimal), the byte-order word and the image's name.
struct HostRequest {
    int resultFd = -1;
    int sourceFd = -1;
    int width = 0;
    int height = 0;
    int bits = 0;
    bool littleEndian = false;
    QString name;
};

// Reads argv[2] to argv[8]; a descriptor that is not wholly a hexadecimal
// number is -1, a size that is not wholly a decimal number is 0.
HostRequest hostRequestOf(int argc, const char* const* argv);

// The bytes a section must hold for the request: width x height x 4 samples
// of bits / 8 bytes. 0 for no valid image (a width or height not above 0,
// bits other than 8 and 16) and when the product does not fit in 64 bits.
std::uint64_t hostImageBytes(int width, int height, int bits);

// How the host's image was taken.
enum class HostLoad {
    // Both sections were read into the buffers.
    Taken,
    // The request names no image the program takes (no valid size or
    // depth, beyond the pixel limit): the window opens without one.
    Refused,
    // The sections cannot serve the image: one is not open, holds too few
    // bytes or could not be read, or the result section cannot take the
    // result (no room behind it, it may not be written, or its descriptor
    // is not open for reading and writing). The start ends.
    Failed,
};

class HostBridge {
public:
    explicit HostBridge(const HostRequest& request);

    // Checks the request (the image within the pixel limit of
    // files/image_limits.h) and that each section holds the image, makes sure
    // that the result section can take the whole result in place
    // (host_section::Writer::open), and reads both sections into the buffers. Anything but
    // Taken leaves no buffers, with `error` set. Throws std::bad_alloc when
    // the buffers cannot be had.
    HostLoad load(QString* error = nullptr);
    bool isLoaded() const { return loaded_; }

    const HostRequest& request() const { return request_; }

    // The buffers, empty unless loaded at the request's depth.
    PixelView8 sourceView8() const { return source8_.view(); }
    PixelView8 resultView8() const { return result8_.view(); }
    PixelView16 sourceView16() const { return source16_.view(); }
    PixelView16 resultView16() const { return result16_.view(); }

    // Writes the result buffer into the result section in the host's layout.
    // False, with `error` set, when nothing was loaded, the section has
    // shrunk (it is then untouched) or a write fails (it may then hold part
    // of the result; the exit code tells the host not to use it).
    bool writeBack(QString* error = nullptr) const;

private:
    // No buffers, nothing loaded.
    void clearBuffers();

    HostRequest request_;
    // The result section, made ready to take the result in place.
    host_section::Writer result_;
    bool loaded_ = false;
    PixelStore8 source8_;
    PixelStore8 result8_;
    PixelStore16 source16_;
    PixelStore16 result16_;
};

#endif
