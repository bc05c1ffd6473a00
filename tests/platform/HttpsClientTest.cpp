// The web client every caller shares, against a web stand-in over TLS (Debian's python3): answers
// in memory, posts, downloads that land whole or not at all.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "platform/HttpsClient.h"

namespace {

class HttpsStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        QString why;
        ASSERT_TRUE(pki.make(&why)) << why;
        TestSupport::writeFile(site.filePath("listes.json"), R"({"listes": ["Essences", "Travaux"]})");
        ASSERT_TRUE(web.start(site.path(), pki.goodCert, pki.goodKey, &why)) << why;
        security.caFile = pki.caFile;
    }
    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1/%2").arg(web.port).arg(path); }

    StandIn::Pki pki;
    QTemporaryDir site;
    StandIn::Web web;
    Transfer::Security security;
};

TEST_F(HttpsStandIn, GetPostAndHttpErrors)
{
    HttpsClient client(security);
    const HttpsClient::Reply got = client.get(url("listes.json"));
    ASSERT_TRUE(got.ok) << got.failure.text;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, R"({"listes": ["Essences", "Travaux"]})");
    const HttpsClient::Reply posted = client.post(url("formulaires"), R"({"id": 7})", "application/json");
    ASSERT_TRUE(posted.ok) << posted.failure.text;
    EXPECT_EQ(posted.body, R"({"id": 7})");
    const HttpsClient::Reply missing = client.get(url("absent"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.failure.kind, Transfer::Failure::Http);
    EXPECT_EQ(missing.status, 404);
}

TEST_F(HttpsStandIn, DownloadReplacesAFileOnlyWhenComplete)
{
    QTemporaryDir local;
    const QString file = TestSupport::writeFile(local.filePath("listes.json"), "précédente");
    HttpsClient client(security);
    Transfer::Failure failure;
    EXPECT_FALSE(client.download(url("absent.json"), file, &failure));
    EXPECT_EQ(failure.httpStatus, 404);
    EXPECT_FALSE(client.download(url("close"), file, &failure));
    EXPECT_EQ(failure.kind, Transfer::Failure::Closed);
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), "précédente");
    before.close();
    ASSERT_TRUE(client.download(url("listes.json"), file, &failure)) << failure.text;
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), R"({"listes": ["Essences", "Travaux"]})");
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(HttpsAddresses, SchemeAndPlainHosts)
{
    Transfer::Security s;
    s.plainHosts = QStringList{"carto.local"};
    struct Case {
        const char* in;
        const char* asked;
        bool plain;
    } cases[] = {
        {"https://a.example/x.jpg", "https://a.example/x.jpg", false},
        {"http://a.example/x.jpg", "https://a.example/x.jpg", false},
        {"http://a.example:80/x.jpg", "https://a.example/x.jpg", false},
        {"HTTP://Carto.Local/x.jpg", "http://carto.local/x.jpg", true},
        {"https://carto.local/x.jpg", "https://carto.local/x.jpg", false},
        {"file:///etc/passwd", "", false},
        {"ftp://a.example/x", "", false},
        {"/tmp/x.jpg", "", false},
    };
    for (const Case& c : cases) {
        Transfer::Failure failure;
        bool plain = false;
        EXPECT_EQ(HttpsClient::effectiveUrl(c.in, s, &failure, &plain), c.asked) << c.in;
        EXPECT_EQ(plain, c.plain) << c.in;
        EXPECT_EQ(failure.kind == Transfer::Failure::Refused, QString(c.asked).isEmpty()) << c.in;
    }
}

} // namespace
