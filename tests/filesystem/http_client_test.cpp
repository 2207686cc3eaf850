// The HTTP client over real sockets against the scripted servers of
// tests/support/http_test_server.py on 127.0.0.1 (natively and, through Winsock, under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filesystem/http_client.h"
#include "support/http_test_env.h"
#include "support/report_recorder.h"

namespace {

using http_test::Response;
using http_test::Url;
using Clock = std::chrono::steady_clock;

// Every test in this fixture needs both scripted servers: the one on Port(0) gives the scripted
// answers, and the one on Port(1) is the other port that a redirect can lead to. A missing server
// counts as a failure and not as a skip, so a run without servers cannot pass unnoticed.
class HttpServer : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_FAIL is fatal, and after a fatal failure in SetUp gtest does not run the test
        // body, so no test has to check the ports again.
        if (!http_test::Port(0) || !http_test::Port(1)) GTEST_FAIL() << http_test::kMissingServer;
    }
    // gtest builds a new fixture object for each test, so the hooks are in place before SetUp and
    // go away after TearDown.
    http_test::HostHooks hooks_;
};

TEST_F(HttpServer, RequestArrivesAsSent) {
    Response get;
    // /echo sends the request back as the body. The comparison covers the whole text, so a header
    // added, dropped or moved fails here. The null content type becomes application/octet-stream,
    // a GET still carries Content-Length: 0, and Host has no port although the URL has one.
    ASSERT_EQ(200, BXI_HttpRequest(HTTP_GET, Url("/echo").c_str(), nullptr, nullptr, 0, &get.header, &get.body, nullptr));
    EXPECT_EQ(
        "GET /echo HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Mozilla/5.0 (testgame/1.2; WINDOWS)\r\nContent-Length: 0\r\n"
        "Accept-Language: en-us\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n\r\n",
        get.BodyText());
    EXPECT_EQ(0, get.HeaderText().find("HTTP/1.0 200 Scripted\r\n"));

    Response post;
    // A null header buffer is allowed: the caller then gets only the body and the status.
    ASSERT_EQ(200, BXI_HttpRequest(HTTP_POST, Url("/echo").c_str(), "text/plain", "hello", 5, nullptr, &post.body, nullptr));
    std::string echoed = post.BodyText();
    EXPECT_EQ(0, echoed.find("POST /echo HTTP/1.0\r\n"));
    EXPECT_NE(std::string::npos, echoed.find("Content-Length: 5\r\n"));
    // Content-Type is the last header, so its line, the blank line and the five body bytes must
    // follow each other directly.
    EXPECT_NE(std::string::npos, echoed.find("Content-Type: text/plain\r\n\r\nhello"));
}

TEST_F(HttpServer, ScriptedAnswers) {
    ReportRecorder recorder;
    const std::string port = std::to_string(http_test::Port(0));
    struct Case {
        std::string path;
        // Cases that must end by themselves get 30000 ms, and the two silent peers get 500 ms. As
        // each case has to finish within 10 s, a 30000 ms case that ended only through its
        // time-out would fail.
        int timeout_ms;
        int result;
        // Bytes received before an error stay in the body: /short-body announces 100 bytes and
        // sends 50, so the result is HTTP_ERROR_LENGTH with a body of 50.
        int body_size;  // -1: not checked
        ReportRecorder::Kind kind;
        // An empty text means that the case makes no claim about a particular log line.
        std::string text;  // a fragment of what must reach the report hook
    } cases[] = {
        {"/status/404", 30000, 404, 15, ReportRecorder::kPrint, "Non-OK HTTP header (status code 404):\nHTTP/1.0 404"},
        {"/no-location", 30000, 302, 22, ReportRecorder::kPrint, "HTTP forwarding header (status code 302) received."},
        {"/relative", 30000, HTTP_ERROR_NOT_HTTP, 0, ReportRecorder::kPrint, "Forwarding to '/echo'.."},
        {"/long-location", 30000, HTTP_ERROR_NOT_HTTP, 0, ReportRecorder::kPrint, "Forwarding to 'http://127.0.0.1"},
        {"/short-body", 30000, HTTP_ERROR_LENGTH, 50, ReportRecorder::kPopup,
         "Content-Length in header (100 bytes) doesn't match received bytes (50 bytes)."},
        {"/lower-length", 30000, HTTP_ERROR_LENGTH, 50, ReportRecorder::kPopup,
         "Content-Length in header (100 bytes) doesn't match received bytes (50 bytes)."},
        {"/bad-length", 30000, HTTP_ERROR_LENGTH, 0, ReportRecorder::kPrint, "Invalid Content-Length '12abc'"},
        {"/no-length", 30000, 200, 3000, ReportRecorder::kPrint, ""},
        {"/bad-status", 30000, 0, 4, ReportRecorder::kPrint, "Non-OK HTTP header (status code 0):\nHTTX/1.0 200 OK"},
        {"/close-in-header", 30000, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint,
         "Zero length data packet received from 'http://127.0.0.1:" + port + "/close-in-header'. Closing connection."},
        {"/reset-in-header", 30000, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint, "/reset-in-header'"},
#ifdef _WIN32
        // Wine reports a reset after the last data as an orderly close (Windows reports the reset);
        // the Content-Length still shows that the body is not whole.
        {"/reset-in-body", 30000, HTTP_ERROR_LENGTH, 5000, ReportRecorder::kPopup,
         "Content-Length in header (100000 bytes) doesn't match received bytes (5000 bytes)."},
#else
        {"/reset-in-body", 30000, HTTP_ERROR_CLOSED, 5000, ReportRecorder::kPrint, "/reset-in-body' failed"},
#endif
        {"/huge-header", 30000, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint, "is longer than 65536 bytes"},
        {"/silent", 500, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint, "/silent' failed or timed out"},
        {"/silent-body", 500, HTTP_ERROR_CLOSED, 10, ReportRecorder::kPrint, "/silent-body' failed or timed out"},
        // Time without progress counts, not the whole time: 1.5 s in parts 150 ms apart.
        {"/slow", 1000, 200, 1000, ReportRecorder::kPrint, ""},
        // Headers that could be read two ways are refused; secrets on folded lines stay out of the log.
        {"/nul-header", 30000, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint, "is malformed (a NUL byte)"},
        {"/two-lengths", 30000, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint, "(different Content-Length values)"},
        {"/spaced-length", 30000, HTTP_ERROR_CLOSED, 0, ReportRecorder::kPrint, "(whitespace in a header name)"},
        {"/fold-cookie", 30000, 500, 4, ReportRecorder::kPrint, "Set-Cookie: [redacted]\r\nContent-Length: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case expects its text exactly once, so entries of the case before must be gone.
        recorder.Clear();
        BXHttpSocketTransport transport(c.timeout_ms);
        Response r;
        Clock::time_point start = Clock::now();
        EXPECT_EQ(c.result, BXI_HttpRequestThrough(transport, HTTP_GET, Url(c.path).c_str(), nullptr, nullptr, 0,
                                                   &r.header, &r.body, nullptr));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        if (c.body_size >= 0) {
            EXPECT_EQ(c.body_size, r.body.size);
        }
        if (!c.text.empty()) {
            EXPECT_EQ(1, recorder.Count(c.kind, c.text));
        }
        // This holds for every case, whatever its result: no printed text may contain the marker
        // that stands for a secret in the scripted headers.
        EXPECT_EQ(0, recorder.Count(ReportRecorder::kPrint, "SECRET"));
    }
}

// A peer that drips bytes ends within the pace the transport is given (shipped: 30 s for the
// header, 1024 bytes in any 30 s of the body), while a steady one passes.
TEST_F(HttpServer, DrippingPeersEndWithinThePace) {
    ReportRecorder recorder;
    BXHttpPace pace;
    // These values are far below the defaults so that the test ends quickly. At one byte every 100
    // ms, about 15 bytes of a header arrive in 1500 ms, and about 20 bytes of a body in a 2000 ms
    // window, where 1024 are required.
    pace.header_ms = 1500;
    pace.low_speed_window_ms = 2000;
    pace.low_speed_bytes = 1024;
    struct Case {
        std::string path;
        int result;
        std::string text;
    } cases[] = {
        {"/drip-header", HTTP_ERROR_CLOSED, "/drip-header' was not complete within 1500 ms. Closing connection."},
        {"/drip-body", HTTP_ERROR_CLOSED, "/drip-body' is too slow (fewer than 1024 bytes in 2000 ms)."},
        {"/steady-body", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.Clear();
        // The idle time-out alone never fires: a byte comes every 100 ms.
        BXHttpSocketTransport transport(1000, pace);
        Response r;
        Clock::time_point start = Clock::now();
        EXPECT_EQ(c.result, BXI_HttpRequestThrough(transport, HTTP_GET, Url(c.path).c_str(), nullptr, nullptr, 0,
                                                   &r.header, &r.body, nullptr));
        // Without the pace the dripping answers run until the server gives up (20 s).
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
        if (!c.text.empty()) EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, c.text));
    }
    // The loop runs with shortened values, so the defaults are checked separately on a pace that
    // nobody has changed.
    EXPECT_EQ(30000, BXHttpPace().header_ms);
    EXPECT_EQ(30000, BXHttpPace().low_speed_window_ms);
    EXPECT_EQ(1024, BXHttpPace().low_speed_bytes);
}

TEST_F(HttpServer, RedirectsKeepCallerHeadersOnlyOnTheSameHost) {
    ReportRecorder recorder;
    // The caller of BXI_HttpSendRequest supplies the complete header block, including the blank
    // line that ends it and a Content-Length that matches the four body bytes.
    const std::string headers = "Host: 127.0.0.1\r\nAuthorization: Bearer private-token\r\nContent-Length: 4\r\n\r\n";
    struct Case {
        std::string path;
        bool keeps;
    } cases[] = {
        {"/to/echo", true},
        {"/to-port/" + std::to_string(http_test::Port(1)) + "/echo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Response r;
        ASSERT_EQ(200, BXI_HttpSendRequest(Url(c.path).c_str(), HTTP_POST, headers.data(), int(headers.size()), "body", 4,
                                           &r.header, &r.body, nullptr));
        std::string echoed = r.BodyText();
        // The redirected request is still a POST in both cases, also when its body is dropped.
        EXPECT_EQ(0, echoed.find("POST /echo HTTP/1.0\r\n")) << echoed;
        EXPECT_EQ(c.keeps, echoed.find("Authorization: Bearer private-token") != std::string::npos) << echoed;
        // The size is tested first because size() - 4 would wrap around for a shorter text and
        // compare() would then throw.
        EXPECT_EQ(c.keeps, echoed.size() >= 4 && echoed.compare(echoed.size() - 4, 4, "body") == 0) << echoed;
        EXPECT_NE(std::string::npos, echoed.find("Host: 127.0.0.1\r\n"));
    }
}

TEST_F(HttpServer, RedirectLoopEndsAfterFiveRedirects) {
    ReportRecorder recorder;
    Response r;
    // The redirect that is one too many is not turned into an error: the caller gets its status
    // 302 and its body like an ordinary answer.
    EXPECT_EQ(302, BXI_HttpRequest(HTTP_GET, Url("/loop").c_str(), nullptr, nullptr, 0, nullptr, &r.body, nullptr));
    EXPECT_EQ("loop body", r.BodyText());
    EXPECT_EQ(5, recorder.Count(ReportRecorder::kPrint, "Forwarding to '"));
    Response count;
    ASSERT_EQ(200, BXI_HttpRequest(HTTP_GET, Url("/count/loop").c_str(), nullptr, nullptr, 0, nullptr, &count.body, nullptr));
    // Six is the first request plus the five redirects that were followed, counted by the server
    // and so independent of what the client logs.
    EXPECT_EQ("6", count.BodyText());
}

TEST_F(HttpServer, ConnectionFailures) {
    ReportRecorder recorder;
    struct Case {
        const char* url;
        int result;
        // The complete text of the entry, not a fragment as in the tests above.
        const char* text;
    } cases[] = {
        // Nothing listens on port 1; a name with an empty label fails without asking a name server.
        {"http://127.0.0.1:1/a", HTTP_ERROR_CONNECT, "Connect to '127.0.0.1' failed.\n"},
        {"http://bad..host/a", HTTP_ERROR_HOST, "Unable to locate host 'bad..host'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        recorder.Clear();
        Response r;
        EXPECT_EQ(c.result, BXI_HttpRequest(HTTP_GET, c.url, nullptr, nullptr, 0, &r.header, &r.body, nullptr));
        std::vector<ReportRecorder::Entry> entries = recorder.Entries();
        // Exactly one entry may appear, so an extra message for the same failure is an error too.
        // The ASSERT also protects entries[0] below.
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.text, entries[0].text);
    }
}

TEST_F(HttpServer, LargeDownloadIsByteIdentical) {
    const std::string folder = http_test::ServedFolder();
    ASSERT_FALSE(folder.empty());
    // 52,428,800 bytes: a multiple of 4, so the last four-byte copy below ends exactly at the end
    // of the vector, and small enough for the int sizes of the response.
    const size_t size = 50u * 1024 * 1024;
    std::vector<char> served(size);
    // The generator is a xorshift, which would stay at zero forever if it started there. A fixed
    // start gives the same bytes in each run, and their lack of a pattern makes lost, repeated or
    // swapped blocks visible.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < size; i += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::memcpy(&served[i], &x, 4);
    }
    const std::string path = folder + "/big.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    ASSERT_EQ(size, std::fwrite(served.data(), 1, size, f));
    // The file must be closed before the request, because buffered bytes may reach the disk only
    // now. A write error can also show up only here, hence the check.
    ASSERT_EQ(0, std::fclose(f));

    Response r;
    ASSERT_EQ(200, BXI_HttpRequest(HTTP_GET, Url("/files/big.bin").c_str(), nullptr, nullptr, 0, nullptr, &r.body, nullptr));
    // This has to be an ASSERT: memcmp below reads size bytes from the body and would run past a
    // shorter one.
    ASSERT_EQ(int(size), r.body.size);
    EXPECT_EQ(int(size), r.body.total_size);
    EXPECT_EQ(0, std::memcmp(served.data(), r.body.data, size));
    std::remove(path.c_str());
}

}  // namespace
