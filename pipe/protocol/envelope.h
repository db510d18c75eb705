#pragma once

// Helpers around the Bottle envelope. One encoded Bottle is one transport message; the
// transport itself never looks inside it.
//
// Every function here is a pure value operation: it may run on any thread, and the two sides
// run them on one thread at a time (the plug-in inside its main-thread call, the application on
// its GUI thread). Failures are std::runtime_error with the texts below; nothing is written to
// the pipe from here.

#include <string>

#include "messages.pb.h"

namespace fxpipe {

// --- plug-in side: reads requests, builds responses ---

// Returns the serialized Bottle carrying a copy of `response` as its response. The member of
// Bottle.Response's `data` oneof is found by type name, so a response type added there is
// packed without any change here. Throws std::runtime_error
// "Bottle does not support provided response type: <full type name>" for any other message.
std::string pack_Response(const google::protobuf::Message& response);

// Decodes one received message. The decoder's own success flag is not consulted: a message
// is judged only by which members it carries. Throws std::runtime_error
// "Received Bottle has no request." when the bytes carry no request (undecodable bytes
// included), and "Unknown message received from 'Folioform' app." when the request names no
// member. The returned request always has a data member set.
Bottle_Request unpack_Request(const std::string& bytes);

// --- application side: builds requests, reads responses ---

std::string pack_InfoRequest();
std::string pack_ParamsRequest(double diameterTop, double diameterBottom, eAlignment alignment);
std::string pack_DoneRequest(bool accept);

// Decodes the reply to a request whose data member was `asked`. Required fields that are
// missing are read as their defaults. Throws std::runtime_error "Empty response" when the
// reply carries no response (an empty reply, "#!send:nothing" or undecodable bytes), and
// "Response is incorrect" when it answers another member than the one asked for.
Bottle_Response unpack_Response(const std::string& bytes, Bottle_Request::DataCase asked);

}  // namespace fxpipe
