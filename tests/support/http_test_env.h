// What tests/support/with_http_server.py tells a test about the scripted HTTP servers, and the
// small helpers the HTTP tests share.
#pragma once

#include <atomic>
#include <cstdlib>
#include <string>

#include <braxo/braxo.h>

#include "filesystem/http_client.h"

namespace http_test {

// The port of the first (index 0) or second (index 1) server; 0 when the test runs without them.
inline int Port(int index = 0) {
    const char* text = std::getenv(index == 0 ? "BRAXO_HTTP_TEST_PORT" : "BRAXO_HTTP_TEST_PORT2");
    return text ? std::atoi(text) : 0;
}

inline bool HasPort80() { return std::getenv("BRAXO_HTTP_TEST_PORT80") != nullptr; }

inline std::string Url(const std::string& path, int index = 0) {
    return "http://127.0.0.1:" + std::to_string(Port(index)) + path;
}

// The served folder as this program names it: under Wine the Unix folder lies on drive Z:.
inline std::string ServedFolder() {
    const char* folder = std::getenv("BRAXO_HTTP_TEST_DIR");
    if (!folder) return std::string();
#ifdef _WIN32
    return std::string("Z:") + folder;
#else
    return folder;
#endif
}

inline const char* kMissingServer =
    "the HTTP tests need the scripted servers: run them through ctest or tests/support/with_http_server.py";

// Response buffers that free their data.
struct Response {
    BX_DataBuffer header{};
    BX_DataBuffer body{};
    Response() = default;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    ~Response() {
        std::free(header.data);
        std::free(body.data);
    }
    std::string HeaderText() const {
        return header.data && header.size > 0 ? std::string(static_cast<const char*>(header.data), size_t(header.size - 1))
                                               : std::string();
    }
    std::string BodyText() const {
        return body.data ? std::string(static_cast<const char*>(body.data), size_t(body.size)) : std::string();
    }
};

// A fixed identity for the User-Agent line and a shutdown signal the test controls.
struct HostHooks {
    static std::atomic<bool>& Shutdown() {
        static std::atomic<bool> signalled{false};
        return signalled;
    }
    HostHooks() {
        Shutdown() = false;
        BXHttpHostHooks hooks{[] { return "testgame"; }, [] { return "1.2"; }, [] { return "WINDOWS"; },
                              [] { return Shutdown().load(); }};
        BXI_SetHttpHostHooks(&hooks);
    }
    ~HostHooks() {
        BXI_SetHttpHostHooks(nullptr);
        Shutdown() = false;
    }
};

}  // namespace http_test
