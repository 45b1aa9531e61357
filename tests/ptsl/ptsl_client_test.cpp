// PTSLClient against an in-process scripted PTSL service on a free port.
#include "ptsl/ptsl_client.h"
#include "testlib/fake_ptsl_server.h"
#include "testlib/stand_in_session.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>
#include <thread>

namespace mql {
namespace {

using test::FakePtslServer;

// connect() sends the registration itself, so the log holds two requests: the registration at
// index 0 and the command at index 1. The size is asserted because both are then read by index.
TEST(PtslClient, RegistersWithProductIdentityAndSendsSessionIdAfterwards)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    EXPECT_EQ(client.session_id(), "fake-session-1");

    client.send_command("CId_GetSessionName");
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);

    const auto& reg = reqs[0];
    EXPECT_EQ(reg.header().command(), ptsl::CId_RegisterConnection);
    // No session id exists yet at this point. The reply to this request supplies the one that the
    // next request has to carry.
    EXPECT_EQ(reg.header().session_id(), "");
    EXPECT_EQ(reg.header().version(), 2025);
    EXPECT_EQ(reg.header().version_minor(), 10);
    EXPECT_EQ(reg.header().task_id(), "");
    EXPECT_EQ(reg.header().version_revision(), 0);
    EXPECT_EQ(reg.header().versioned_request_header_json(), "");
    // Compared as text and not as parsed JSON, so the key order and the space after each colon and
    // comma count too.
    EXPECT_EQ(reg.request_body_json(), R"({"company_name": "Brackwater", "application_name": "Marquell"})");

    const auto& cmd = reqs[1];
    EXPECT_EQ(cmd.header().command(), ptsl::CId_GetSessionName);
    EXPECT_EQ(cmd.header().session_id(), "fake-session-1");
    EXPECT_EQ(cmd.header().version(), 2025);
    EXPECT_EQ(cmd.header().version_minor(), 10);
}

TEST(PtslClient, RegistrationWithoutSessionIdLeavesItEmpty)
{
    FakePtslServer server;
    // A reply is made of the body, the error text and a delay. The handler is set before
    // connect(), so it answers the registration, and a body without an id must not make connect()
    // throw.
    server.set_handler([](const ptsl::Request&) { return FakePtslServer::Reply{"{}", "", {}}; });
    PTSLClient client(server.address());
    client.connect();
    EXPECT_EQ(client.session_id(), "");
}

TEST(PtslClient, MissingOrEmptyBodySendsNoBodyField)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    client.send_command("CId_SaveSession");
    // proto3 leaves an empty string off the wire, so empty here means "not sent".
    EXPECT_TRUE(server.last_request().request_body_json().empty());
    // An empty object counts as no body at all; sending it as the text "{}" would fail the check
    // below.
    client.send_command("CId_SaveSession", ojson::object());
    EXPECT_TRUE(server.last_request().request_body_json().empty());
}

TEST(PtslClient, UnknownCommandThrowsBeforeSending)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    const auto before = server.requests().size();
    // An unknown name is a mistake of the caller, so it arrives as std::invalid_argument and not
    // as a PtslError. The equal request count afterwards shows that nothing went out.
    EXPECT_THROW(client.send_command("CId_NoSuchCommand"), std::invalid_argument);
    EXPECT_EQ(server.requests().size(), before);
}

// Zero is a valid command number here. A lookup that took zero to mean "not found" would reject
// this name instead of sending it.
TEST(PtslClient, CommandNumberZeroIsSentExplicitly)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    client.send_command("CId_CreateSession");
    EXPECT_EQ(server.last_request().header().command(), ptsl::CId_CreateSession);
}

// ---- body encoding ----------------------------------------------------------

struct EncodeCase {
    // Becomes the last part of the test's name, so it has to be unique within the suite and may
    // hold only letters, digits and underscores.
    const char* name;
    ojson value;
    std::string expected;
};

class PtslJsonEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PtslJsonEncoding, MatchesByteForByte)
{
    EXPECT_EQ(encode_ptsl_json(GetParam().value), GetParam().expected);
}

// Builds an object whose keys stand in the order of the list, which the byte comparison depends
// on. A key given twice would keep its first position and take the later value.
ojson ordered(std::initializer_list<std::pair<std::string, ojson>> items)
{
    ojson o = ojson::object();
    for (const auto& [k, v] : items) o[k] = v;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PtslJsonEncoding,
    ::testing::Values(
        EncodeCase{"caller_key_order_and_separators",
                   ordered({{"zeta", 1}, {"alpha", true}, {"mid", false}, {"n", nullptr}}),
                   R"({"zeta": 1, "alpha": true, "mid": false, "n": null})"},
        EncodeCase{"nested_lists_and_objects",
                   ordered({{"file_filters", ojson::array({"OnTimeline_Files"})},
                            {"pagination_request", ordered({{"limit", 0}, {"offset", 0}})},
                            {"empty_list", ojson::array()},
                            {"empty_obj", ojson::object()}}),
                   R"({"file_filters": ["OnTimeline_Files"], "pagination_request": {"limit": 0, "offset": 0}, "empty_list": [], "empty_obj": {}})"},
        EncodeCase{"non_ascii_as_lowercase_u_escapes",
                   ordered({{"new_name", "Szene_Üb€r"}}),
                   R"({"new_name": "Szene_\u00dcb\u20acr"})"},
        EncodeCase{"beyond_bmp_as_surrogate_pair",
                   ordered({{"clip_name", "Take 🎬 1"}}),
                   R"({"clip_name": "Take \ud83c\udfac 1"})"},
        EncodeCase{"non_ascii_key", ordered({{"ключ", "v"}}), R"({"\u043a\u043b\u044e\u0447": "v"})"},
        EncodeCase{"escapes_and_control_characters",
                   ordered({{"p", "C:\\a \"b\"\n\t\x01"}}),
                   R"({"p": "C:\\a \"b\"\n\t\u0001"})"},
        EncodeCase{"slash_kept_and_numbers", ordered({{"path", "/tmp/x.txt"}, {"f", 1.5}, {"neg", -3}}),
                   R"({"path": "/tmp/x.txt", "f": 1.5, "neg": -3})"},
        EncodeCase{"invalid_utf8_becomes_replacement_character", ojson("a\xff" "b"),
                   R"("a\ufffdb")"}),
    [](const auto& info) { return std::string(info.param.name); });

// The cases above call the encoder directly; this one shows that send_command puts the same
// encoding into the request, with the keys in the order they were added.
TEST(PtslClient, BodyOnTheWireIsTheEncodedText)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    ojson body;
    body["clip_name"] = "Äpfel_01";
    body["new_name"] = "Ω 🎧";
    body["rename_file"] = true;
    client.send_command("CId_RenameTargetClip", body);
    EXPECT_EQ(server.last_request().request_body_json(),
              R"({"clip_name": "\u00c4pfel_01", "new_name": "\u03a9 \ud83c\udfa7", "rename_file": true})");
}

// ---- error rule ----------------------------------------------------------------

struct ErrorCase {
    const char* name;
    // The reply's body as JSON text. When it is empty, the comparison of the body with the result
    // is skipped.
    std::string body;
    std::string error;
    // True when send_command must throw. The warnings below are then not looked at, since the test
    // returns before it reaches them.
    bool fails;
    std::vector<std::string> warnings;  // expected _ptsl_warnings (empty: key absent)
    // Read for failing cases alone; the default lets the other cases leave it out.
    bool name_taken = false;            // a failure that says the name is taken
};

class PtslErrorRule : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PtslErrorRule, AppliesTheRule)
{
    const ErrorCase& c = GetParam();
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    // Set after connect(), so the registration still gets the server's normal answer and the
    // crafted reply meets the rename command.
    server.set_handler([&](const ptsl::Request&) { return FakePtslServer::Reply{c.body, c.error, {}}; });
    if (c.fails) {
        try {
            client.send_command("CId_RenameTargetClip", ordered({{"clip_name", "a"}}));
            FAIL() << "expected a failure";
        } catch (const PtslError& e) {
            const std::string msg = e.what();
            // rfind with position 0 can match at the start alone, which makes this a test for the
            // prefix.
            EXPECT_EQ(msg.rfind("PTSL Error: ", 0), 0u) << msg;
            // The error text of a failing case is parsed here, so it has to be valid JSON. Replies
            // that cannot be parsed have a test of their own below.
            const ojson err = ojson::parse(c.error);
            // A failure without a list of errors is a malformed reply; a listed one, refused.
            EXPECT_EQ(e.kind(), err.contains("errors") ? PtslErrorKind::Refused : PtslErrorKind::MalformedReply);
            EXPECT_EQ(e.name_taken(), c.name_taken) << msg;
            // Warnings listed beside a hard error must show up in the text as well: in
            // warning_and_hard_error both "just a warning" and "duplicate näme" have to be found.
            for (const auto& entry : err.value("errors", ojson::array()))
                if (entry.contains("command_error_message")) {
                    EXPECT_NE(msg.find(entry["command_error_message"].get<std::string>()), std::string::npos) << msg;
                }
        }
        return;
    }
    const ojson result = client.send_command("CId_RenameTargetClip", ordered({{"clip_name", "a"}}));
    // The result is an object whatever the body was, even an array, null or nothing, so there is
    // always a place for the warnings.
    ASSERT_TRUE(result.is_object());
    if (c.warnings.empty()) {
        // Without warnings the key is absent altogether, not present with an empty list.
        EXPECT_FALSE(result.contains("_ptsl_warnings"));
        EXPECT_FALSE(has_warnings(result));
    } else {
        ASSERT_TRUE(result.contains("_ptsl_warnings"));
        // Order and count are kept. An entry without a message still takes its place as an empty
        // string, which is how three entries give "first", "", "third".
        EXPECT_EQ(result["_ptsl_warnings"].get<std::vector<std::string>>(), c.warnings);
        EXPECT_EQ(reply_warnings(result), c.warnings);
    }
    if (!c.body.empty()) {
        const ojson body = ojson::parse(c.body);
        if (body.is_object()) {
            // The members of an object body sit at the top level of the result, beside
            // _ptsl_warnings. Any other body, such as [1, 2] or null, is kept whole under
            // _ptsl_body.
            for (const auto& [k, v] : body.items()) EXPECT_EQ(result[k], v);
        } else {
            EXPECT_EQ(result["_ptsl_body"], body);
        }
    }
}

// An entry is a warning only if it says so: without is_warning it is a hard error, and one hard
// error makes the whole reply fail. A taken name is recognised from the message or, as in
// type_name_says_duplicate, from the error type alone. An empty list of errors is a success.
INSTANTIATE_TEST_SUITE_P(
    Cases, PtslErrorRule,
    ::testing::Values(
        ErrorCase{"hard_error",
                  "", R"({"errors": [{"command_error_type": "PT_UnknownError", "command_error_message": "Clip name already exists", "is_warning": false}]})",
                  true, {}, true},
        ErrorCase{"warning_and_hard_error",
                  "", R"({"errors": [{"command_error_type": 100, "command_error_message": "just a warning", "is_warning": true}, {"command_error_type": 7, "command_error_message": "duplicate näme"}]})",
                  true, {}, true},
        ErrorCase{"type_name_says_duplicate",
                  "", R"({"errors": [{"command_error_type": "OS_DuplicateName", "command_error_message": "x"}]})",
                  true, {}, true},
        ErrorCase{"a_clip_with_the_same_name",
                  "", R"({"errors": [{"command_error_message": "a clip with the Same Name", "is_warning": false}]})",
                  true, {}, true},
        ErrorCase{"missing_is_warning_is_hard",
                  "", R"({"errors": [{"command_error_message": "no flag"}]})", true, {}},
        ErrorCase{"warnings_only_in_order",
                  R"({"renamed": false})",
                  R"({"errors": [{"command_error_message": "first", "is_warning": true}, {"is_warning": true}, {"command_error_message": "third", "is_warning": true}]})",
                  false, {"first", "", "third"}},
        ErrorCase{"warnings_only_without_body", "",
                  R"({"errors": [{"command_error_message": "refused", "is_warning": true}]})", false, {"refused"}},
        ErrorCase{"empty_error_list", R"({"session_name": "Reel 1"})", R"({"errors": []})", false, {}},
        // The scripted service answers an error reply with status Failed: without a
        // list of errors that is still a failure.
        ErrorCase{"failed_error_object_without_errors_key", R"({"x": 1})", R"({"other": 1})", true, {}},
        ErrorCase{"no_error_no_body", "", "", false, {}},
        // A body that is not an object must not swallow the warnings.
        ErrorCase{"warnings_with_array_body", R"([1, 2])",
                  R"({"errors": [{"command_error_message": "refused", "is_warning": true}]})", false, {"refused"}},
        ErrorCase{"warnings_with_null_body", "null",
                  R"({"errors": [{"command_error_message": "refused", "is_warning": true}]})", false, {"refused"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PtslClient, InvalidJsonInReplyIsAnError)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    // The first pair spoils the body and the second the error text, and either one alone must give
    // MalformedReply. The handler refers to the current pair, so it is set again in each round.
    for (const auto& [body, error] : {std::pair<std::string, std::string>{"{not json", ""}, {"{}", "oops"}}) {
        server.set_handler([&](const ptsl::Request&) { return FakePtslServer::Reply{body, error, {}}; });
        try {
            client.send_command("CId_GetSessionName");
            FAIL() << "expected a malformed reply";
        } catch (const PtslError& e) {
            EXPECT_EQ(e.kind(), PtslErrorKind::MalformedReply) << e.what();
        }
    }
}

// ---- transport failures ------------------------------------------------------------

int free_port_then_closed()
{
    FakePtslServer s;  // take a free port, then close it again
    // The port number is read before s is destroyed, and the destructor then closes the port, so
    // the caller gets a number on which this server no longer listens.
    return s.port();
}

TEST(PtslClient, NothingListeningIsUnavailableAndLeavesSessionEmpty)
{
    const int port = free_port_then_closed();
    PTSLClient client("127.0.0.1:" + std::to_string(port));
    try {
        client.connect();
        FAIL() << "connect should fail";
    } catch (const PtslError& e) {
        const std::string msg = e.what();
        // The text starts with the name of the gRPC status, while the kind and connection_lost()
        // give the same finding in a form that code can test without reading text.
        EXPECT_EQ(msg.rfind("UNAVAILABLE", 0), 0u) << msg;
        EXPECT_EQ(e.kind(), PtslErrorKind::NotConnected) << msg;
        EXPECT_TRUE(call_failure(e).connection_lost());
    }
    EXPECT_EQ(client.session_id(), "");
}

// With Pro Tools absent every connection attempt must fail at once: the interface
// thread waits for it. Repeated fresh clients to the same closed address are the
// case that used to inherit gRPC's reconnect backoff and wait out the deadline.
TEST(PtslClient, AttemptsAgainstAClosedPortFailAtOnce)
{
    const std::string address = "127.0.0.1:" + std::to_string(test::closed_port());
    std::vector<std::shared_ptr<PTSLClient>> earlier;  // earlier clients stay alive, as in the supervisor
    for (int attempt = 0; attempt < 6; ++attempt) {
        auto client = std::make_shared<PTSLClient>(address);
        // The clock starts after the client is built, so the limit of 500 ms applies to connect()
        // alone, and to each attempt separately rather than to their sum.
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_THROW(client->connect(), PtslError);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        EXPECT_LT(ms.count(), 500) << "attempt " << attempt;
        // gRPC can share connection state between live channels to the same address. Letting the
        // earlier clients go would drop that state and make the later attempts easier than they
        // should be.
        earlier.push_back(client);
    }
}

TEST(PtslClient, PassedDeadlineIsDeadlineExceeded)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    server.set_handler([](const ptsl::Request&) {
        // The reply takes 3000 ms and the call below allows 0.2 seconds. The bound of 2500 ms at
        // the end lies under the delay, so a client that waited for the reply would fail it.
        return FakePtslServer::Reply{"{}", "", std::chrono::milliseconds(3000)};
    });
    const auto t0 = std::chrono::steady_clock::now();
    try {
        client.send_command("CId_GetPTSLVersion", nullptr, 0.2);
        FAIL() << "expected DEADLINE_EXCEEDED";
    } catch (const PtslError& e) {
        const std::string msg = e.what();
        EXPECT_EQ(msg.rfind("DEADLINE_EXCEEDED", 0), 0u) << msg;
        EXPECT_EQ(e.kind(), PtslErrorKind::Timeout) << msg;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}

TEST(PtslClient, DisconnectEndsRunningCallAndLaterCalls)
{
    FakePtslServer server;
    auto client = std::make_shared<PTSLClient>(server.address());
    client->connect();
    server.set_handler([](const ptsl::Request&) {
        return FakePtslServer::Reply{"{}", "", std::chrono::milliseconds(5000)};
    });
    std::string failure;
    // Stays empty if the call does not throw, and an empty value does not equal Cancelled, so a
    // call that succeeded by mistake is noticed too.
    std::optional<PtslErrorKind> kind;
    // The thread holds its own reference to the client. It writes failure and kind without a lock,
    // so the test may read them only after join().
    std::thread worker([client, &failure, &kind] {
        try {
            client->send_command("CId_GetClipList");
        } catch (const PtslError& e) {
            failure = e.what();
            kind = e.kind();
        }
    });
    // Gives the worker time to get into its call, so that disconnect() meets a running call and
    // not one that has yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    client->disconnect();
    worker.join();
    // About 4700 ms of the reply's delay are left at the disconnect. Staying below 2000 ms shows
    // that the call was broken off and did not run to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(kind, PtslErrorKind::Cancelled) << failure;
    try {
        // Disconnecting is final for this client: a later call fails with the same kind instead of
        // connecting again.
        client->send_command("CId_GetSessionName");
        FAIL() << "a closed client sends nothing";
    } catch (const PtslError& e) {
        EXPECT_EQ(e.kind(), PtslErrorKind::Cancelled);
    }
}

// gRPC by default refuses to receive messages above 4 MB, so both sizes get through only if the
// client has raised that limit.
TEST(PtslClient, LargeRepliesAboveFourMegabytesAreRead)
{
    FakePtslServer server;
    PTSLClient client(server.address());
    client.connect();
    // Several megabytes go out in more than one socket write: on Windows a write
    // that is sent only in part must not lose the rest.
    for (const std::size_t mib : {6, 24}) {
        const std::string big(mib * 1024 * 1024, 'x');
        server.set_handler([&](const ptsl::Request&) {
            return FakePtslServer::Reply{R"({"clips": ")" + big + R"("})", "", {}};
        });
        const ojson reply = client.send_command("CId_GetClipList", nullptr, 30.0);
        // Takes the string by reference, so up to 24 MiB are not copied just to read the length.
        EXPECT_EQ(reply["clips"].get_ref<const std::string&>().size(), big.size()) << mib << " MiB";
    }
}

// ---- classification ----------------------------------------------------------------

TEST(PtslClient, AFailureAsAValueKeepsItsKind)
{
    // call_failure turns a caught exception into a plain value that can outlive the catch block,
    // and it must carry over both the kind and the name_taken flag.
    const CallFailure refused = call_failure(PtslError(PtslErrorKind::Refused, "PTSL Error: x", true));
    EXPECT_EQ(refused.kind, PtslErrorKind::Refused);
    EXPECT_TRUE(refused.name_taken);
    EXPECT_FALSE(refused.connection_lost());
    // The text begins like a gRPC status but comes from another exception type. Judging by the
    // text would report a lost connection here.
    const CallFailure other = call_failure(std::runtime_error("UNAVAILABLE in a file name"));
    EXPECT_FALSE(other.kind.has_value());  // only the client decides a kind
    EXPECT_FALSE(other.connection_lost());
    EXPECT_TRUE(not_connected_failure("Pro Tools is not connected.").connection_lost());
}


// ---- crafted replies -------------------------------------------------------------------

// Replies a misbehaving peer might send, through the stand-in's given-bytes
// switches: nothing crashes, nothing passes for success, and each failure says why.
TEST(PtslClient, CraftedRepliesAreRefusedWithAClearError)
{
    // 400000 bytes in all, well under the 1048576 accepted for an error reply, so there it is the
    // nesting and not the size that gets it refused.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // Exactly as deep as allowed: the limit itself is still accepted.
    const std::string at_limit = std::string(PTSL_MAX_REPLY_NESTING, '[') + std::string(PTSL_MAX_REPLY_NESTING, ']');
    // More than 2 MiB long, and its one entry is a warning. If it were read it would pass as a
    // success, so the size has to be checked first.
    const std::string big_error = R"({"errors": [{"command_error_message": ")" + std::string(2 << 20, 'x') +
                                  R"(", "is_warning": true}]})";
    struct Case {
        const char* name;
        // nullopt leaves the service's own answer in place; a given value replaces it for
        // CId_SaveSession.
        std::optional<std::string> body;   // given response_body_json (status Completed)
        std::optional<std::string> error;  // given response_error_json (status Failed)
        const char* says;                  // a part of the failure text; null: succeeds
    };
    // What decides is whether "errors" is a list: an empty list succeeds, while an object under
    // that key, a list as the whole reply or the key "error" fails. In the last case the text
    // still has to show "Disk full", so that the user learns the cause.
    const Case cases[] = {
        {"deeply nested error reply", std::nullopt, deep, "Invalid PTSL error reply, refused unread: it nests"},
        {"deeply nested body", deep, std::nullopt, "Invalid PTSL reply body, refused unread: it nests"},
        {"huge error reply", std::nullopt, big_error, "bytes long, more than the 1048576 accepted"},
        {"\"errors\" an object", std::nullopt,
         R"({"errors": {"command_error_message": "Disk full", "is_warning": false}})",
         "PTSL Error: Pro Tools reported a failure with an error reply that lists no errors"},
        {"error reply a list", std::nullopt, R"([{"command_error_message": "Disk full"}])", "PTSL Error: "},
        {"\"error\" instead of \"errors\"", std::nullopt, R"({"error": [{"command_error_message": "Disk full"}]})",
         "Disk full"},
        {"failed without an error reply", std::nullopt, "", "PTSL Error: Pro Tools reported a failure without"},
        {"failed with an empty list of errors", std::nullopt, R"({"errors": []})", nullptr},
        {"nesting at the limit", at_limit, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StandInSession s;
        sim::SimOptions options;
        // The replacement is tied to one command, so the registration and the closing
        // CId_GetSessionName get ordinary answers.
        if (c.body) options.reply_body["CId_SaveSession"] = *c.body;
        if (c.error) options.reply_error["CId_SaveSession"] = *c.error;
        ASSERT_TRUE(s.start(options)) << s.error();
        PTSLClient client(s.address());
        client.connect();
        if (!c.says) {
            EXPECT_NO_THROW(client.send_command("CId_SaveSession"));
            continue;
        }
        try {
            client.send_command("CId_SaveSession");
            ADD_FAILURE() << "expected a failure";
        } catch (const PtslError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << std::string(e.what()).substr(0, 300);
            // The failure text has to stay short even when the reply was 2 MiB, so it cannot quote
            // the reply in full. The message above is cut to 300 characters for the same reason.
            EXPECT_LT(std::string(e.what()).size(), 4096u);
        }
        EXPECT_NO_THROW(client.send_command("CId_GetSessionName"));  // the client goes on
    }
}

TEST(PtslClient, ReplyBodiesBeyondTheSizeLimitAreRefusedUnread)
{
    PtslReplyLimits small;
    // Only the body limit is lowered; the other limits keep their defaults. The function is called
    // directly, so no server or client is needed.
    small.body_bytes = 64;
    // This body is 26 bytes long and so within the 64.
    EXPECT_NO_THROW(interpret_ptsl_reply(3, R"({"session_name": "Reel 1"})", "", small));
    try {
        // 18 bytes up to the opening quote of the value, 100 of x and 2 to close make the 120 that
        // the message names.
        interpret_ptsl_reply(3, "{\"session_name\": \"" + std::string(100, 'x') + "\"}", "", small);
        ADD_FAILURE() << "expected a failure";
    } catch (const PtslError& e) {
        EXPECT_STREQ(e.what(), "Invalid PTSL reply body, refused unread: it is 120 bytes long, more than the 64 accepted");
    }
}

} // namespace
} // namespace mql
