/*
 * Serves HTTPS on a loopback port from a thread of its own, recording every request and replying
 * with the answer set for its method and path. start() reads a PEM certificate and RSA key, moves
 * the server to a new thread and listens there on a port the system picks. Each connection gets a
 * TLS socket whose bytes are buffered until whole HTTP requests can be cut from them; answerFor()
 * records each one and looks up its answer, or 404 with "{}". answer() and requests() run on the
 * test's thread and share the mutex with the server.
 */
#include "FieldServiceStandIn.h"

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

class FieldServiceStandIn::Server : public QTcpServer {
public:
    Server(FieldServiceStandIn& owner, QSslCertificate cert, QSslKey key)
        : owner_(owner), cert_(std::move(cert)), key_(std::move(key))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Parented to the server, so sockets still open go with it; a disconnected one deletes
        // itself.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(cert_);
        socket->setPrivateKey(key_);
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    void read(QSslSocket* socket)
    {
        // A buffer per socket; the loop serves every complete request it holds, including several
        // sent back to back.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            Request request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // The body starts 4 bytes after the headers' end: with the blank line at 120 and
            // Content-Length 10, it waits until 134 bytes have arrived.
            const int length = request.headers.value("content-length", "0").toInt();
            if (buffer.size() < end + 4 + length) return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            const Answer answer = owner_.answerFor(request);
            // A silent answer sends nothing, though the request is still recorded.
            if (answer.silent) continue;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Stand-in\r\n"
                               "Content-Type: application/json\r\nContent-Length: "
                               + QByteArray::number(answer.body.size()) + "\r\n";
            if (!answer.location.isEmpty()) reply += "Location: " + answer.location + "\r\n";
            socket->write(reply + "\r\n" + answer.body);
        }
    }

    FieldServiceStandIn& owner_;
    QSslCertificate cert_;
    QSslKey key_;
    QHash<QSslSocket*, QByteArray> buffers_;
};

FieldServiceStandIn::FieldServiceStandIn() = default;

FieldServiceStandIn::~FieldServiceStandIn()
{
    if (!thread_) return;
    // Blocking, so the server is deleted on its own thread before the thread stops.
    QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

bool FieldServiceStandIn::start(const QString& certFile, const QString& keyFile, QString* error)
{
    QFile certIn(certFile), keyIn(keyFile);
    if (!certIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("certificate files unreadable");
        return false;
    }
    const QSslCertificate cert(&certIn, QSsl::Pem);
    const QSslKey key(&keyIn, QSsl::Rsa, QSsl::Pem);
    thread_ = new QThread;
    server_ = new Server(*this, cert, key);
    server_->moveToThread(thread_);
    thread_->start();
    bool listening = false;
    // listen() runs on the server's thread; the blocking call returns only once listening and
    // port_ are set.
    QMetaObject::invokeMethod(server_, [&] {
        listening = server_->listen(QHostAddress::LocalHost, 0);
        port_ = server_->serverPort();
        if (!listening) *error = server_->errorString();
    }, Qt::BlockingQueuedConnection);
    return listening;
}

void FieldServiceStandIn::answer(const QByteArray& method, const QByteArray& path, const Answer& answer)
{
    QMutexLocker lock(&mutex_);
    answers_.insert(method + ' ' + path, answer);
}

QList<FieldServiceStandIn::Request> FieldServiceStandIn::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

FieldServiceStandIn::Answer FieldServiceStandIn::answerFor(const Request& request)
{
    QMutexLocker lock(&mutex_);
    requests_.append(request);
    // Any method and path with no answer set gets 404 with "{}".
    return answers_.value(request.method + ' ' + request.path, Answer{404, "{}", {}, false});
}
