#pragma once

// The plug-in's end of one label job's conversation with the companion. The transport hands it
// each request on the job thread; it moves the work onto the host's main thread through its
// call queue, answers from the job's state there and returns the encoded answer.

#include <functional>
#include <memory>
#include <string>

#include "cone.h"
#include "host.h"
#include "label_job.h"
#include "local_socket_server.h"
#include "messages.pb.h"
#include "thread_queue.h"
#include "units.h"

namespace plugin {

// The ruler unit (plugin/geometry/units.h) for a host ruler-unit code. A failed query and
// code 0 mean points; codes outside the table are clamped into it (below 0: the unnamed "??"
// of one point, above 8: feet).
units::RulerUnit rulerUnitOf(host::Error queryResult, int16_t code);

// The preview step of a parameters request, on the main thread: checks the cone (an Exception
// from the check ends the step before anything changes), rebuilds the job's mesh as 16 x 8
// patches, lays it onto the cone and asks the host to redraw. Fills `result`.
void updatePreview(host::IHost& host, LabelJob& job, const ConeParams& params, ConeCheck& result);

class Communicator : public fxpipe::IServerCallback {
public:
    // On the main thread, after the job's envelope exists. `host` and `job` must outlive this
    // object; the job thread never touches either except through the queue.
    Communicator(host::IHost& host, LabelJob& job);
    ~Communicator() override;

    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;

    // Main thread, before the job thread starts; replaces any earlier callable.
    void setFinishedCallback(std::function<void()> callback);

    // Job thread, called by the transport for each request. Decoding, handling and every host
    // call happen on the main thread while this thread waits; whatever was raised there is
    // raised again here, so that it ends the conversation instead of the host's loop.
    std::string process_MessageFromClient(const std::string& request) override;

    // Main thread only.
    std::string dispatchRequest(const std::string& request);
    fxpipe::ResponseInfo handleInfo();
    fxpipe::ResponseParams handleParams(const fxpipe::RequestParams& request);
    fxpipe::ResponseDone handleDone(const fxpipe::RequestDone& request);

    // Created by the constructor on the main thread. The job thread keeps a share of it for
    // its closing calls, so that the main thread may destroy this object as soon as its loop
    // has ended.
    std::shared_ptr<ThreadQueue> queue;
    // Ends the progress loop; set once by the job's runner, called on the main thread by the
    // job thread's last queued call. May be empty.
    std::function<void()> finished;
    LabelJob* job;

private:
    host::IHost& host_;
};

}  // namespace plugin
