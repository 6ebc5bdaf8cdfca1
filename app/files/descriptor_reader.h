// Reading a file's bytes through its descriptor into memory the program owns.
//
// Photos, projects and the host's sections are read, never mapped: a mapped
// file that another program cuts short while it is read (a camera import or
// a sync tool still writing it), or whose storage fails under it (a network
// share or a USB stick that drops out), raises SIGBUS at the first touch of
// a page that is gone, and the process dies with the work in it. A read
// answers an error instead, which becomes the refusal any damaged file gets.
#ifndef APP_FILES_DESCRIPTOR_READER_H
#define APP_FILES_DESCRIPTOR_READER_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <QtGlobal>

#include <cstddef>
#include <memory>

namespace descriptor_reader {

// Reads `size` bytes at `offset` into `data` (pread: the descriptor's own
// position stays where it was), going on after partial reads and
// interruptions. False when the system refused, `*error` its reason ("Input/
// output error"), or when the file ended first, `*error` saying so.
bool readAt(int descriptor, quint64 offset, void* data, std::size_t size, QString* error);

// readAt() bound to `descriptor`: for checks that read a file only where they look.
inline auto readerOf(int descriptor) {
    return [descriptor](quint64 offset, void* data, std::size_t size, QString* error) {
        return readAt(descriptor, offset, data, size, error);
    };
}

} // namespace descriptor_reader

// A file read through its descriptor as a device, for decoders that read as
// they go: nothing is copied beyond what they ask for, and a read that fails
// or a file cut short ends the read with the reason (failure()), never a
// signal. The device holds the bytes the file had when it was opened
// (fstat); the descriptor stays its owner's.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int descriptor);

    // Opens for reading. False, with failure() set, when the descriptor's
    // size cannot be had.
    bool openForReading();

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

    // Why the last read failed; empty while none did.
    QString failure() const { return failure_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int descriptor_;
    qint64 size_ = 0;
    QString failure_;
};

// The bytes of a file from an offset to its end, held in memory of their own
// until release() or the object's end: callers free them as soon as they are
// decoded, so that the copy adds little to the peak of an open.
class FileBytes {
public:
    // The most bytes read: what one QByteArray can show, and more than any
    // picture within the pixel limit takes.
    static constexpr std::size_t kMaxBytes = 0x7fffffff;

    // Reads what the file open on `descriptor` holds from `offset` to the end
    // its size gives (fstat). False, with `error` set and nothing held, when
    // the size cannot be had or is beyond kMaxBytes ("the file is too
    // large"), or when a read fails or the file ends early (cut short while
    // it was read). A file that ends at `offset` gives no bytes and true.
    // Throws std::bad_alloc when the bytes find no memory.
    bool read(int descriptor, quint64 offset, QString* error);

    const uchar* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // The bytes as a QByteArray that does not copy them: valid while they are held.
    QByteArray byteArray() const;

    void release();

private:
    std::unique_ptr<uchar[]> data_;
    std::size_t size_ = 0;
};

#endif
