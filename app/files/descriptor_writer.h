// Writing a file's bytes straight through its descriptor, keeping the
// system's reason when a write fails. Qt's file classes lose it when a write
// is cut short, as on a disk that fills up half-way ("Unknown error" instead
// of "No space left on device"), so the image and project writers write the
// temporary file of their ReplacingFile through this and commit it
// afterwards (writeFile does all of that for a file written in one go).
#ifndef APP_FILES_DESCRIPTOR_WRITER_H
#define APP_FILES_DESCRIPTOR_WRITER_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <functional>

namespace descriptor_writer {

// Writes all `size` bytes at `data`, going on after partial writes and
// interruptions. False when the system refused; `*error` is then its errno.
bool writeAll(int descriptor, const char* data, std::size_t size, int* error);

// As writeAll, at `offset` (pwrite: the descriptor's own position stays
// where it was).
bool writeAllAt(int descriptor, quint64 offset, const char* data, std::size_t size, int* error);

// Writes `fileName` through a temporary file beside it that replaces it only
// once complete: a write that fails (a full disk) leaves the file that was
// there as it was. `write` puts the bytes into the device it is given (a
// DescriptorWriter over the temporary file) and answers false, with its own
// reason in `*why`, when it cannot. On failure `*error` is the system's
// reason when it refused the file or a write, else the one `write` gave.
bool writeFile(const QString& fileName, const std::function<bool(QIODevice&, QString*)>& write,
               QString* error);

} // namespace descriptor_writer

// A write-only device over a descriptor that it does not own (that of an open
// ReplacingFile), with a buffer of its own: finish() writes out what it holds.
// After the first failure every write fails, and reason() tells why.
class DescriptorWriter : public QIODevice {
public:
    explicit DescriptorWriter(int descriptor);

    bool isSequential() const override { return true; }

    // Writes out the buffer; false when any write failed.
    bool finish();
    bool failed() const { return error_ != 0; }
    // The system's reason for the first failure; empty without one.
    QString reason() const;

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, std::size_t size);

    int descriptor_;
    int error_ = 0;
    QByteArray buffer_;
};

#endif
