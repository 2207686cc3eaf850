// The HTTP client against scripted peers in memory: the exact bytes it sends, how it reads
// answers (good and broken), redirects, bounds, cancellation and what reaches the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem/http_client.h"
#include "filesystem/http_headers.h"
#include "support/http_test_env.h"
#include "support/report_recorder.h"
#include "support/scripted_http_transport.h"

namespace {

using http_test::Response;

// A complete answer whose length matches its body. Many tests also queue it where no further
// connection should happen: a client that connected anyway would get 200 and be caught by the
// result or by the number of connections.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

// The exact header block the client writes when the caller supplies none. Host has no port,
// Content-Type comes last, and the blank line is included, so a body can be appended directly.
// Tests that expect this block create HostHooks first.
std::string StandardHeaders(const std::string& host, int length, const std::string& type) {
    return "Accept: */*\r\nUser-Agent: Mozilla/5.0 (testgame/1.2; WINDOWS)\r\nContent-Length: " +
           std::to_string(length) + "\r\nAccept-Language: en-us\r\nHost: " + host + "\r\nContent-Type: " + type +
           "\r\n\r\n";
}

TEST(HttpRequestText, RequestLineHeadersAndBodyGoOutInOrder) {
    http_test::HostHooks hooks;
    // The table keeps only a pointer to this text, so the string must outlive the loop.
    const std::string long_type(200, 't');
    struct Case {
        int method;
        const char* url;
        const char* content_type;
        std::string body;
        std::string host;
        // The port handed to the transport. It is 80 when the URL names none, and only the low 16
        // bits of a number count: 70000 - 65536 gives 4464.
        int port;
        // The complete request. A URL without a path asks for "/", and a doubled slash after the
        // host becomes a single one. For the long type, "Content-Type: " takes 14 characters, 111
        // of the type remain, and the line end takes 2: 127 in all.
        std::string sent;
    } cases[] = {
        {HTTP_GET, "http://h:8080/a", nullptr, "", "h", 8080,
         "GET /a HTTP/1.0\r\n" + StandardHeaders("h", 0, "application/octet-stream")},
        {HTTP_GET, "http://host", nullptr, "", "host", 80,
         "GET / HTTP/1.0\r\n" + StandardHeaders("host", 0, "application/octet-stream")},
        {HTTP_DELETE, "http://h//x/y", nullptr, "", "h", 80,
         "DELETE /x/y HTTP/1.0\r\n" + StandardHeaders("h", 0, "application/octet-stream")},
        {HTTP_POST, "http://h:81/p", "text/plain", "hello", "h", 81,
         "POST /p HTTP/1.0\r\n" + StandardHeaders("h", 5, "text/plain") + "hello"},
        {HTTP_PUT, "http://h/p", "text/plain", "x", "h", 80,
         "PUT /p HTTP/1.0\r\n" + StandardHeaders("h", 1, "text/plain") + "x"},
        {HTTP_HEAD, "http://h:70000/", nullptr, "", "h", 70000 & 0xFFFF,
         "HEAD / HTTP/1.0\r\n" + StandardHeaders("h", 0, "application/octet-stream")},
        // A long type is cut so that its line keeps its end within 128 characters.
        {HTTP_POST, "http://h/", long_type.c_str(), "", "h", 80,
         "POST / HTTP/1.0\r\n" + StandardHeaders("h", 0, std::string(111, 't'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScriptedHttpTransport transport;
        // One queued answer serves one connection.
        transport.Add(kOk);
        Response r;
        EXPECT_EQ(200, BXI_HttpRequestThrough(transport, c.method, c.url, c.content_type, c.body.data(),
                                              int(c.body.size()), nullptr, &r.body, nullptr));
        // Must hold before connections[0] is read.
        ASSERT_EQ(1u, transport.connections.size());
        EXPECT_EQ(c.host, transport.connections[0].host);
        EXPECT_EQ(c.port, transport.connections[0].port);
        EXPECT_EQ(c.sent, transport.connections[0].sent);
    }
}

TEST(HttpRequestText, RefusedRequestsNeverConnect) {
    http_test::HostHooks hooks;
    ReportRecorder recorder;
    const std::string longest = "http://h/" + std::string(kHttpMaxUrlText - 2, 'a');
    const std::string too_long = longest + "a";
    struct Case {
        const char* url;
        int method;
        // A line break in the content type would let a caller add headers of its own, so it is
        // refused just like one in the URL.
        const char* content_type;
        int result;
    } cases[] = {
        {longest.c_str(), HTTP_GET, nullptr, 200},
        {too_long.c_str(), HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {nullptr, HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"https://h/", HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"HTTP://h/", HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"h/a", HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"http://h/a b", HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"http://h/a\r\nX-Injected: 1", HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"http://h/a\x7f", HTTP_GET, nullptr, HTTP_ERROR_NOT_HTTP},
        {"http://h/", HTTP_GET, "text/plain\r\nX-Injected: 1", HTTP_ERROR_NOT_HTTP},
        {"http://h/", 9, nullptr, HTTP_ERROR_METHOD},
        {"http://h/", 0, nullptr, HTTP_ERROR_METHOD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "(null)");
        ScriptedHttpTransport transport;
        // An answer is ready for every row, so a request that was wrongly let through would return
        // 200.
        transport.Add(kOk);
        Response r;
        EXPECT_EQ(c.result,
                  BXI_HttpRequestThrough(transport, c.method, c.url, c.content_type, "", 0, &r.header, &r.body, nullptr));
        // Refusals happen before any connection: nothing of a bad request may reach the network.
        EXPECT_EQ(c.result == 200 ? 1u : 0u, transport.connections.size());
    }
    // The recorder is not cleared between rows, so this covers the whole table: exactly one popup
    // names method 9.
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPopup, "Unknown http request type (#9) for url 'http://h/'"));
}

TEST(HttpRequestText, GetURLHost) {
    struct Case {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://h:8080/a", "h"}, {"http://host", "host"}, {"http://a.b/c:d", "a.b"}, {"http://:80/", ""},
        {"https://h/", nullptr},  {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        BXString host = BXI_GetURLHost(c.url);
        // The two outcomes must be kept apart, since a caller can tell null from an empty host.
        if (c.host) {
            ASSERT_NE(nullptr, host.text) << c.url;
            EXPECT_STREQ(c.host, host.text);
        } else {
            EXPECT_EQ(nullptr, host.text);
        }
    }
}

TEST(HttpResponse, StatusLengthAndEndOfStream) {
    ReportRecorder recorder;
    // The header comes to 53 bytes less than kHttpMaxHeaderBytes: 17 for the status line, 7 for
    // the name, the bound less 100 for the value, and 23 for the rest up to the blank line.
    const std::string big_header = "HTTP/1.0 200 OK\r\n" + std::string(kHttpMaxHeaderBytes - 100, 'X').insert(0, "X-Big: ") +
                                   "\r\nContent-Length: 2\r\n\r\nok";
    // The value alone is as long as the bound, so the whole header must exceed it.
    const std::string over_header = "HTTP/1.0 200 OK\r\nX-Big: " + std::string(kHttpMaxHeaderBytes, 'X') + "\r\n\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        // How the stream ends after the scripted bytes: kClosed is an orderly close, kFailed a
        // receive error. Without a Content-Length this is the only way to tell a whole body from a
        // broken one.
        int end;
        // The status when the answer is usable, 0 when the status line cannot be read, otherwise
        // an error. A length of 2147483648 is one more than an int32 can hold and is refused
        // before any body is stored.
        int result;
        int body_size;  // -1: no body expected
        // After an orderly close this is the number of bytes received: 4 announced and 3 received
        // give 3. After a failed receive it keeps the announced number, so 10 stands beside a size
        // of 3.
        int total;
    } cases[] = {
        {"plain", kOk, ScriptedHttpTransport::kClosed, 200, 2, 2},
        {"HTTP/1.1 and no reason", "HTTP/1.1 204\r\n\r\n", ScriptedHttpTransport::kClosed, 204, 0, 0},
        {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", ScriptedHttpTransport::kClosed, 200, 2, 2},
        {"not HTTP", "HTTX/1.0 200 OK\r\n\r\nbody", ScriptedHttpTransport::kClosed, 0, 4, 4},
        {"no space", "HTTP/1.0_200_OK\r\n\r\n", ScriptedHttpTransport::kClosed, 0, 0, 0},
        {"negative status", "HTTP/1.0 -5 x\r\n\r\n", ScriptedHttpTransport::kClosed, 0, 0, 0},
        {"lower-case length", "HTTP/1.0 200 OK\r\ncontent-length: 3\r\n\r\nabc", ScriptedHttpTransport::kClosed, 200, 3, 3},
        {"no space after colon", "HTTP/1.0 200 OK\r\nCONTENT-LENGTH:3\r\n\r\nabc", ScriptedHttpTransport::kClosed, 200,
         3, 3},
        {"length too large", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabc", ScriptedHttpTransport::kClosed,
         HTTP_ERROR_LENGTH, 3, 3},
        {"length too small", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabc", ScriptedHttpTransport::kClosed,
         HTTP_ERROR_LENGTH, 3, 3},
        {"length beyond int32", "HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\nabc",
         ScriptedHttpTransport::kClosed, HTTP_ERROR_LENGTH, -1, 0},
        {"length not a number", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", ScriptedHttpTransport::kClosed,
         HTTP_ERROR_LENGTH, -1, 0},
        {"length named in a value only", "HTTP/1.0 200 OK\r\nX-Note: Content-Length: 9\r\n\r\nabc",
         ScriptedHttpTransport::kClosed, 200, 3, 3},
        {"closed in the header", "HTTP/1.0 200 OK\r\nContent-", ScriptedHttpTransport::kClosed, HTTP_ERROR_CLOSED,
         -1, 0},
        {"failed in the header", "HTTP/1.0 200 OK\r\nContent-", ScriptedHttpTransport::kFailed, HTTP_ERROR_CLOSED,
         -1, 0},
        // A failed receive is never a complete body, also without a Content-Length.
        {"failed in the body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", ScriptedHttpTransport::kFailed,
         HTTP_ERROR_CLOSED, 3, 10},
        {"failed in an unsized body", "HTTP/1.0 200 OK\r\n\r\nabc", ScriptedHttpTransport::kFailed, HTTP_ERROR_CLOSED,
         3, 3},
        {"header just below the bound", big_header, ScriptedHttpTransport::kClosed, 200, 2, 2},
        {"header over the bound", over_header, ScriptedHttpTransport::kClosed, HTTP_ERROR_CLOSED, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpTransport transport;
        transport.Add(c.bytes, c.end);
        // Small, uneven pieces split the status line, the names and the blank line over several
        // receives, so the client cannot count on finding any of them whole in one.
        transport.answers.back().cuts = {1, 7, 3};
        Response r;
        // The caller's header block consists only of the blank line that ends it. These tests are
        // about the answer, so nothing else needs to be sent.
        EXPECT_EQ(c.result, BXI_HttpSendRequestThrough(transport, "http://h/x", HTTP_GET, "\r\n", 2, nullptr, 0,
                                                       &r.header, &r.body, nullptr));
        if (c.body_size < 0) {
            // When no body was begun, the buffer stays null and is not merely empty.
            EXPECT_EQ(nullptr, r.body.data);
            EXPECT_EQ(0, r.body.size);
        } else {
            EXPECT_EQ(c.body_size, r.body.size);
            // The body is always the tail of the scripted bytes. With an announced length of 2 and
            // 3 bytes received, all 3 are kept, so the mismatch stays visible to the caller.
            EXPECT_EQ(c.bytes.substr(c.bytes.size() - size_t(c.body_size)), r.BodyText());
        }
        EXPECT_EQ(c.total, r.body.total_size);
    }
}

TEST(HttpResponse, HeaderBufferHoldsTheTextAndItsTerminator) {
    ReportRecorder recorder;
    ScriptedHttpTransport transport;
    transport.Add("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
    Response r;
    EXPECT_EQ(404, BXI_HttpSendRequestThrough(transport, "http://h/x", HTTP_GET, "\r\n", 2, nullptr, 0, &r.header,
                                              &r.body, nullptr));
    const std::string header = "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\n";
    // The terminator counts in the size of the header but not in that of the body. This header has
    // 24 + 19 + 2 = 45 characters, so its size is 46.
    EXPECT_EQ(int(header.size()) + 1, r.header.size);
    EXPECT_EQ(r.header.size, r.header.total_size);
    EXPECT_EQ(header, r.HeaderText());
    // Callers may use the buffer as a C string because this last byte is part of it.
    EXPECT_EQ('\0', static_cast<const char*>(r.header.data)[header.size()]);
    EXPECT_EQ("gone", r.BodyText());
}

TEST(HttpResponse, HeadAnswerNeedsNoBody) {
    ScriptedHttpTransport transport;
    // An answer to HEAD announces the length a GET would have and sends no body. For a GET the
    // same bytes would end in HTTP_ERROR_LENGTH.
    transport.Add("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
    Response r;
    EXPECT_EQ(200, BXI_HttpSendRequestThrough(transport, "http://h/x", HTTP_HEAD, "\r\n", 2, nullptr, 0, &r.header,
                                              &r.body, nullptr));
    EXPECT_EQ(0, r.body.size);
}

TEST(HttpResponse, NonOkHeaderIsLoggedWithoutSecrets) {
    ReportRecorder recorder;
    ScriptedHttpTransport transport;
    // The secrets sit in four different headers, one with a lower-case name and one continued on a
    // second line, so redaction by exact spelling or line by line would let something through.
    transport.Add(
        "HTTP/1.0 500 Oops\r\nSet-Cookie: id=SECRET1\r\nauthorization: Bearer SECRET2\r\n"
        "WWW-Authenticate: Basic SECRET3\r\n\tSECRET-FOLDED\r\nProxy-Authenticate: SECRET4\r\nX-Plain: visible\r\n"
        " folded-visible\r\n\r\n");
    Response r;
    EXPECT_EQ(500, BXI_HttpSendRequestThrough(transport, "http://h/x", HTTP_GET, "\r\n", 2, nullptr, 0, &r.header,
                                              &r.body, nullptr));
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "Non-OK HTTP header (status code 500):\nHTTP/1.0 500 Oops"));
    // Only the value is replaced. The name stays as the server wrote it, which keeps the log
    // useful.
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "Set-Cookie: [redacted]\r\nauthorization: [redacted]"));
    // Continuation lines are dropped only after a redacted header; those of a harmless one are
    // printed unchanged.
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "X-Plain: visible\r\n folded-visible\r\n"));
    EXPECT_EQ(0, recorder.Count(ReportRecorder::kPrint, "SECRET"));
    // The caller still gets the header as it came.
    EXPECT_NE(std::string::npos, r.HeaderText().find("SECRET1"));
}

// Continuation lines belong to the header before them, for redaction and for every lookup.
TEST(HttpHeaders, ContinuationLinesBelongToTheHeaderBefore) {
    const char* header =
        "HTTP/1.0 500 x\r\nSet-Cookie: a=1;\r\n TOPSECRET\r\n\tMORE\r\nSet-Cookie : spaced\r\n"
        "X-Long: one\r\n two \r\n\r\n";
    // Both continuation lines vanish with the first cookie, and a space before the colon does not
    // stop the second one from being recognised.
    EXPECT_EQ("HTTP/1.0 500 x\r\nSet-Cookie: [redacted]\r\nSet-Cookie : [redacted]\r\nX-Long: one\r\n two \r\n\r\n",
              BXI_HttpRedactHeader(header));
    std::string value;
    // The name is found without regard to case, and the first matching header wins: "spaced" from
    // the second one does not appear.
    EXPECT_TRUE(BXI_HttpFindHeaderValue(header, "set-cookie", &value));
    // Each line break with the white space around it becomes one space. The blank at the end of
    // the "X-Long" value is cut off in the same way, giving "one two".
    EXPECT_EQ("a=1; TOPSECRET MORE", value);
    EXPECT_TRUE(BXI_HttpFindHeaderValue(header, "X-Long", &value));
    EXPECT_EQ("one two", value);
}

// A header that could be read two ways is refused like a broken connection, so that no short
// body passes for a whole one.
TEST(HttpResponse, AmbiguousHeadersAreRefused) {
    ReportRecorder recorder;
    // An array, because the text contains a zero byte. Read as a C string the header would end at
    // "X-A: a", the length of 4 would go unseen, and the two bytes "ab" would pass for a whole
    // body.
    const char kNul[] = "HTTP/1.0 200 OK\r\nX-A: a\0b\r\nContent-Length: 4\r\n\r\nab";
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        // Refusal is for headers with two possible meanings. The same length given twice is
        // harmless and accepted, while a length continued on a second line is joined to "2 0",
        // which is not a number, and so fails as a length error.
        const char* reason;  // in the log line, or null
    } cases[] = {
        {"NUL before the length", std::string(kNul, sizeof(kNul) - 1),
         HTTP_ERROR_CLOSED, "(a NUL byte)"},
        {"two different lengths", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 4\r\n\r\nok",
         HTTP_ERROR_CLOSED, "(different Content-Length values)"},
        {"the same length twice", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\ncontent-length:2\r\n\r\nok", 200,
         nullptr},
        {"space before the colon", "HTTP/1.0 200 OK\r\nContent-Length : 4\r\n\r\nok", HTTP_ERROR_CLOSED,
         "(whitespace in a header name)"},
        {"tab before the colon", "HTTP/1.0 200 OK\r\nContent-Length\t: 4\r\n\r\nok", HTTP_ERROR_CLOSED,
         "(whitespace in a header name)"},
        {"lone carriage return", "HTTP/1.0 500 x\r\nX-A: a\rSet-Cookie: SECRET\r\n\r\n", HTTP_ERROR_CLOSED,
         "(a carriage return inside a line)"},
        {"continued status line", "HTTP/1.0 200 OK\r\n Content-Length: 4\r\n\r\nok", HTTP_ERROR_CLOSED,
         "(a continuation line after the status line)"},
        {"continued length", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n 0\r\n\r\nok", HTTP_ERROR_LENGTH,
         "Invalid Content-Length '2 0'"},
        {"continued other header", "HTTP/1.0 200 OK\r\nX-Note: a\r\n b\r\nContent-Length: 2\r\n\r\nok", 200, nullptr},
        {"continued location", "HTTP/1.0 302 Found\r\nLocation: http://h/a\r\n b\r\n\r\n", HTTP_ERROR_NOT_HTTP,
         "Forwarding to 'http://h/a b'.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        ScriptedHttpTransport transport;
        transport.Add(c.bytes);
        transport.Add(kOk);
        Response r;
        EXPECT_EQ(c.result, BXI_HttpSendRequestThrough(transport, "http://h/x", HTTP_GET, "\r\n", 2, nullptr, 0,
                                                       &r.header, &r.body, nullptr));
        if (c.result == HTTP_ERROR_CLOSED) {
            // The body bytes arrived together with the bad header, but none of them may be handed
            // to the caller.
            EXPECT_EQ(nullptr, r.body.data);
            EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "HTTP header from 'http://h/x' is malformed"));
        }
        if (c.reason) EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, c.reason));
        EXPECT_EQ(0, recorder.Count(ReportRecorder::kPrint, "SECRET"));
    }
}

TEST(HttpRedirect, SameHostKeepsCallerHeadersAndRewritesOnlyHost) {
    ReportRecorder recorder;
    ScriptedHttpTransport transport;
    // The location spells the host in capitals. Host names are compared without regard to case, so
    // with the same port 9 this is still the same host.
    transport.Add("HTTP/1.0 302 Found\r\nLocation: http://API:9/next\r\n\r\n");
    transport.Add(kOk);
    // "api" also appears in the User-Agent, where a plain text replacement of the host would do
    // damage.
    const std::string headers = "Host: api\r\nUser-Agent: api-client\r\nAuthorization: Bearer t\r\n\r\n";
    Response r;
    EXPECT_EQ(200, BXI_HttpSendRequestThrough(transport, "http://api:9/first", HTTP_POST, headers.data(),
                                              int(headers.size()), "body!", 5, &r.header, &r.body, nullptr));
    ASSERT_EQ(2u, transport.connections.size());
    // The caller's header block goes out exactly as given, between the request line and the body.
    EXPECT_EQ("POST /first HTTP/1.0\r\n" + headers + "body!", transport.connections[0].sent);
    // A 302 keeps the method and the body here, and Host takes the spelling used in the location.
    EXPECT_EQ("POST /next HTTP/1.0\r\nHost: API\r\nUser-Agent: api-client\r\nAuthorization: Bearer t\r\n\r\nbody!",
              transport.connections[1].sent);
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "HTTP forwarding header (status code 302) received."));
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "Forwarding to 'http://API:9/next'.."));
    EXPECT_EQ("ok", r.BodyText());
}

TEST(HttpRedirect, OtherHostOrPortGetsOnlyStandardHeaders) {
    ReportRecorder recorder;
    http_test::HostHooks hooks;
    // One location changes only the host, the other only the port. Either is enough to make the
    // target a stranger to the caller's headers.
    for (const char* location : {"http://other:9/next", "http://api:10/next"}) {
        SCOPED_TRACE(location);
        ScriptedHttpTransport transport;
        // The lower-case name without a space after the colon checks that the location is found in
        // this form too.
        transport.Add(std::string("HTTP/1.0 307 Temporary\r\nlocation:") + location + "\r\n\r\n");
        transport.Add(kOk);
        const std::string headers = "Host: api\r\nAuthorization: Bearer secret\r\n\r\n";
        Response r;
        EXPECT_EQ(200, BXI_HttpSendRequestThrough(transport, "http://api:9/first", HTTP_PUT, headers.data(),
                                                  int(headers.size()), "private", 7, nullptr, &r.body, nullptr));
        ASSERT_EQ(2u, transport.connections.size());
        // The text is copied within this statement, before the temporary BXString is destroyed.
        std::string host = BXI_GetURLHost(location).text;
        // The method stays PUT, but the seven body bytes are dropped and the length becomes 0, so
        // neither the token nor the content reaches the other server.
        EXPECT_EQ("PUT /next HTTP/1.0\r\n" + StandardHeaders(host, 0, "application/octet-stream"),
                  transport.connections[1].sent);
    }
}

TEST(HttpRedirect, BoundsAndRefusals) {
    ReportRecorder recorder;
    // The location leads back to the requested URL, and the length fits "last", so when redirects
    // stop this is a valid answer in itself.
    const std::string loop = "HTTP/1.0 301 Moved\r\nLocation: http://h/loop\r\nContent-Length: 4\r\n\r\nlast";
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        int result;
        // The first request counts too: five redirects make six connections. A refused target
        // leaves it at one, although a second answer is waiting.
        size_t connections;
        // A refused target gives no body. An answer returned as it is, like the 302 without
        // Location or the 308, keeps its own.
        std::string body;
    } cases[] = {
        {"five redirects are followed", {loop, loop, loop, loop, loop, kOk}, 200, 6, "ok"},
        {"the sixth is answered as it is", {loop, loop, loop, loop, loop, loop, kOk}, 301, 6, "last"},
        {"without Location", {"HTTP/1.0 302 Found\r\n\r\nmoved"}, 302, 1, "moved"},
        {"relative", {"HTTP/1.0 303 See\r\nLocation: /x\r\n\r\n", kOk}, HTTP_ERROR_NOT_HTTP, 1, ""},
        {"https", {"HTTP/1.0 301 Moved\r\nLocation: https://h/x\r\n\r\n", kOk}, HTTP_ERROR_NOT_HTTP, 1, ""},
        {"too long", {"HTTP/1.0 301 Moved\r\nLocation: http://h/" + std::string(600, 'a') + "\r\n\r\n", kOk},
         HTTP_ERROR_NOT_HTTP, 1, ""},
        {"not followed for 308", {"HTTP/1.0 308 Permanent\r\nLocation: http://h/y\r\n\r\nstay", kOk}, 308, 1, "stay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpTransport transport;
        for (const std::string& a : c.answers) transport.Add(a);
        Response r;
        // 11 is the length of the header text: 7 characters for "Host: h" and two line ends.
        EXPECT_EQ(c.result, BXI_HttpSendRequestThrough(transport, "http://h/loop", HTTP_GET, "Host: h\r\n\r\n", 11,
                                                       nullptr, 0, &r.header, &r.body, nullptr));
        EXPECT_EQ(c.connections, transport.connections.size());
        EXPECT_EQ(c.body, r.BodyText());
    }
    // The recorder runs through all cases without being cleared, so only the case with six
    // redirects may report this; exactly five are still within the bound.
    EXPECT_EQ(1, recorder.Count(ReportRecorder::kPrint, "Too many HTTP redirects (5) for url 'http://h/loop'"));
}

TEST(HttpCancel, FlagAndShutdown) {
    http_test::HostHooks hooks;
    struct Case {
        // Only the value 1 cancels. With 2 the request runs as it does with 0.
        int flag;
        // A shutdown of the host cancels the request even when the caller's flag is 0.
        bool shutdown;
        int result;
        size_t connections;
    } cases[] = {
        {0, false, 200, 1},
        {2, false, 200, 1},
        {1, false, HTTP_ERROR_CANCELLED, 0},
        {0, true, HTTP_ERROR_CANCELLED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // The value is static and outlives a single case, so it is set anew for each one.
        http_test::HostHooks::Shutdown() = c.shutdown;
        ScriptedHttpTransport transport;
        transport.Add(kOk);
        Response r;
        EXPECT_EQ(c.result,
                  BXI_HttpRequestThrough(transport, HTTP_GET, "http://h/", nullptr, nullptr, 0, &r.header, &r.body, &c.flag));
        // Zero connections show that the check comes before connecting and not only while
        // receiving.
        EXPECT_EQ(c.connections, transport.connections.size());
    }
}

TEST(HttpCancel, DuringTheBodyKeepsWhatArrived) {
    int flag = 0;
    ScriptedHttpTransport transport;
    transport.Add("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'c'));
    transport.answers.back().cuts = {1000};
    // on_receive counts all delivered bytes, header included, so the size of the header is needed
    // to know how much of the body has arrived.
    size_t header_size = transport.answers.front().bytes.size() - 5000;
    transport.on_receive = [&](size_t delivered) {
        // Sets the flag in the middle of the transfer, once 2000 of the 5000 body bytes are
        // delivered, so the client has to look at it again between receives.
        if (delivered >= header_size + 2000) flag = 1;
    };
    Response r;
    EXPECT_EQ(HTTP_ERROR_CANCELLED, BXI_HttpSendRequestThrough(transport, "http://h/", HTTP_GET, "\r\n", 2, nullptr, 0,
                                                                nullptr, &r.body, &flag));
    // The body ends where the flag was seen: the 2000 bytes stay available, and the result tells
    // the caller that they are not the whole.
    EXPECT_EQ(2000, r.body.size);
    EXPECT_EQ(std::string(2000, 'c'), r.BodyText());
}

TEST(HttpConnect, FailuresGiveTheirResultsAndTexts) {
    ReportRecorder recorder;
    struct Case {
        BXHttpTransport::ConnectResult connect;
        // Makes the connection succeed and the sending fail. The caller sees the same
        // HTTP_ERROR_CONNECT as for a failed connect, and only the text tells them apart.
        bool send_fails;
        int result;
        // Null when nothing may be logged: a socket that could not be created is reported through
        // the result alone.
        const char* text;
    } cases[] = {
        {BXHttpTransport::kHostNotFound, false, HTTP_ERROR_HOST, "Unable to locate host 'nowhere'\n"},
        {BXHttpTransport::kConnectFailed, false, HTTP_ERROR_CONNECT, "Connect to 'nowhere' failed.\n"},
        {BXHttpTransport::kNoSocket, false, HTTP_ERROR_SOCKET, nullptr},
        {BXHttpTransport::kConnected, true, HTTP_ERROR_CONNECT, "Sending the request to 'nowhere' failed.\n"},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        ScriptedHttpTransport transport;
        transport.Add(kOk);
        // The failure is attached to the queued answer, so a client that ignored it would go on to
        // read a good response.
        transport.answers.back().connect = c.connect;
        transport.answers.back().send_fails = c.send_fails;
        Response r;
        EXPECT_EQ(c.result, BXI_HttpSendRequestThrough(transport, "http://nowhere:1/", HTTP_GET, "\r\n", 2, nullptr, 0,
                                                       &r.header, &r.body, nullptr));
        if (c.text) {
            std::vector<ReportRecorder::Entry> entries = recorder.Entries();
            ASSERT_EQ(1u, entries.size());
            EXPECT_EQ(c.text, entries[0].text);
            // These failures are warnings, and each gives one entry that names the host without
            // its port.
            EXPECT_EQ(BX_LOG_WARNING, entries[0].level);
        } else {
            EXPECT_TRUE(recorder.Entries().empty());
        }
    }
}

}  // namespace
