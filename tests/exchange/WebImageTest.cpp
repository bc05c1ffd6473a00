// Web pictures of the transfer window against a web stand-in (Debian's python3 over TLS): JPEG
// only, the messages users know for each kind of failure, certificates checked, TLS by default.
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/TForm_FTP.h"

namespace {

class WebPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A machine without python3 reports a skip rather than a failure.
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
        QString why;
        ASSERT_TRUE(pki.make(&why)) << why;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // The JPEG and the PNG hold the same picture, so refusing the PNG can only come from its
        // format.
        ASSERT_TRUE(image.save(site.filePath("carte.jpg"), "JPEG"));
        ASSERT_TRUE(image.save(site.filePath("carte.png"), "PNG"));
        ASSERT_TRUE(web.start(site.path(), pki.goodCert, pki.goodKey, &why)) << why;
    }
    // Security trusting the test CA; hosts in plainHosts are allowed plain http, as
    // TlsUnlessTheHostIsListed shows.
    Transfer::Security trusting(QStringList plainHosts = {}) const
    {
        Transfer::Security s;
        s.caFile = pki.caFile;
        s.timeoutMs = 4500;  // under the slow page's 5 s, with room for a loaded machine
        s.plainHosts = plainHosts;
        return s;
    }
    QString url(const QString& path, quint16 port = 0, const char* scheme = "https") const
    {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(QLatin1String(scheme)).arg(port ? port : web.port).arg(path);
    }
    // Fetches address into a fresh file; answers whether it worked, the file's existence checked.
    bool fetch(const QString& address, Transfer::Security security, QString* error = nullptr)
    {
        // A new window per fetch keeps one fetch's state from reaching the next within a test.
        TForm_FTP window(nullptr, FtpClient::Account(), std::move(security));
        const QString file = out.filePath("image.jpg");
        // Removing the previous file means the check below reflects only this call.
        QFile::remove(file);
        const bool ok = window.GetImageFromURL(address, file, error);
        EXPECT_EQ(QFile::exists(file), ok) << address;
        return ok;
    }

    StandIn::Pki pki;
    QTemporaryDir site;
    QTemporaryDir out;
    StandIn::Web web;
    Messages::Recorder messages;
};

TEST_F(WebPictures, JpegSavedOtherPicturesFailToTheCaller)
{
    ASSERT_TRUE(fetch(url("carte.jpg"), trusting()));
    // Decoding the saved file back to 40×30 shows that the served bytes, not an empty file, were
    // kept.
    EXPECT_EQ(QImage(out.filePath("image.jpg"), "JPEG").size(), QSize(40, 30));
    QString error;
    EXPECT_FALSE(fetch(url("carte.png"), trusting(), &error));
    EXPECT_EQ(error, "la réponse n'est pas une image JPEG");
    // A refusal that goes back through the error pointer shows nothing to the user.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | ");
}

TEST_F(WebPictures, EachFailureShowsItsMessage)
{
    // Each extra server serves the same site with its own faulty certificate on its own port.
    StandIn::Web expired, selfSigned, otherHost;
    QString why;
    ASSERT_TRUE(expired.start(site.path(), pki.expiredCert, pki.expiredKey, &why)) << why;
    ASSERT_TRUE(selfSigned.start(site.path(), pki.selfCert, pki.selfKey, &why)) << why;
    ASSERT_TRUE(otherHost.start(site.path(), pki.otherHostCert, pki.otherHostKey, &why)) << why;
    const quint16 nobody = StandIn::freePort();
    const std::pair<QString, QString> cases[] = {
        {url("absente.jpg"), "ZOZERA raised a protocol error!\nHTTP status code: 404\nError messageHTTP/1.0 404 File not found"},
        {url("close"), "ZOZERA reports, that connection was closed gracefully!"},
        {url("carte.jpg", nobody), "ZOZERA raised a socket error!\nError code: 111\nError messageConnection refused"},
        {url("carte.jpg", expired.port), "ZOZERA raised an exception!\nException class: CURLE_PEER_FAILED_VERIFICATION\n"
                                         "Error message: SSL certificate problem: certificate has expired"},
        {url("carte.jpg", selfSigned.port), "ZOZERA raised an exception!\nException class: CURLE_PEER_FAILED_VERIFICATION\n"
                                            "Error message: SSL certificate problem: self-signed certificate"},
        {url("carte.jpg", otherHost.port), "ZOZERA raised an exception!\nException class: CURLE_PEER_FAILED_VERIFICATION\n"
                                           "Error message: SSL: no alternative certificate subject name matches target "
                                           "host name '127.0.0.1'"},
        {"file:///etc/passwd", "ZOZERA raised an exception!\nException class: CURLE_UNSUPPORTED_PROTOCOL\n"
                               "Error message: Adresse refusée (seules les adresses http et https sont permises) : "
                               "file:///etc/passwd"},
    };
    // Clearing shown before each case lets each case expect exactly one message; fetch gets no
    // error pointer, so the failure must be shown.
    for (const auto& [address, message] : cases) {
        messages.shown.clear();
        EXPECT_FALSE(fetch(address, trusting())) << address;
        EXPECT_EQ(messages.shown, QStringList{message}) << address;
    }
}

TEST_F(WebPictures, TlsUnlessTheHostIsListed)
{
    // "http" is asked over TLS.
    EXPECT_TRUE(fetch(url("carte.jpg", 0, "http"), trusting()));
    StandIn::Web plain;
    QString why;
    // Empty certificate and key start this server without TLS.
    ASSERT_TRUE(plain.start(site.path(), QString(), QString(), &why)) << why;
    const QString plainAddress = url("carte.jpg", plain.port, "http");
    EXPECT_FALSE(fetch(plainAddress, trusting()));
    EXPECT_TRUE(fetch(plainAddress, trusting({"127.0.0.1"})));
    // A redirect never leaves TLS.
    messages.shown.clear();
    // The "to?" page redirects to the address after it; a redirect to plain http is refused even
    // though the host is listed, while the one below to https passes.
    EXPECT_FALSE(fetch(url("to?" + plainAddress), trusting({"127.0.0.1"})));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("CURLE_UNSUPPORTED_PROTOCOL")) << messages.shown[0];
    EXPECT_TRUE(fetch(url("to?" + url("carte.jpg")), trusting()));
}

// The window keeps answering while a picture comes, and closing it stops the fetch.
TEST_F(WebPictures, ClosingTheWindowStopsAFetchWhileItRepaints)
{
    TForm_FTP window(nullptr, FtpClient::Account(), trusting());
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    // The close fires 600 ms in, while GetImageFromURL is still running, which needs the fetch to
    // keep the event loop going.
    QTimer::singleShot(600, &window, &QWidget::close);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(window.GetImageFromURL(url("slow"), out.filePath("lent.jpg")));
    // Finishing under 2500 ms, well below the 4500 ms timeout, shows the close ended the fetch
    // rather than the timeout.
    EXPECT_LT(clock.elapsed(), 2500);
    // The 50 ms timer could tick about 12 times in 600 ms; at least 6 ticks shows events ran
    // during the fetch.
    EXPECT_GE(ticks, 6);
    EXPECT_FALSE(QFile::exists(out.filePath("lent.jpg")));
    ASSERT_EQ(messages.shown.size(), 1);
    // section('\n', 1, 1) takes the message's second line, the exception class.
    EXPECT_EQ(messages.shown[0].section('\n', 1, 1), "Exception class: CURLE_ABORTED_BY_CALLBACK");
}

} // namespace
