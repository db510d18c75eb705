#pragma once

// A stand-in for the plug-in's end of the pipe: requests are answered on a server thread of
// its own, while the calling (GUI) thread blocks as it does on the real pipe. Every wait has a
// deadline.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "envelope.h"
#include "server_connection.h"

namespace tessaly::test {

class FakePlugin : public fxpipe::IServerConnection {
public:
    // Runs on the server thread for every request except the close line. May throw a
    // std::runtime_error to stand for a failure of the transport (the text reaches the caller).
    using Handler = std::function<std::string(const fxpipe::Bottle_Request& request)>;

    explicit FakePlugin(Handler handler) : handler_(std::move(handler)) {
        thread_ = std::thread([this] { serve(); });
    }

    ~FakePlugin() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    std::string request(const std::string& message) override {
        std::unique_lock<std::mutex> guard(lock_);
        pending_ = message;
        answer_.reset();
        failure_.reset();
        wake_.notify_all();
        if (!wake_.wait_for(guard, std::chrono::seconds(10),
                            [this] { return answer_ || failure_; })) {
            throw std::runtime_error("fake plug-in: no answer within 10 s");
        }
        if (failure_) {
            throw std::runtime_error(*failure_);
        }
        return *answer_;
    }

    // Everything the client sent, in order.
    std::vector<std::string> received() const {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }

    // The requests among them, decoded (the close line is left out).
    std::vector<fxpipe::Bottle_Request> requests() const {
        std::vector<fxpipe::Bottle_Request> decoded;
        for (const std::string& message : received()) {
            if (message != fxpipe::kCloseLine) {
                decoded.push_back(fxpipe::unpack_Request(message));
            }
        }
        return decoded;
    }

    void setHandler(Handler handler) {
        std::lock_guard<std::mutex> guard(lock_);
        handler_ = std::move(handler);
    }

private:
    void serve() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return stopping_ || pending_; });
            if (stopping_) {
                return;
            }
            const std::string message = *pending_;
            pending_.reset();
            received_.push_back(message);
            if (message == fxpipe::kCloseLine) {
                // The plug-in ends the job and closes the pipe without answering.
                failure_ = "receive_MessageFromServer:Broken pipe";
            } else {
                Handler handler = handler_;
                guard.unlock();
                std::optional<std::string> answer;
                std::optional<std::string> failure;
                try {
                    answer = handler(fxpipe::unpack_Request(message));
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                guard.lock();
                answer_ = answer;
                failure_ = failure;
            }
            wake_.notify_all();
        }
    }

    mutable std::mutex lock_;
    std::condition_variable wake_;
    Handler handler_;
    std::optional<std::string> pending_;
    std::optional<std::string> answer_;
    std::optional<std::string> failure_;
    std::vector<std::string> received_;
    bool stopping_ = false;
    std::thread thread_;
};

inline std::string infoReply(double width, double height, const std::string& unit = "mm",
                             double multiplier = 25.4 / 72) {
    fxpipe::ResponseInfo info;
    info.set_labelwidth(width);
    info.set_labelheight(height);
    info.set_unitname(unit);
    info.set_unitmultiplier(multiplier);
    return fxpipe::pack_Response(info);
}

inline std::string paramsReply(bool flat, bool overlaps, double circumference,
                               const std::string& error = "") {
    fxpipe::ResponseParams params;
    params.set_flat(flat);
    params.set_overlaps(overlaps);
    params.set_circumference(circumference);
    params.set_error(error);
    return fxpipe::pack_Response(params);
}

inline std::string doneReply() {
    return fxpipe::pack_Response(fxpipe::ResponseDone());
}

// A plug-in that answers every request sensibly: the artwork is `width` x 100 pt in mm,
// the circumference is the wider diameter's, and diameters under 1 pt are refused.
inline FakePlugin::Handler sensiblePlugin(double width) {
    return [width](const fxpipe::Bottle_Request& request) -> std::string {
        switch (request.data_case()) {
            case fxpipe::Bottle_Request::kInfo:
                return infoReply(width, 100);
            case fxpipe::Bottle_Request::kParams: {
                const fxpipe::RequestParams& p = request.params();
                if (p.diametertop() < 1 || p.diameterbottom() < 1) {
                    return paramsReply(false, false, 0, "The diameters are too small.");
                }
                return paramsReply(
                    p.diametertop() == p.diameterbottom(), false,
                    3.14159265358979 * std::max(p.diametertop(), p.diameterbottom()));
            }
            case fxpipe::Bottle_Request::kDone:
                return doneReply();
            default:
                return "";
        }
    };
}

}  // namespace tessaly::test
