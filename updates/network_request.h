#pragma once

#include <optional>

#include <QNetworkRequest>

// The update request: asks the update service at its path "/updates" whether a newer version
// exists, follows redirections, and hands on the JSON answer as a map. GUI thread only; the
// transfer runs asynchronously through Qt's network access manager. Destroying the request
// drops a transfer under way without a reply.
//
// The answer is outside input. Nothing in it is fetched or run: it is parsed as JSON and
// handed on. Redirections may lead only to HTTPS addresses, at most kMaxRedirections of them
// and never back to one already followed; an answer larger than kMaxAnswerBytes, or a transfer
// that stalls longer than the service's time-out, fails the request.

#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QNetworkReply;

// Where the update service is.
struct UpdateService {
    // Scheme, host and port of the service. HTTPS, except that tests may point it at a plain
    // HTTP server on this machine; plain HTTP elsewhere is refused.
    QUrl address;
    // How long a transfer may go without receiving anything before it fails.
    int transferTimeoutMs = 30000;

    // The service of this build: HTTPS on the host fixed when the product is built.
    static UpdateService production();
};

class NetworkRequest : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRedirections = 10;
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

    explicit NetworkRequest(UpdateService service = UpdateService::production(),
                            QObject* parent = nullptr);

    // Sends the request for `product` at `version` (with betas offered when
    // `includingBetas`), unless one is still under way: then it does nothing. The answer
    // comes as one `reply` from the event loop, or at once when the address is refused.
    void sendUpdateRequest(const QString& product, const QString& version, bool includingBetas);

    bool isBusy() const { return busy_; }

    // While held, a request is prepared and checked but not sent; `release` sends it. The
    // first request loads the system's network and TLS libraries, which a window about to
    // show its first frame should not wait for.
    void hold();
    void release();

signals:
    // The service's JSON object as a map (empty when the body is not a JSON object), or a map
    // holding only "error" with the technical reason of a failure. Slots connected here may
    // throw a standard exception: the request then answers once more, with
    // "Update checker failed: " and the exception's text as its error.
    void reply(QVariantMap map);

private:
    void get(const QUrl& url);
    void send(const QNetworkRequest& request);
    void finished(QNetworkReply* networkReply);
    void handle(QNetworkReply* networkReply);
    void fail(const QString& text);
    bool mayVisit(const QUrl& url) const;

    QNetworkAccessManager* manager();

    QNetworkAccessManager* manager_ = nullptr;  // made by manager(), owned as a child
    bool held_ = false;
    std::optional<QNetworkRequest> pending_;  // prepared while held
    QSet<QUrl> visited_;
    bool busy_ = false;
    UpdateService service_;
    bool plainHttpAllowed_ = false;
};
