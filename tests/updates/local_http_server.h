#pragma once

// A plain HTTP server on this machine's loopback address for the update checker's tests: each
// path answers with a canned response, or not at all. Lives on the test's thread; it serves
// while the test waits in the event loop. Every connection gets one response and is closed.

#include <map>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tessaly::test {

class LocalHttpServer : public QObject {
public:
    LocalHttpServer() {
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    bool isListening() const { return listening_; }

    // "http://127.0.0.1:<port>"
    QUrl address() const { return QUrl(QString("http://127.0.0.1:%1").arg(server_.serverPort())); }

    // What `path` answers (the query does not matter); a path without a route never answers.
    void route(const QString& path, const QByteArray& response) { routes_[path] = response; }

    // The request targets in the order they came, each as path and query.
    const QList<QUrl>& requests() const { return requests_; }

    static QByteArray response(int status, const QByteArray& body,
                               const QByteArray& extraHeaders = {}) {
        return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n" + extraHeaders +
               "Content-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    static QByteArray ok(const QByteArray& body) { return response(200, body); }
    static QByteArray redirect(const QByteArray& location) {
        return response(302, {}, "Location: " + location + "\r\n");
    }

private:
    void serve(QTcpSocket* socket) {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        const int end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        // "GET /updates?product=... HTTP/1.1"
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        pending_.erase(socket);
        if (requestLine.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        const QUrl target = QUrl::fromEncoded(requestLine[1]);
        requests_.append(target);
        const auto route = routes_.find(target.path());
        if (route == routes_.end()) {
            return;  // never answers: the client's time-out must end the request
        }
        socket->write(route->second);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    bool listening_ = false;
    std::map<QString, QByteArray> routes_;
    std::map<QTcpSocket*, QByteArray> pending_;
    QList<QUrl> requests_;
};

}  // namespace tessaly::test
