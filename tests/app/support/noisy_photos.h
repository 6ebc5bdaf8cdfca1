// Photo files of every kind the program opens, filled with noise so that
// they do not compress: big enough (tens of kilobytes and more) that a file
// cut in half loses whole pages, which a mapped file faults on.
#ifndef TESTS_APP_SUPPORT_NOISY_PHOTOS_H
#define TESTS_APP_SUPPORT_NOISY_PHOTOS_H

#include <QString>

namespace test_support {

enum class PhotoKind { Png8, Png16, Jpeg, Tiff8, Tiff16 };

// The kind's name ("16-bit PNG") and the file suffix it goes by ("png").
const char* photoKindName(PhotoKind kind);
const char* photoKindSuffix(PhotoKind kind);

// Writes a photo of `kind`, 160 x 120 pixels of noise, to `path`; false when it cannot.
bool writeNoisyPhoto(const QString& path, PhotoKind kind);

} // namespace test_support

#endif
