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

// Each kind of failure is told in one French sentence naming the server, then a detail line in
// French too: what the library's code means, or the server's status line; none of the library's
// English words.
TEST_F(HttpsStandIn, FailuresAreToldInFrench)
{
    StandIn::Web selfSigned, otherHost;
    QString why;
    ASSERT_TRUE(selfSigned.start(site.path(), pki.selfCert, pki.selfKey, &why)) << why;
    ASSERT_TRUE(otherHost.start(site.path(), pki.otherHostCert, pki.otherHostKey, &why)) << why;
    const auto at = [](quint16 port, const QString& path) { return QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(path); };
    const struct {
        QString address;
        int timeoutMs;
        Transfer::Failure::Kind kind;
        const char* sentence;
        const char* detail;
    } cases[] = {
        {url("slow"), 1000, Transfer::Failure::Timeout, "le serveur 127.0.0.1 n'a pas répondu dans le délai permis (1 s).",
         "délai d'attente dépassé"},
        {at(selfSigned.port, "listes.json"), 20000, Transfer::Failure::Tls,
         "le certificat du serveur 127.0.0.1 n'est pas reconnu (autorité inconnue, auto-signé ou expiré) ; la connexion a "
         "été refusée.",
         "certificat du serveur refusé"},
        {at(otherHost.port, "listes.json"), 20000, Transfer::Failure::Tls,
         "le certificat présenté n'est pas celui du serveur 127.0.0.1 (nom d'hôte différent) ; la connexion a été refusée.",
         "certificat du serveur refusé"},
        {url("to?http://127.0.0.1:1/listes.json"), 20000, Transfer::Failure::Redirect,
         "le serveur 127.0.0.1 renvoie vers une adresse refusée (non chiffrée, d'un autre type ou après trop de renvois).",
         "type d'adresse non pris en charge"},
        {url("to?/to?/to?/to?/to?/to?/listes.json"), 20000, Transfer::Failure::Redirect,
         "le serveur 127.0.0.1 renvoie vers une adresse refusée (non chiffrée, d'un autre type ou après trop de renvois).",
         "trop de renvois"},
        {url("absent"), 20000, Transfer::Failure::Http, "le serveur 127.0.0.1 a répondu par une erreur (HTTP 404).",
         nullptr},  // the server's status line
        {at(StandIn::freePort(), "x"), 20000, Transfer::Failure::Socket,
         "le serveur 127.0.0.1 est injoignable ou a coupé la connexion.", "connexion au serveur impossible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Transfer::Security s = security;
        s.timeoutMs = c.timeoutMs;
        HttpsClient client(s);
        const HttpsClient::Reply reply = client.get(c.address);
        ASSERT_FALSE(reply.ok);
        EXPECT_EQ(reply.failure.kind, c.kind);
        EXPECT_EQ(reply.failure.text.section('\n', 0, 0), QString::fromUtf8(c.sentence));
        const QString detail = c.detail ? QString::fromUtf8(c.detail)
                                        : QStringLiteral("réponse du serveur « %1 »").arg(reply.failure.detail);
        EXPECT_EQ(reply.failure.text.section('\n', 1).toStdString(), ("Détail : " + detail).toStdString());
        // The library's own words stay for the log and the pictures' boxes that quote them.
        EXPECT_FALSE(reply.failure.detail.isEmpty());
        if (c.kind != Transfer::Failure::Http)
            EXPECT_FALSE(reply.failure.text.contains(reply.failure.detail)) << reply.failure.text.toStdString();
    }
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
    // A request that carries a secret goes over TLS to a listed host too.
    const Case secret[] = {
        {"HTTP://Carto.Local/x.jpg", "https://carto.local/x.jpg", false},
        {"http://carto.local:8080/api", "https://carto.local:8080/api", false},
    };
    for (const Case& c : secret) {
        bool plain = true;
        EXPECT_EQ(HttpsClient::effectiveUrl(c.in, s, nullptr, &plain, true), c.asked) << c.in;
        EXPECT_FALSE(plain) << c.in;
    }
    bool plain = true;
    EXPECT_EQ(HttpsClient::effectiveUrl("http://moi:motdepasse@carto.local/x", s, nullptr, &plain),
              "https://moi:motdepasse@carto.local/x");
    EXPECT_FALSE(plain);
    for (const char* header : {"Authorization: abc", "authorization:abc", "Cookie: s=1", "X-Api-Key: k", "X-Token: t"})
        EXPECT_TRUE(HttpsClient::isSecretHeader(header)) << header;
    for (const char* header : {"Accept: application/json", "Content-Type: application/json"})
        EXPECT_FALSE(HttpsClient::isSecretHeader(header)) << header;
}

} // namespace
