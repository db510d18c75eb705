#include "envelope.h"

#include <memory>
#include <stdexcept>

namespace fxpipe {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::OneofDescriptor;

std::string pack_Response(const Message& response) {
    Bottle bottle;
    Bottle_Response* letter = bottle.mutable_response();

    const OneofDescriptor* data = Bottle_Response::descriptor()->FindOneofByName("data");
    const std::string type = response.GetTypeName();
    for (int i = 0; i < data->field_count(); ++i) {
        const FieldDescriptor* field = data->field(i);
        if (field->message_type()->full_name() != type) {
            continue;
        }
        std::unique_ptr<Message> copy(response.New());
        copy->CopyFrom(response);
        letter->GetReflection()->SetAllocatedMessage(letter, copy.release(), field);
        // Partial: a refusal of an incomplete request carries `error` alone, and the runtime's
        // debug check would abort on the required fields left out.
        return bottle.SerializePartialAsString();
    }
    throw std::runtime_error("Bottle does not support provided response type: " + type);
}

Bottle_Request unpack_Request(const std::string& bytes) {
    Bottle bottle;
    // Partial: a missing required field is no reason to refuse a message (the presence flags
    // are checked by whoever reads the fields), and the full parse would print about it.
    (void)bottle.ParsePartialFromString(bytes);
    if (bottle.letter_case() != Bottle::kRequest) {
        throw std::runtime_error("Received Bottle has no request.");
    }
    if (bottle.request().data_case() == Bottle_Request::DATA_NOT_SET) {
        throw std::runtime_error("Unknown message received from 'Folioform' app.");
    }
    return std::move(*bottle.mutable_request());
}

std::string pack_InfoRequest() {
    Bottle bottle;
    bottle.mutable_request()->mutable_info();
    return bottle.SerializeAsString();
}

std::string pack_ParamsRequest(double diameterTop, double diameterBottom, eAlignment alignment) {
    Bottle bottle;
    RequestParams* params = bottle.mutable_request()->mutable_params();
    params->set_diametertop(diameterTop);
    params->set_diameterbottom(diameterBottom);
    params->set_alignment(alignment);
    return bottle.SerializeAsString();
}

std::string pack_DoneRequest(bool accept) {
    Bottle bottle;
    bottle.mutable_request()->mutable_done()->set_accept(accept);
    return bottle.SerializeAsString();
}

Bottle_Response unpack_Response(const std::string& bytes, Bottle_Request::DataCase asked) {
    Bottle bottle;
    (void)bottle.ParsePartialFromString(bytes);
    if (bottle.letter_case() != Bottle::kResponse) {
        throw std::runtime_error("Empty response");
    }
    // Request and response members share their numbers: info 1, params 2, done 3.
    if (static_cast<int>(bottle.response().data_case()) != static_cast<int>(asked)) {
        throw std::runtime_error("Response is incorrect");
    }
    return std::move(*bottle.mutable_response());
}

}  // namespace fxpipe
