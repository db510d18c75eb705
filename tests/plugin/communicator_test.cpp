/*
 * Tests how the Communicator answers the label window's requests: info reports the 144 x 72 label
 * with the ruler unit's name and units per point, params lays the mesh on a cone and redraws, done
 * records an acceptance, and anything that is not a request throws. Each test runs inside a
 * document command opened in SetUp and closed in TearDown, with an envelope made around the
 * fixture's rectangle before the Communicator is built on the job. The ask helper sends packed
 * bytes through dispatchRequest and unpacks the answer for the expected request case, while the
 * last test goes through process_MessageFromClient during a running window loop.
 */
#include "communicator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "easel_fixture.h"
#include "envelope.h"
#include "label_job.h"
#include "loop_deadline.h"

namespace plugin {
namespace {

using test::EaselFixture;

// A job whose envelope wraps the fixture's 144 x 72 rectangle, inside a running command.
class CommunicatorTest : public ::testing::Test, public EaselFixture {
protected:
    // The command is opened before the envelope is made, and the Communicator is built last, with
    // the job that createEnvelope has filled in.
    void SetUp() override {
        document.beginCommand();
        createEnvelope(host, job, true);
        communicator = std::make_unique<Communicator>(host, job);
    }
    // Undoes SetUp in reverse: the Communicator goes before the command it worked in is ended.
    void TearDown() override {
        communicator.reset();
        document.endCommand();
    }

    // dispatchRequest returns the serialized answer bytes; unpack_Response reads them as the
    // answer to a request of case c.
    fxpipe::Bottle_Response ask(const std::string& request, fxpipe::Bottle_Request::DataCase c) {
        return fxpipe::unpack_Response(communicator->dispatchRequest(request), c);
    }
    fxpipe::ResponseParams params(double top, double bottom, fxpipe::eAlignment alignment) {
        return ask(fxpipe::pack_ParamsRequest(top, bottom, alignment),
                   fxpipe::Bottle_Request::kParams)
            .params();
    }
    // Reads the mesh from the art the job recorded as its mesh, looked up by id.
    easel::Mesh mesh() const { return document.art(easel::EaselHost::idOf(job.meshArt))->mesh; }

    LabelJob job;
    std::unique_ptr<Communicator> communicator;
};

TEST_F(CommunicatorTest, InfoGivesTheLabelSizeAndTheRulerUnit) {
    // Units per point from the definitions: 1 in = 72 pt = 25.4 mm, and the host's ruler
    // pixel is one point.
    struct Case {
        int16_t code;
        const char* unit;
        // Units per point, so a length in points times this gives the ruler value; for centimetres
        // 2.54 / 72 is about 0.0353.
        double multiplier;
    } cases[] = {
        {host::RulerUnit::Inches, "in", 1 / 72.0},
        {host::RulerUnit::Centimeters, "cm", 2.54 / 72},
        {host::RulerUnit::Points, "pt", 1},
        {host::RulerUnit::Picas, "pc", 1 / 12.0},
        {host::RulerUnit::Millimeters, "mm", 25.4 / 72},
        {host::RulerUnit::Q, "qs", 4 * 25.4 / 72},
        {host::RulerUnit::Feet, "ft", 1 / (12 * 72.0)},
        {host::RulerUnit::None, "pt", 1},
        {12, "ft", 1 / (12 * 72.0)},
        {-3, "??", 1},
    };
    for (const Case& c : cases) {
        document.setRulerUnits(c.code);
        const fxpipe::ResponseInfo info =
            ask(fxpipe::pack_InfoRequest(), fxpipe::Bottle_Request::kInfo).info();
        // The label size stays in points whatever the unit; only the name and multiplier change.
        EXPECT_EQ(info.labelwidth(), 144);
        EXPECT_EQ(info.labelheight(), 72);
        EXPECT_EQ(info.unitname(), c.unit) << "code " << c.code;
        EXPECT_DOUBLE_EQ(info.unitmultiplier(), c.multiplier) << "code " << c.code;
    }
    // 144 x 72 points read in inches is 2 x 1.
    document.setRulerUnits(host::RulerUnit::Inches);
    const fxpipe::ResponseInfo info =
        ask(fxpipe::pack_InfoRequest(), fxpipe::Bottle_Request::kInfo).info();
    EXPECT_DOUBLE_EQ(info.labelwidth() * info.unitmultiplier(), 2);
    EXPECT_DOUBLE_EQ(info.labelheight() * info.unitmultiplier(), 1);
}

// The host interface's pixel is one point. Easel's documents are SVG, whose pixel is the CSS
// pixel (3/4 pt), so Easel tells such a document in points and the label window shows the
// document's lengths as they are.
TEST_F(CommunicatorTest, APixelIsThePointOfTheHostInterfaceAndEaselsPixelsArePoints) {
    // Straight from rulerUnitOf with no error, the host's pixel is one point per unit, named "px".
    const units::RulerUnit pixel = rulerUnitOf(host::kNoError, host::RulerUnit::Pixels);
    EXPECT_STREQ(pixel.name, "px");
    EXPECT_EQ(pixel.pointsPerUnit, 1);

    document.setRulerUnits(host::RulerUnit::Pixels);
    const fxpipe::ResponseInfo info =
        ask(fxpipe::pack_InfoRequest(), fxpipe::Bottle_Request::kInfo).info();
    EXPECT_EQ(info.unitname(), "pt");
    EXPECT_EQ(info.unitmultiplier(), 1);
    EXPECT_EQ(info.labelwidth(), 144);
}

TEST_F(CommunicatorTest, InfoFallsBackToPointsWhenTheUnitCannotBeRead) {
    // With no document the unit cannot be read; the document is put back right after the request
    // so later steps and TearDown find it again.
    host.setDocument(nullptr);
    const fxpipe::ResponseInfo info =
        ask(fxpipe::pack_InfoRequest(), fxpipe::Bottle_Request::kInfo).info();
    host.setDocument(&document);
    EXPECT_EQ(info.unitname(), "pt");
    EXPECT_EQ(info.unitmultiplier(), 1);
    EXPECT_EQ(info.labelwidth(), 144);
}

TEST_F(CommunicatorTest, ParamsLayTheMeshOnTheConeAndRedraw) {
    // Taken first so that exactly one redraw per accepted params request can be checked.
    const int redraws = host.redrawCount();
    const fxpipe::ResponseParams answer = params(120, 100, fxpipe::Top);
    EXPECT_EQ(answer.error(), "");
    EXPECT_FALSE(answer.flat());
    EXPECT_TRUE(answer.has_circumference());
    // A top diameter of 120 gives 120 pi, about 376.99.
    EXPECT_NEAR(answer.circumference(), kPi * 120, 1e-9);
    EXPECT_EQ(mesh().columns(), 16);
    EXPECT_EQ(mesh().rows(), 8);
    EXPECT_EQ(host.redrawCount(), redraws + 1);
    // No mesh vertices are left open once the request has been answered.
    EXPECT_EQ(host.openMeshVertices(), 0);

    // Equal diameters make a cylinder, answered as flat and without error.
    const fxpipe::ResponseParams cylinder = params(100, 100, fxpipe::Middle);
    EXPECT_TRUE(cylinder.flat());
    EXPECT_EQ(cylinder.error(), "");
}

TEST_F(CommunicatorTest, ThePreviewDependsOnlyOnTheLastParameters) {
    params(200, 120, fxpipe::Bottom);
    params(90, 150, fxpipe::Middle);
    params(120, 100, fxpipe::Top);
    const easel::Mesh afterThree = mesh();

    // The fresh fixture needs its own command and envelope, as SetUp gives the main one, and only
    // the last parameters are sent to it.
    EaselFixture fresh;
    fresh.document.beginCommand();
    LabelJob alone;
    createEnvelope(fresh.host, alone, true);
    Communicator communicator2(fresh.host, alone);
    communicator2.dispatchRequest(fxpipe::pack_ParamsRequest(120, 100, fxpipe::Top));
    // Equal meshes show the two earlier requests left nothing behind in the preview.
    EXPECT_EQ(afterThree, fresh.document.art(easel::EaselHost::idOf(alone.meshArt))->mesh);
    fresh.document.endCommand();
}

TEST_F(CommunicatorTest, RejectedParametersAreAnsweredInBandAndKeepThePreview) {
    params(120, 100, fxpipe::Top);
    const easel::DocumentState before = document.state();
    const int redraws = host.redrawCount();

    // The radii differ by more than the label's height.
    const fxpipe::ResponseParams answer = params(400, 100, fxpipe::Top);
    // Radii of 200 and 50 differ by 150, beyond the label's 72 points, so the answer is flat,
    // without overlap or circumference, and carries an error instead of throwing.
    EXPECT_TRUE(answer.flat());
    EXPECT_FALSE(answer.overlaps());
    EXPECT_EQ(answer.circumference(), 0);
    EXPECT_THAT(answer.error(), ::testing::Not(::testing::IsEmpty()));
    // Compared with the snapshot taken after the last accepted request.
    EXPECT_TRUE(document.state() == before) << "the last good preview must stay";
    EXPECT_EQ(host.redrawCount(), redraws);
}

TEST_F(CommunicatorTest, ParamsMissingAFieldOnlyCarryTheError) {
    const easel::DocumentState before = document.state();
    fxpipe::Bottle bottle;
    fxpipe::RequestParams* request = bottle.mutable_request()->mutable_params();
    request->set_diametertop(120);
    request->set_diameterbottom(100);

    // The alignment is never set, so the partial serializer is needed; the answer carries only the
    // error and leaves the document unchanged.
    const fxpipe::ResponseParams answer =
        ask(bottle.SerializePartialAsString(), fxpipe::Bottle_Request::kParams).params();
    EXPECT_EQ(answer.error(), "Invalid request, one or more required parameters are missed");
    EXPECT_FALSE(answer.has_flat());
    EXPECT_FALSE(answer.has_overlaps());
    EXPECT_FALSE(answer.has_circumference());
    EXPECT_TRUE(document.state() == before);
}

TEST_F(CommunicatorTest, DoneRecordsOnlyAnAcceptance) {
    // Neither a refusal nor a done with no accept field sets the acceptance.
    ask(fxpipe::pack_DoneRequest(false), fxpipe::Bottle_Request::kDone);
    EXPECT_FALSE(job.accepted);
    fxpipe::Bottle withoutAccept;
    withoutAccept.mutable_request()->mutable_done();
    ask(withoutAccept.SerializePartialAsString(), fxpipe::Bottle_Request::kDone);
    EXPECT_FALSE(job.accepted);

    ask(fxpipe::pack_DoneRequest(true), fxpipe::Bottle_Request::kDone);
    EXPECT_TRUE(job.accepted);
    ask(fxpipe::pack_DoneRequest(false), fxpipe::Bottle_Request::kDone);
    // Acceptance sticks once given.
    EXPECT_TRUE(job.accepted) << "a later refusal does not take the acceptance back";
}

TEST_F(CommunicatorTest, RefusesWhatIsNotARequest) {
    fxpipe::Bottle response;
    response.mutable_response()->mutable_done();
    fxpipe::Bottle empty;
    empty.mutable_request();
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {response.SerializeAsString(), "Received Bottle has no request."},
        {"not a bottle at all", "Received Bottle has no request."},
        {empty.SerializeAsString(), "Unknown message received from 'Folioform' app."},
    };
    // A response bottle and bytes that are no bottle give the same error; a request with no case
    // set gives a different one.
    for (const auto& c : cases) {
        try {
            communicator->dispatchRequest(c.bytes);
            // Reached only when dispatchRequest returned instead of throwing.
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// Requests from another thread are handled on the main thread while it loops, and an error
// raised there comes back to the requesting thread instead of escaping into the loop.
TEST_F(CommunicatorTest, RequestsFromTheJobThreadRunOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    // Atomic because the redraw handler may write it from a thread other than the test's.
    std::atomic<bool> onMain{false};
    host.setRepaintHandler({});
    QObject::connect(&host, &easel::EaselHost::redrawRequested,
                     [&] { onMain = std::this_thread::get_id() == mainThread; });

    auto window = createModalWindow(nullptr, {});
    std::string infoAnswer, error;
    test::runLoopWithDeadline(*window, [&] {
        infoAnswer = communicator->process_MessageFromClient(fxpipe::pack_InfoRequest());
        communicator->process_MessageFromClient(fxpipe::pack_ParamsRequest(120, 100, fxpipe::Top));
        try {
            communicator->process_MessageFromClient("garbage");
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Ends the window's loop through the communicator's queue once all three requests have
        // been answered, so runLoopWithDeadline returns.
        communicator->queue->call([&] { window->endLoop(); }, true);
    });

    EXPECT_EQ(
        fxpipe::unpack_Response(infoAnswer, fxpipe::Bottle_Request::kInfo).info().labelwidth(),
        144);
    // True only if the redraw from the params request ran on the thread that started the test.
    EXPECT_TRUE(onMain);
    // The "garbage" request's error reached the caller's catch rather than the loop.
    EXPECT_EQ(error, "Received Bottle has no request.");
}

}  // namespace
}  // namespace plugin
