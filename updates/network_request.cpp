/*
 * Sends one update query at a time and turns its outcome into a single `reply` signal, carrying
 * either the parsed JSON map or a map with an "error" entry. sendUpdateRequest builds the address
 * and checks it. get either parks the request while it is held or sends it. The manager's finished
 * signal leads to handle, which either follows a checked redirection through get again or ends the
 * request. busy_ is set for the whole chain and cleared only just before the final reply. visited_
 * collects the redirection targets followed by the current request.
 */
#include "network_request.h"

#include <exception>

#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "system_info.h"

namespace {

// Set on a reply that was aborted for its size, so that its end reports why.
const char kTooLarge[] = "tessalyAnswerTooLarge";

// True for "localhost" in any letter case, or for a literal loopback address; any other host name
// gives a null QHostAddress, which is not loopback.
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// Passes the text as an already encoded value, so for example a space becomes %20 and reaches the
// service as part of the value.
QString percentEncoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

UpdateService UpdateService::production() {
    UpdateService service;
    service.address.setScheme("https");
    service.address.setHost(TESSALY_UPDATE_HOST);
    return service;
}

// Decided once from the configured address: plain HTTP is allowed only when the service itself is
// HTTP on loopback. An HTTPS service therefore never allows a redirection down to HTTP.
NetworkRequest::NetworkRequest(UpdateService service, QObject* parent)
    : QObject(parent),
      service_(std::move(service)),
      plainHttpAllowed_(service_.address.scheme() == "http" && isLoopback(service_.address)) {}

QNetworkAccessManager* NetworkRequest::manager() {
    // Made on the first request: a network access manager loads the system's network
    // plug-ins, which a window that never checks should not wait for.
    if (manager_ == nullptr) {
        manager_ = new QNetworkAccessManager(this);
        // A single connection serves every reply, including each redirection hop, so every reply
        // passes through finished.
        connect(manager_, &QNetworkAccessManager::finished, this, &NetworkRequest::finished);
    }
    return manager_;
}

void NetworkRequest::sendUpdateRequest(const QString& product, const QString& version,
                                       bool includingBetas) {
    // A second call while a request is under way is dropped and gets no reply of its own; the
    // caller receives the first request's reply.
    if (busy_) {
        return;
    }
    QUrlQuery query;
    query.addQueryItem("product", product);
    query.addQueryItem("current", version);
    query.addQueryItem("host", percentEncoded(QHostInfo::localHostName()));
    query.addQueryItem("os", percentEncoded(QString::fromStdString(toolbox::system_description())));
    if (includingBetas) {
        query.addQueryItem("beta", "1");
    }
    QUrl url = service_.address;
    url.setPath("/updates");
    url.setQuery(query);

    visited_.clear();
    // Set before the address check so that fail can clear it; a refused address is answered before
    // this method returns.
    busy_ = true;
    if (!mayVisit(url)) {
        fail(QString("Update service address is not HTTPS: %1").arg(service_.address.toString()));
        return;
    }
    get(url);
}

void NetworkRequest::get(const QUrl& url) {
    QNetworkRequest request(url);
    // Redirections are followed here, where each target is checked first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A transfer that receives nothing for this long ends with a network error, which handle
    // reports.
    request.setTransferTimeout(service_.transferTimeoutMs);
    if (held_) {
        // While held, only the most recently prepared request is kept.
        pending_ = request;
        return;
    }
    send(request);
}

void NetworkRequest::send(const QNetworkRequest& request) {
    QNetworkReply* networkReply = manager()->get(request);
    connect(networkReply, &QNetworkReply::downloadProgress, networkReply,
            [networkReply](qint64 received, qint64) {
                // With kMaxAnswerBytes at 1048576, progress past that mark aborts once. The
                // property keeps later progress signals from aborting again and tells handle why
                // the reply ended.
                if (received > kMaxAnswerBytes && !networkReply->property(kTooLarge).toBool()) {
                    networkReply->setProperty(kTooLarge, true);
                    networkReply->abort();
                }
            });
}

void NetworkRequest::hold() {
    held_ = true;
}

void NetworkRequest::release() {
    held_ = false;
    if (pending_) {
        const QNetworkRequest request = *pending_;
        pending_.reset();
        send(request);
    }
}

void NetworkRequest::finished(QNetworkReply* networkReply) {
    // Deleting the reply inside its own finished signal is not allowed, so deletion is deferred;
    // the reply stays readable throughout handle.
    networkReply->deleteLater();
    // emit calls directly connected slots inside handle, so an exception thrown by a slot of
    // `reply` is caught here and becomes one more reply.
    try {
        handle(networkReply);
    } catch (const std::exception& e) {
        fail(QString("Update checker failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void NetworkRequest::handle(QNetworkReply* networkReply) {
    // Checked before the error code, because abort also leaves an operation-cancelled error on the
    // reply.
    if (networkReply->property(kTooLarge).toBool()) {
        fail(QString("Update answer is larger than %1 bytes").arg(kMaxAnswerBytes));
        return;
    }
    if (networkReply->error() != QNetworkReply::NoError) {
        fail(QString("Error code: %1, error message: %2")
                 .arg(static_cast<int>(networkReply->error()))
                 .arg(networkReply->errorString()));
        return;
    }
    const QVariant redirection =
        networkReply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!redirection.isValid()) {
        // Cleared before the emit, so a slot may start the next request at once. A body that is
        // not a JSON object gives an empty map.
        busy_ = false;
        const QJsonDocument answer = QJsonDocument::fromJson(networkReply->readAll());
        emit reply(answer.object().toVariantMap());
        return;
    }
    // A relative target is meant relative to the address that answered.
    const QUrl target = networkReply->url().resolved(redirection.toUrl());
    // visited_ holds only the redirection targets followed so far in this request.
    if (visited_.contains(target)) {
        fail(QString::fromUtf8("\xD0\xA1yclic redirection to: %1").arg(target.toString()));
        return;
    }
    // Once ten targets have been followed, the eleventh redirection fails.
    if (visited_.size() >= kMaxRedirections) {
        fail(QString("Too many redirections, the last to: %1").arg(target.toString()));
        return;
    }
    if (!mayVisit(target)) {
        fail(QString("Insecure redirection to: %1").arg(target.toString()));
        return;
    }
    visited_.insert(target);
    get(target);
}

void NetworkRequest::fail(const QString& text) {
    busy_ = false;
    emit reply(QVariantMap{{"error", text}});
}

// HTTPS with a non-empty host is always accepted; plain HTTP only to loopback, and only when the
// service was configured that way.
bool NetworkRequest::mayVisit(const QUrl& url) const {
    if (url.scheme() == "https" && !url.host().isEmpty()) {
        return true;
    }
    return plainHttpAllowed_ && url.scheme() == "http" && isLoopback(url);
}
