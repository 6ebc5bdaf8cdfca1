/*
 * Tests how a folder's distributor.xml and distributor.png become a DistributorInfo, and the site
 * addresses that follow from its id. Each entry in the case table is the complete file with one
 * change, and a single test runs them all: an accepted file gives every branded value, and a
 * rejected one gives only defaults, puts its errors in info.errors and logs an "ERRORS found in"
 * line. The logo is read whether or not the XML is valid. A distributor id adds one
 * percent-encoded "distributors/<id>/" segment to both site bases.
 */
#include "shell/distributor_info.h"

#include "shell/update_and_news_checks.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using test_support::logLines;

// A complete file; each case changes one thing of it.
QByteArray completeFile(const QByteArray& latestNews = "0", const QByteArray& extra = "") {
    // latestNews becomes the LatestNews enabled value, and extra goes just before the closing root
    // tag, so whatever it holds becomes children of distributor. The about text is escaped markup,
    // which reading turns into "Supplied by <i>Acme</i>".
    return "<?xml version=\"1.0\"?>\n"
           "<distributor id=\"acme\">\n"
           "  <HomePage enabled=\"1\"/>\n"
           "  <LatestNews enabled=\"" +
           latestNews +
           "\"/>\n"
           "  <CheckForUpdates enabled=\"1\"/>\n"
           "  <Tutorials enabled=\"1\"/>\n"
           "  <AboutBoxText>Supplied by &lt;i&gt;Acme&lt;/i&gt;</AboutBoxText>\n"
           "  <Email support=\"help@acme.example\"/>\n" +
           extra + "</distributor>\n";
}

// `levels` elements, each inside the one before.
QByteArray nested(int levels) {
    // For example, nested(2) gives "<a><a></a></a>".
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// The file is taken by value, so completeFile() is not changed; every occurrence of part is
// replaced, and an empty `by` removes it.
QByteArray replaced(QByteArray file, const QByteArray& part, const QByteArray& by = "") {
    return file.replace(part, by);
}

class DistributorInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // The QFile closes when it goes out of scope, so the bytes are on disk before the code under
    // test reads them.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The ".png" suffix makes save write PNG.
    void writeLogo(int width, int height) {
        QImage logo(width, height, QImage::Format_ARGB32);
        logo.fill(Qt::darkCyan);
        ASSERT_TRUE(logo.save(folder_.filePath("distributor.png")));
    }

    QTemporaryDir folder_;
};

struct FileCase {
    const char* name;
    QByteArray xml; // empty: no file
    bool accepted;
    const char* error; // part of the error text when rejected
};

// The depth count includes the root: 1 + 63 = 64 is accepted, 1 + 64 = 65 is not, and 25,000
// levels are refused with the same message. "Error: line " matches only the start of the parse
// error, whatever its position.
const FileCase kFileCases[] = {
    {"no file", "", true, ""},
    {"complete, latest news off", completeFile("0"), true, ""},
    {"latest news 'yes'", completeFile("yes"), false,
     "Error: Invalid value 'yes' for attribute 'enabled' of element 'LatestNews'\n"},
    {"no about text",
     replaced(completeFile(), "<AboutBoxText>Supplied by &lt;i&gt;Acme&lt;/i&gt;</AboutBoxText>"),
     false, "Error: Could not find element 'AboutBoxText', child of 'distributor'\n"},
    {"no e-mail", replaced(completeFile(), "<Email support=\"help@acme.example\"/>"), false,
     "Error: Could not find element 'Email', child of 'distributor'\n"},
    {"e-mail without address", replaced(completeFile(), " support=\"help@acme.example\""), false,
     "Error: Expected attribute 'support' to be defined for tag 'Email'\n"},
    {"switch without value",
     replaced(completeFile(), "<CheckForUpdates enabled=\"1\"/>", "<CheckForUpdates/>"), false,
     "Error: Expected attribute 'enabled' to be defined for tag 'CheckForUpdates'\n"},
    {"no id", replaced(completeFile(), " id=\"acme\""), false,
     "Error: Expected attribute 'id' to be defined for tag 'distributor'\n"},
    {"not XML", "<distributor id=\"acme\"><HomePage enabled=\"1\">", false, "Error: line "},
    // The root is the first level: extra elements 63 deep reach the bound.
    {"nested as deep as allowed", completeFile("0", nested(63)), true, ""},
    {"nested one deeper", completeFile("0", nested(64)), false, "more than 64 deep\n"},
    {"nested 25,000 deep", completeFile("0", nested(25000)), false, "more than 64 deep\n"},
};

// The cases share one folder, so the previous case's file is removed first; that is what makes "no
// file" a real absence.
TEST_F(DistributorInfoTest, FileIsTakenWholeOrNotAtAll) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder_.filePath("distributor.xml"));
        if (!c.xml.isEmpty()) write("distributor.xml", c.xml);
        // Only lines logged by this read count, not those left by earlier cases.
        const int logLinesBefore = logLines().size();

        const DistributorInfo info = readDistributorInfo(folder_.path());
        // The path is absolute and is set even when no file exists.
        EXPECT_EQ(info.xmlPath, QDir(folder_.path()).absoluteFilePath("distributor.xml"));
        EXPECT_TRUE(info.logo.isNull());
        const bool branded = c.accepted && !c.xml.isEmpty();
        EXPECT_EQ(info.id, branded ? "acme" : "");
        EXPECT_EQ(info.aboutText, branded ? "Supplied by <i>Acme</i>" : "");
        EXPECT_EQ(info.supportEmail, branded ? "help@acme.example" : "");
        // The complete file turns latest news off, while the default leaves it on, so this one
        // field tells a branded result from a default one; the other three switches are on either
        // way.
        EXPECT_EQ(info.latestNews, !branded);
        EXPECT_TRUE(info.homePage);
        EXPECT_TRUE(info.checkForUpdates);
        EXPECT_TRUE(info.tutorials);

        const QStringList logged = logLines().mid(logLinesBefore);
        const bool reported = logged.join('\n').contains("ERRORS found in " + info.xmlPath);
        if (c.accepted) {
            EXPECT_TRUE(info.errors.isEmpty()) << info.errors.toStdString();
            EXPECT_FALSE(reported);
        } else {
            EXPECT_TRUE(info.errors.contains(c.error)) << info.errors.toStdString();
            EXPECT_TRUE(reported);
        }
    }
}

// With only a logo, the box is branded but the id stays empty and there are no errors; an invalid
// value ("maybe") still keeps the logo.
TEST_F(DistributorInfoTest, LogoBrandsTheBoxWithOrWithoutAValidFile) {
    writeLogo(64, 32);
    DistributorInfo info = readDistributorInfo(folder_.path());
    EXPECT_EQ(info.logo.size(), QSize(64, 32));
    EXPECT_TRUE(info.id.isEmpty());
    EXPECT_TRUE(info.errors.isEmpty());

    write("distributor.xml", completeFile("maybe"));
    info = readDistributorInfo(folder_.path());
    EXPECT_EQ(info.logo.size(), QSize(64, 32));
    EXPECT_FALSE(info.errors.isEmpty());

    // An unreadable logo is none.
    write("distributor.png", "not a picture");
    EXPECT_TRUE(readDistributorInfo(folder_.path()).logo.isNull());
}

TEST_F(DistributorInfoTest, DistributorIdChoosesItsSectionOfTheSites) {
    // With no id, the site addresses are the bare bases, and a page URL made from an empty path is
    // empty.
    DistributorInfo plain;
    EXPECT_EQ(plain.productSiteUrl(), productSiteBase());
    EXPECT_EQ(plain.makerSiteUrl(), makerSiteBase());
    EXPECT_EQ(plain.productPageUrl(""), "");
    EXPECT_TRUE(productSiteBase().startsWith("https://"));
    EXPECT_TRUE(productSiteBase().endsWith("/"));
    EXPECT_TRUE(makerSiteBase().endsWith("/"));

    write("distributor.xml", completeFile("1"));
    const DistributorInfo acme = readDistributorInfo(folder_.path());
    ASSERT_EQ(acme.id, "acme");
    // The id adds "distributors/acme/" to both bases, and every derived page URL builds on that.
    const QString product = productSiteBase() + "distributors/acme/";
    const QString maker = makerSiteBase() + "distributors/acme/";
    EXPECT_EQ(acme.productSiteUrl(), product);
    EXPECT_EQ(acme.makerSiteUrl(), maker);
    EXPECT_EQ(acme.productPageUrl("en/page.html"), product + "en/page.html");
    EXPECT_EQ(versionPageUrl(acme), product + "current/3.3.18.-win.html");
    EXPECT_EQ(downloadPageUrl(acme), maker + "current/zt_3-download.htm");
    EXPECT_EQ(latestNewsUrl(acme), product + "en/news/zt_3_latest_news.html");
    EXPECT_EQ(versionPageUrl(plain), productSiteBase() + "current/3.3.18.-win.html");

    // An id stays one segment of the address.
    DistributorInfo odd;
    // Space becomes %20, "/" becomes %2F and "%" becomes %25, so the id can neither add path
    // segments nor slip an escape through.
    odd.id = "a b/c%3";
    EXPECT_EQ(odd.productSiteUrl(), productSiteBase() + "distributors/a%20b%2Fc%253/");
    EXPECT_EQ(versionPageUrl(odd), odd.productSiteUrl() + "current/3.3.18.-win.html");
}

TEST_F(DistributorInfoTest, SitesFollowTheSwitches) {
    write("distributor.xml", completeFile("0"));
    // Latest news is off in the file, so it is off in the sites too, while the version page
    // already carries the distributor's segment.
    const UpdateAndNewsSites sites = updateAndNewsSites(readDistributorInfo(folder_.path()));
    EXPECT_FALSE(sites.latestNews);
    EXPECT_TRUE(sites.checkForUpdates);
    EXPECT_TRUE(sites.versionPage.contains("distributors/acme/"));
}

} // namespace
