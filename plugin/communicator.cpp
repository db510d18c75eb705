#include "communicator.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "cone_record.h"
#include "envelope.h"

namespace plugin {
namespace {

// The preview's grid: 2^4 columns by 2^3 rows.
constexpr int kColumnLevels = 4;
constexpr int kRowLevels = 3;

constexpr char kMissingParameters[] = "Invalid request, one or more required parameters are missed";

}  // namespace

units::RulerUnit rulerUnitOf(host::Error queryResult, int16_t code) {
    if (queryResult != host::kNoError || code == host::RulerUnit::None) {
        code = host::RulerUnit::Points;
    }
    if (code < 0) {
        code = host::RulerUnit::None;
    } else if (code > host::RulerUnit::Feet) {
        code = host::RulerUnit::Feet;
    }
    return *units::rulerUnit(code);
}

void updatePreview(host::IHost& host, LabelJob& job, const ConeParams& params, ConeCheck& result) {
    checkCone(job.width, job.height, params, result);
    // Always from one patch, so that the preview depends on these parameters alone and never
    // on the requests before them.
    if (job.mesh) {
        job.mesh->setGrid(kColumnLevels, kRowLevels);
        job.mesh->layout(params);
        // The host learns the cone it shows from here alone; a host that keeps no notes only
        // loses its own extras, so the result is ignored like the layout's.
        (void)host.setArtNote(job.envelope,
                              encodeConeRecord({params, job.mesh->R, job.mesh->B}).c_str());
    }
    (void)host.redrawDocument();
}

Communicator::Communicator(host::IHost& host, LabelJob& job_)
    : queue(createThreadQueue()), job(&job_), host_(host) {}

Communicator::~Communicator() = default;

void Communicator::setFinishedCallback(std::function<void()> callback) {
    finished = std::move(callback);
}

std::string Communicator::process_MessageFromClient(const std::string& request) {
    std::string response;
    std::exception_ptr error;
    queue->call(
        [this, request, &response, &error] {
            try {
                response = dispatchRequest(request);
            } catch (...) {
                // The queued call runs inside the main thread's loop: nothing may leave it.
                error = std::current_exception();
            }
        },
        true);
    if (error) {
        std::rethrow_exception(error);
    }
    return response;
}

std::string Communicator::dispatchRequest(const std::string& request) {
    const fxpipe::Bottle_Request letter = fxpipe::unpack_Request(request);
    switch (letter.data_case()) {
        case fxpipe::Bottle_Request::kInfo:
            return fxpipe::pack_Response(handleInfo());
        case fxpipe::Bottle_Request::kParams:
            return fxpipe::pack_Response(handleParams(letter.params()));
        case fxpipe::Bottle_Request::kDone:
            return fxpipe::pack_Response(handleDone(letter.done()));
        case fxpipe::Bottle_Request::DATA_NOT_SET:
            break;
    }
    // unpack_Request already refuses a request without a member; kept for a member added to
    // the schema but not handled here.
    throw std::runtime_error("Unknown message received from 'Folioform' app.");
}

fxpipe::ResponseInfo Communicator::handleInfo() {
    int16_t code = 0;
    const host::Error queried = host_.getDocumentRulerUnits(&code);
    const units::RulerUnit row = rulerUnitOf(queried, code);

    fxpipe::ResponseInfo info;
    info.set_labelwidth(job->width);
    info.set_labelheight(job->height);
    info.set_unitname(row.name);
    info.set_unitmultiplier(1.0 / row.pointsPerUnit);
    return info;
}

fxpipe::ResponseParams Communicator::handleParams(const fxpipe::RequestParams& request) {
    fxpipe::ResponseParams response;
    if (!request.has_diametertop() || !request.has_diameterbottom() || !request.has_alignment()) {
        response.set_error(kMissingParameters);
        return response;
    }

    ConeParams params;
    params.diameterTop = request.diametertop();
    params.diameterBottom = request.diameterbottom();
    params.alignment = request.alignment();
    ConeCheck result;
    std::string error;
    try {
        updatePreview(host_, *job, params, result);
    } catch (const Exception& e) {
        // The document keeps the preview of the last request that passed.
        result = ConeCheck{true, false, 0};
        error = e.message;
    }
    response.set_flat(result.flat);
    response.set_overlaps(result.overlaps);
    response.set_circumference(result.circumference);
    response.set_error(error);
    return response;
}

fxpipe::ResponseDone Communicator::handleDone(const fxpipe::RequestDone& request) {
    // Once accepted, a later refusal does not take the acceptance back.
    if (request.has_accept() && request.accept()) {
        job->accepted = true;
    }
    return fxpipe::ResponseDone();
}

}  // namespace plugin
