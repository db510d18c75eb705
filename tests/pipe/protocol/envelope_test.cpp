/*
 * Tests the envelope functions that wrap requests and responses in a Bottle message and unwrap
 * them again. Packing is checked against fixed byte strings and by decoding with the generated
 * Bottle type. Unpacking is checked against hand-built Bottles, raw bytes and text lines, and each
 * refusal is pinned to its exact runtime_error text. The helpers below turn bytes into readable
 * hex, serialize without the required-field check, and catch the error text.
 */
#include "envelope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace fxpipe {
namespace {

// Gives two lower-case hex digits per byte, separated by spaces, so the bytes 0x0a 0x02 read "0a
// 02".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Partial, so that a test can build envelopes that lack required fields.
std::string serialized(const Bottle& bottle) {
    return bottle.SerializePartialAsString();
}

// Runs `f` and returns the text of the runtime_error it throws ("" if it does not throw).
std::string errorOf(const std::function<void()>& f) {
    // Only runtime_error is caught; any other exception passes through to gtest.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The exact bytes are fixed, so any change in how these three messages are encoded fails here.
TEST(Envelope, EncodesTheReferenceVectors) {
    EXPECT_EQ(hex(pack_InfoRequest()), "0a 02 0a 00");
    EXPECT_EQ(hex(pack_DoneRequest(true)), "0a 04 1a 02 08 01");
    EXPECT_EQ(hex(pack_Response(ResponseDone())), "12 02 1a 00");
}

// Each field is set to its default value, yet the decoded reply must still report each one as
// present, so a reader can tell a sent false, zero or empty text from a field never sent.
TEST(Envelope, PackedDefaultValuesKeepTheirPresence) {
    ResponseParams params;
    params.set_flat(false);
    params.set_overlaps(false);
    params.set_circumference(0);
    params.set_error("");

    Bottle decoded;
    ASSERT_TRUE(decoded.ParseFromString(pack_Response(params)));
    ASSERT_EQ(decoded.response().data_case(), Bottle_Response::kParams);
    const ResponseParams& got = decoded.response().params();
    EXPECT_TRUE(got.has_flat());
    EXPECT_TRUE(got.has_overlaps());
    EXPECT_TRUE(got.has_circumference());
    EXPECT_TRUE(got.has_error());
}

TEST(Envelope, PacksEachResponseTypeIntoItsOwnMember) {
    ResponseInfo info;
    info.set_labelwidth(144);
    info.set_labelheight(72);
    info.set_unitname("in");
    info.set_unitmultiplier(1.0 / 72);

    const Bottle_Response got = unpack_Response(pack_Response(info), Bottle_Request::kInfo);
    EXPECT_EQ(got.info().labelwidth(), 144);
    EXPECT_EQ(got.info().unitname(), "in");
}

// bytes keeps its first value, which shows that pack_Response throws before returning anything;
// the error names the full type of the message it was given.
TEST(Envelope, RefusesAMessageThatIsNoResponseType) {
    std::string bytes = "untouched";
    EXPECT_EQ(errorOf([&] { bytes = pack_Response(RequestInfo()); }),
              "Bottle does not support provided response type: fxpipe.RequestInfo");
    EXPECT_EQ(errorOf([&] { bytes = pack_Response(Bottle()); }),
              "Bottle does not support provided response type: fxpipe.Bottle");
    EXPECT_EQ(bytes, "untouched");
}

TEST(Envelope, RequestsRoundTripToThePlugin) {
    const Bottle_Request params = unpack_Request(pack_ParamsRequest(120, 80, Middle));
    ASSERT_EQ(params.data_case(), Bottle_Request::kParams);
    EXPECT_EQ(params.params().diametertop(), 120);
    EXPECT_EQ(params.params().diameterbottom(), 80);
    EXPECT_EQ(params.params().alignment(), Middle);

    EXPECT_EQ(unpack_Request(pack_InfoRequest()).data_case(), Bottle_Request::kInfo);
    EXPECT_FALSE(unpack_Request(pack_DoneRequest(false)).done().accept());
}

// serialized lets this Bottle be encoded without alignment; unpack_Request accepts it and leaves
// has_alignment false.
TEST(Envelope, ParamsRequestWithoutAlignmentStillDecodes) {
    Bottle bottle;
    RequestParams* params = bottle.mutable_request()->mutable_params();
    params->set_diametertop(100);
    params->set_diameterbottom(80);

    const Bottle_Request got = unpack_Request(serialized(bottle));
    ASSERT_EQ(got.data_case(), Bottle_Request::kParams);
    EXPECT_TRUE(got.params().has_diametertop());
    EXPECT_FALSE(got.params().has_alignment());
}

struct BadRequest {
    const char* name;
    std::string bytes;
    const char* error;
};

TEST(Envelope, PluginRefusesWhatIsNoRequest) {
    Bottle response;
    response.mutable_response()->mutable_done();
    Bottle emptyRequest;
    emptyRequest.mutable_request();

    // The four inputs that hold no request all get the same message; only a request whose member
    // is unset gets the second one.
    const BadRequest cases[] = {
        {"empty message", "", "Received Bottle has no request."},
        {"undecodable bytes", "\xff\xff\xff", "Received Bottle has no request."},
        {"a response", serialized(response), "Received Bottle has no request."},
        {"close line", "#!child:close", "Received Bottle has no request."},
        {"request without member", serialized(emptyRequest),
         "Unknown message received from 'Folioform' app."},
    };
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { unpack_Request(c.bytes); }), c.error);
    }
}

TEST(Envelope, ApplicationRefusesAWrongReply) {
    ResponseParams params;
    params.set_error("x");
    Bottle request;
    request.mutable_request()->mutable_info();

    // Anything that holds no response reads as empty, a bare #!send line included; a response
    // holding a member other than the expected kInfo is incorrect.
    const BadRequest cases[] = {
        {"empty reply", "", "Empty response"},
        {"nothing to send", "#!send:nothing", "Empty response"},
        {"a request", serialized(request), "Empty response"},
        {"another member", pack_Response(params), "Response is incorrect"},
    };
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { unpack_Response(c.bytes, Bottle_Request::kInfo); }), c.error);
    }
}

// With only error set, the other fields read back as their defaults: false, false and 0.
TEST(Envelope, ApplicationReadsAnErrorOnlyParamsReply) {
    ResponseParams params;
    params.set_error("Invalid request, one or more required parameters are missed");

    const Bottle_Response got = unpack_Response(pack_Response(params), Bottle_Request::kParams);
    EXPECT_FALSE(got.params().flat());
    EXPECT_FALSE(got.params().overlaps());
    EXPECT_EQ(got.params().circumference(), 0);
    EXPECT_EQ(got.params().error(), "Invalid request, one or more required parameters are missed");
}

}  // namespace
}  // namespace fxpipe
