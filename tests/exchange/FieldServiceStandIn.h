#pragma once
// A stand-in for the field-forms service: an HTTPS server on 127.0.0.1, on a thread of its own,
// that records every request and answers the canned answer of its method and path (404 for
// others). An answer can also redirect or never come.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <memory>

class QThread;

class FieldServiceStandIn {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // a Location header (redirects)
        bool silent = false; // the request is read and never answered
    };
    struct Request {
        QByteArray method, path, body;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    FieldServiceStandIn();
    ~FieldServiceStandIn();
    bool start(const QString& certFile, const QString& keyFile, QString* error);
    QString address() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

    void answer(const QByteArray& method, const QByteArray& path, const Answer& answer);
    void answer(const QByteArray& method, const QByteArray& path, const QByteArray& json)
    {
        answer(method, path, Answer{200, json, {}, false});
    }
    QList<Request> requests() const;

    // For the server's thread.
    Answer answerFor(const Request& request);

private:
    mutable QMutex mutex_;
    QMap<QByteArray, Answer> answers_;
    QList<Request> requests_;
    quint16 port_ = 0;
    QThread* thread_ = nullptr;
    class Server;
    Server* server_ = nullptr;
};
