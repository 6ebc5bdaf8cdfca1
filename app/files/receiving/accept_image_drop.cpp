/*
 * Decides which drops the program takes, and starts an ImageReceiver for those carrying links or
 * picture data. The receiver lives on after the event, delivers its best image through the handler
 * set by setReceivedImageHandler, and is deleted once it finishes. With no handler set, a received
 * image is only logged.
 */
#include "files/receiving/accept_image_drop.h"

#include "files/receiving/image_receiver.h"
#include "shell/services/logger.h"

#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace {

// A function-local static, so the handler exists on first use, whatever the order in which statics
// are set up.
std::function<void(const NamedImage&)>& receivedImageHandler() {
    static std::function<void(const NamedImage&)> handler;
    return handler;
}

void deliver(const NamedImage& image) {
    if (receivedImageHandler()) {
        receivedImageHandler()(image);
        return;
    }
    logStream() << "Dropped image " << image.name() << " (" << image.width() << " x "
                << image.height() << ") has no receiver" << endLogLine;
}

// Encoded picture data ("image/png" and the like) count as an image: the
// receiver decodes them through the checked reader.
bool carriesImage(const QMimeData* data) {
    const QStringList formats = data->formats();
    return data->hasImage() ||
           std::any_of(formats.begin(), formats.end(), [](const QString& format) {
               return format.startsWith(QLatin1String("image/"));
           });
}

} // namespace

void setReceivedImageHandler(std::function<void(const NamedImage&)> handler) {
    receivedImageHandler() = std::move(handler);
}

bool isTakenDrop(const QMimeData* data) {
    return data && (data->hasUrls() || carriesImage(data) || data->hasText());
}

void acceptImageDrop(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!isTakenDrop(data)) return;
    event->acceptProposedAction();
    // A drop of text alone is accepted but starts no receiver.
    if (!data->hasUrls() && !carriesImage(data)) return;

    // Qt names a drop's source only for a drag started within this program.
    const auto source = event->source() ? ImageReceiver::DropSource::ThisProgram
                                        : ImageReceiver::DropSource::OtherProgram;
    auto* receiver = new ImageReceiver(data, source);
    // Both connections have the receiver as their context, so they end when it is deleted.
    QObject::connect(receiver, &ImageReceiver::bestImage, receiver, &deliver);
    QObject::connect(receiver, &ImageReceiver::finished, receiver, &QObject::deleteLater);
    receiver->start();
}
