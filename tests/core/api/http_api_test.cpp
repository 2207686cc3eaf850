// The HTTP slots of the root table against the scripted servers of
// tests/support/with_http_server.py on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "core/api/api_test_env.h"
#include "core/api/root_services.h"
#include "support/http_test_env.h"

namespace {

class HttpApi : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // The skip comes after the base set-up, so TearDown, which still runs, finds the state it
        // expects to undo.
        if (!http_test::Port(0)) GTEST_SKIP() << http_test::kMissingServer;
    }
    http_test::HostHooks hooks_;
};

std::string Text(const BX_DataBuffer* buffer) {
    // Uses the stored size rather than a terminator, and gives "" for a missing buffer or one
    // without data.
    return buffer && buffer->data ? std::string(static_cast<const char*>(buffer->data), size_t(buffer->size)) : "";
}

TEST_F(HttpApi, RequestFillsANewResponseBuffer) {
    BX_DataBuffer* response = reinterpret_cast<BX_DataBuffer*>(0x1);  // overwritten, never read
    // The first argument selects the method: the echoed request line shows 1 sent as POST, and 2
    // as GET further down.
    const int status = BX_HttpRequest(1, http_test::Url("/echo").c_str(), "text/plain", "hello", 5, &response, nullptr);
    EXPECT_EQ(status, 200);
    ASSERT_NE(response, nullptr);
    const std::string echoed = Text(response);
    // A find result of 0 means the echo starts with the request line, not merely contains it.
    EXPECT_EQ(echoed.find("POST /echo HTTP/1.0\r\n"), 0u) << echoed;
    EXPECT_NE(echoed.find("Content-Type: text/plain\r\n\r\nhello"), std::string::npos) << echoed;
    EXPECT_EQ(response->total_size, response->size);
    BX_FreeDataBuffer(response);

    // The response pointer may be null when only the status matters, and an HTTP error such as 404
    // comes back as the plain status.
    EXPECT_EQ(BX_HttpRequest(2, http_test::Url("/status/404").c_str(), nullptr, nullptr, 0, nullptr, nullptr), 404);
}

TEST_F(HttpApi, FailedRequestStillLeavesAnEmptyBuffer) {
    // The flag is already set when the request begins, so the call ends with -4; the unsupported
    // scheme gives -1.
    const int cancelled = 1;
    const struct {
        const char* url;
        const int* cancel;
        int status;
    } cases[] = {
        {"ftp://127.0.0.1/x", nullptr, -1},
        {"http://127.0.0.1/echo", &cancelled, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        BX_DataBuffer* response = nullptr;
        EXPECT_EQ(BX_HttpRequest(2, c.url, nullptr, nullptr, 0, &response, c.cancel), c.status);
        // A failed request still hands over a buffer object with no data, so the caller frees it
        // on every path.
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->data, nullptr);
        EXPECT_EQ(response->size, 0);
        BX_FreeDataBuffer(response);
    }
}

TEST_F(HttpApi, RequestWithHeadersSendsTheCallersHeaders) {
    // The caller supplies the whole header block, including the blank line that ends it, and
    // passes its length separately.
    const std::string headers = "X-Probe: 42\r\nContent-Length: 0\r\n\r\n";
    BX_DataBuffer* response_headers = nullptr;
    BX_DataBuffer* response_body = nullptr;
    const int status = BX_HttpRequestWithHeaders(2, http_test::Url("/echo").c_str(), headers.c_str(),
                                                 int(headers.size()), nullptr, 0, &response_headers, &response_body,
                                                 nullptr);
    EXPECT_EQ(status, 200);
    ASSERT_NE(response_headers, nullptr);
    ASSERT_NE(response_body, nullptr);
    // The header buffer begins with the status line, while the body arrives in a second buffer
    // that is freed on its own.
    EXPECT_EQ(Text(response_headers).find("HTTP/1.0 200"), 0u);
    const std::string echoed = Text(response_body);
    EXPECT_EQ(echoed.find("GET /echo HTTP/1.0\r\n"), 0u) << echoed;
    EXPECT_NE(echoed.find("X-Probe: 42\r\n"), std::string::npos) << echoed;
    BX_FreeDataBuffer(response_headers);
    BX_FreeDataBuffer(response_body);
}

}  // namespace
