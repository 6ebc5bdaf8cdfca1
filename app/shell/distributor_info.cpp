/*
 * Reads an optional distributor customisation from a folder: a logo image and an XML file whose
 * root carries an id and whose children switch four features on or off and give an about text and
 * a support address. readDistributorInfo parses the XML through CustomisationReader into a scratch
 * record and copies it over only when no error was collected. distributorInfo reads the program
 * folder once and keeps that record for the process, and the free functions below all answer from
 * it.
 */
#include "shell/distributor_info.h"

#include "files/regular_file.h"
#include "shell/services/logger.h"
#include "shell/services/shell_functions.h"
#include "shell/xml_depth_check.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QUrl>

namespace {

// Reads the XML file into `info`, appending what is wrong to `errors`.
class CustomisationReader {
public:
    // Keeps a reference to the caller's error text, so the caller must outlive the reader; each
    // problem appends one line ending in a newline.
    explicit CustomisationReader(QString& errors) : errors_(errors) {}

    void read(QIODevice& file, DistributorInfo& info) {
        const QByteArray xml = file.readAll();
        // Checked before the tree is built: a deeply nested file would end
        // the program inside the parser.
        const xml_depth_check::Problem problem = xml_depth_check::inspect(xml);
        if (problem.found()) {
            parseError(problem.line, problem.column, problem.message);
            return;
        }
        QDomDocument document(QStringLiteral("Customisation"));
        QString message;
        int line = 0;
        int column = 0;
        if (!document.setContent(xml, &message, &line, &column)) {
            parseError(line, column, message);
            return;
        }
        const QDomElement root = document.documentElement();
        // No lookup stops the ones after it, so one pass lists every missing element and attribute
        // rather than only the first.
        info.id = attribute(root, QStringLiteral("id"));
        info.homePage = enabledSwitch(root, QStringLiteral("HomePage"));
        info.latestNews = enabledSwitch(root, QStringLiteral("LatestNews"));
        info.checkForUpdates = enabledSwitch(root, QStringLiteral("CheckForUpdates"));
        info.tutorials = enabledSwitch(root, QStringLiteral("Tutorials"));
        const QDomElement about = child(root, QStringLiteral("AboutBoxText"));
        info.aboutText = about.isNull() ? QString() : about.text();
        const QDomElement email = child(root, QStringLiteral("Email"));
        // A missing Email element is recorded by child() as an error, which rejects the whole
        // file; a present one must carry "support".
        if (!email.isNull()) info.supportEmail = attribute(email, QStringLiteral("support"));
    }

private:
    void parseError(qint64 line, qint64 column, const QString& message) {
        errors_ +=
            QStringLiteral("Error: line %1, col %2: %3\n").arg(line).arg(column).arg(message);
    }

    QDomElement child(const QDomElement& parent, const QString& name) {
        const QDomElement element = parent.firstChildElement(name);
        if (element.isNull())
            errors_ += QStringLiteral("Error: Could not find element '%1', child of '%2'\n")
                           .arg(name, parent.tagName());
        return element;
    }

    QString attribute(const QDomElement& element, const QString& name) {
        if (!element.hasAttribute(name)) {
            errors_ += QStringLiteral("Error: Expected attribute '%1' to be defined for tag '%2'\n")
                           .arg(name, element.tagName());
            return QString();
        }
        return element.attribute(name);
    }

    // "enabled" of the child `name`: "1" on, "0" off; anything else is an
    // error and reads as off.
    bool enabledSwitch(const QDomElement& root, const QString& name) {
        const QDomElement element = child(root, name);
        if (element.isNull()) return false;
        const QString enabled = QStringLiteral("enabled");
        if (!element.hasAttribute(enabled)) {
            // Called only for its error line about the missing attribute; its empty answer is
            // dropped.
            attribute(element, enabled);
            return false;
        }
        const QString value = element.attribute(enabled);
        // For example enabled="1" answers true, "0" false with no error, and "yes" false with an
        // error line naming the value.
        if (value == QLatin1String("1")) return true;
        if (value != QLatin1String("0"))
            errors_ +=
                QStringLiteral("Error: Invalid value '%1' for attribute '%2' of element '%3'\n")
                    .arg(value, enabled, element.tagName());
        return false;
    }

    QString& errors_;
};

// The base itself, or its section for the distributor. The id is written as
// one percent-encoded path segment: blanks and slashes stay inside it.
QString siteUrl(const QString& base, const QString& id) {
    // With the id "a b/c" the segment is "a%20b%2Fc" and the answer is the base followed by
    // "distributors/a%20b%2Fc/", so both bases must end in a slash.
    if (id.isEmpty()) return base;
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(id));
    return QStringLiteral("%1distributors/%2/").arg(base, segment);
}

} // namespace

QString DistributorInfo::productSiteUrl() const {
    return siteUrl(productSiteBase(), id);
}

QString DistributorInfo::makerSiteUrl() const {
    return siteUrl(makerSiteBase(), id);
}

QString DistributorInfo::productPageUrl(const QString& page) const {
    // An empty page gives no address rather than the distributor's section itself.
    if (page.isEmpty()) return QString();
    return productSiteUrl() + page;
}

DistributorInfo readDistributorInfo(const QString& folder) {
    DistributorInfo info;
    const QDir dir(folder);
    info.logoPath = dir.absoluteFilePath(QStringLiteral("distributor.png"));
    info.xmlPath = dir.absoluteFilePath(QStringLiteral("distributor.xml"));
    // Both files are optional; a pipe or a device in their place counts as
    // missing rather than holding the start-up in its open.
    regular_file::File logo(info.logoPath);
    // The logo is loaded whatever becomes of the XML file.
    if (logo.openForReading()) info.logo.load(&logo, nullptr);

    regular_file::File file(info.xmlPath);
    // Without the XML file the record keeps the defaults DistributorInfo declares, with no errors.
    if (!file.openForReading()) return info;

    // Read into a scratch record, so that a file with any error changes nothing.
    DistributorInfo scratch;
    CustomisationReader(info.errors).read(file, scratch);
    if (!info.errors.isEmpty()) {
        // Every error line ends in a newline, so left(size - 1) drops only the last one.
        logStream() << "ERRORS found in " << info.xmlPath << "\n"
                    << info.errors.left(info.errors.size() - 1) << endLogLine;
        return info;
    }
    // Only the parsed fields are copied; the paths, the logo and the empty errors already in info
    // stay.
    info.id = scratch.id;
    info.aboutText = scratch.aboutText;
    info.latestNews = scratch.latestNews;
    info.homePage = scratch.homePage;
    info.checkForUpdates = scratch.checkForUpdates;
    info.tutorials = scratch.tutorials;
    info.supportEmail = scratch.supportEmail;
    return info;
}

const DistributorInfo& distributorInfo() {
    // Read on the first call only, an initialisation C++ runs once even when threads race; later
    // changes to the files are not seen.
    static const DistributorInfo info = readDistributorInfo(appFolderFilePath(QStringLiteral(".")));
    return info;
}

QString distributorId() {
    return distributorInfo().id;
}

QString distributorAboutText() {
    return distributorInfo().aboutText;
}

QPixmap distributorLogo() {
    return QPixmap::fromImage(distributorInfo().logo);
}

QString productSiteUrl() {
    return distributorInfo().productSiteUrl();
}

QString makerSiteUrl() {
    return distributorInfo().makerSiteUrl();
}

QString productPageUrl(const QString& page) {
    return distributorInfo().productPageUrl(page);
}

QString productSiteBase() {
    return QStringLiteral("https://zeltran.%1/").arg(organisationDomain());
}

QString makerSiteBase() {
    return QStringLiteral("https://www.%1/").arg(organisationDomain());
}
