/*
 * Builds the About dialog: a logo, the product name, optional distributor text, and the version
 * with its source revision above an OK button, in a box of fixed size. showAboutBox keeps one
 * non-modal box, made on first use and then raised again. deleteAboutBox deletes it, and the
 * QPointer then reads null, so the next show builds a new one. The command-line path shows a modal
 * box, making a temporary QApplication when none exists, and frees both before returning.
 */
#include "shell/about_box.h"

#include "shell/display_opening.h"
#include "shell/distributor_info.h"
#include "shell/product_version.h"
#include "shell/services/shell_functions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

namespace {

// A function-local static, made on first use and shared by show and delete.
QPointer<QDialog>& sharedBox() {
    static QPointer<QDialog> box;
    return box;
}

QPixmap logoPixmap(const QImage& logo) {
    // A null logo falls back to the standard information icon.
    if (logo.isNull()) return QMessageBox::standardIcon(QMessageBox::Information);
    // Narrower logos are shown as they are. Wider ones are scaled down to the width, keeping their
    // aspect ratio.
    if (logo.width() <= kAboutBoxLogoWidth) return QPixmap::fromImage(logo);
    return QPixmap::fromImage(logo.scaledToWidth(kAboutBoxLogoWidth, Qt::FastTransformation));
}

QString boldParagraph(const QString& text) {
    return QStringLiteral("<p><font size=\"+1\"><b>%1</b></font></p>").arg(text);
}

QString aboutHtml(const QString& aboutText) {
    QString html = QStringLiteral("<center>") + boldParagraph(productNameHtml());
    // An empty distributor text adds no paragraph.
    if (!aboutText.isEmpty()) html += boldParagraph(aboutText);
    const QString version =
        QCoreApplication::translate("ZtApp", "Version", "[all]Appears in the About box");
    // The revision's forty digits cannot wrap; in the smaller size they fit
    // the text's width.
    const QString revision =
        QStringLiteral("<font size=\"-1\">(%1)</font>").arg(QLatin1String(kSourceRevision));
    html += htmlParagraph(version + QLatin1Char(' ') + versionNumberText() + QLatin1Char(' ') +
                          revision);
    html += QStringLiteral("<hr /></center>");
    return html;
}

} // namespace

QDialog* createAboutBox(QWidget* parent, const QString& aboutText, const QImage& logo) {
    auto* box = new QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setMinimumSize(320, 0);
    // With minimum and maximum width both 320, the width is fixed; the height may grow to 1024.
    box->setMaximumSize(320, 1024);
    auto* close = new QShortcut(QKeySequence::Close, box);
    // A window shortcut, so the close key works whenever the box is the active window.
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, box, &QDialog::close);

    auto* logoLabel = new QLabel(box);
    logoLabel->setObjectName(QStringLiteral("logo"));
    logoLabel->setPixmap(logoPixmap(logo));

    auto* textLabel = new QLabel(box);
    textLabel->setObjectName(QStringLiteral("text"));
    textLabel->setWordWrap(true);
    textLabel->setMaximumWidth(kAboutBoxTextWidth);
    textLabel->setTextFormat(Qt::RichText);
    textLabel->setText(aboutHtml(aboutText));

    auto* ok = new QPushButton(QStringLiteral("OK"), box);
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::close);

    auto* layout = new QVBoxLayout(box);
    layout->addWidget(logoLabel, 0, Qt::AlignHCenter);
    layout->addWidget(textLabel, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(ok, 1, Qt::AlignHCenter);
    // SetFixedSize pins the box to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setSizeGripEnabled(false);
    return box;
}

QDialog* showAboutBox(QWidget* parent) {
    QPointer<QDialog>& box = sharedBox();
    if (!box) {
        const DistributorInfo& info = distributorInfo();
        box = createAboutBox(parent, info.aboutText, info.logo);
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void deleteAboutBox() {
    // Deleting null does nothing, and the QPointer clears itself after a deletion.
    delete sharedBox().data();
}

int showAboutBoxFromCommandLine() {
    // QApplication keeps a reference to its argument count for its whole
    // life, so the count and the arguments are static.
    static int argc = 1;
    static char name[] = "cutout";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> temporary;
    // An existing application is used as it is, and the temporary stays null.
    if (!QCoreApplication::instance())
        createApplicationOrExit([&] { temporary = std::make_unique<QApplication>(argc, argv); });

    const DistributorInfo& info = distributorInfo();
    std::unique_ptr<QDialog> box(createAboutBox(nullptr, info.aboutText, info.logo));
    box->setWindowFlags(box->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    box->exec();
    // The dialog goes before the temporary application: widgets must not outlive the QApplication.
    box.reset();
    temporary.reset();
    return 0;
}
