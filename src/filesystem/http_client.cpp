// One request: check the URL, connect, send the request line, the header text and the body,
// read the response header one byte at a time (so nothing of the body is taken early), follow
// redirects in a loop, then read the body in blocks while a watching thread may follow its size.
//
// A peer that drips bytes never holds a request: the header must be whole within the pace's
// header time of the request being sent, and the body fails once fewer than the low-speed
// bytes arrived in any window of the low-speed time. A header that cannot be read without
// ambiguity (a NUL, whitespace in a name, two lengths) is refused like a broken connection.
#include "filesystem/http_client.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>

#include "base/report.h"
#include "base/util/buffers.h"
#include "filesystem/http_headers.h"

namespace {

const char* CallText(const char* (*hook)()) {
    const char* text = hook ? hook() : nullptr;
    return text ? text : "";
}

const char kScheme[] = "http://";
constexpr int kSchemeLength = 7;

struct UrlParts {
    std::string host;  // without the port
    uint16_t port = 80;
    std::string path;  // without its leading '/' characters
};

bool IsUrlAcceptable(const char* url) {
    if (!url || std::strncmp(url, kScheme, kSchemeLength) != 0) return false;
    const char* rest = url + kSchemeLength;
    int length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(rest); *p; ++p, ++length) {
        if (*p <= 0x20 || *p == 0x7F) return false;
        if (length >= kHttpMaxUrlText) return false;
    }
    return true;
}

UrlParts SplitUrl(const char* url) {
    UrlParts parts;
    const char* rest = url + kSchemeLength;
    const char* slash = std::strchr(rest, '/');
    std::string host_part = slash ? std::string(rest, size_t(slash - rest)) : std::string(rest);
    if (slash) {
        while (*slash == '/') ++slash;
        parts.path = slash;
    }
    size_t colon = host_part.find(':');
    if (colon != std::string::npos) {
        // The port is taken as 16 bits.
        unsigned port = 0;
        for (size_t i = colon + 1; i < host_part.size() && host_part[i] >= '0' && host_part[i] <= '9'; ++i)
            port = (port * 10 + unsigned(host_part[i] - '0')) & 0xFFFFu;
        parts.port = uint16_t(port);
        host_part.resize(colon);
    }
    parts.host = host_part;
    return parts;
}

bool IsSameHost(const UrlParts& a, const UrlParts& b) {
    if (a.port != b.port || a.host.size() != b.host.size()) return false;
    for (size_t i = 0; i < a.host.size(); ++i) {
        char x = a.host[i], y = b.host[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const char* MethodName(int method) {
    switch (method) {
        case HTTP_POST: return "POST ";
        case HTTP_GET: return "GET ";
        case HTTP_HEAD: return "HEAD ";
        case HTTP_PUT: return "PUT ";
        case HTTP_DELETE: return "DELETE ";
        default: return nullptr;
    }
}

using Clock = std::chrono::steady_clock;

// The body's low-speed rule: the deadline by which more bytes must come, so that every window
// of the given length since the body began holds at least the given number of bytes.
class LowSpeedWindow {
public:
    LowSpeedWindow(const BXHttpPace& pace, Clock::time_point start)
        : window_(std::chrono::milliseconds(pace.low_speed_window_ms)), bytes_(pace.low_speed_bytes), start_(start) {}

    void Add(Clock::time_point when, int count) {
        arrivals_.push_back({when, count});
        sum_ += count;
        // Keep only the newest arrivals that together still reach the byte count.
        while (!arrivals_.empty() && sum_ - arrivals_.front().count >= bytes_) {
            sum_ -= arrivals_.front().count;
            arrivals_.pop_front();
        }
    }
    // A window ending later than this would hold fewer bytes than needed.
    Clock::time_point Deadline() const {
        return (sum_ >= bytes_ ? arrivals_.front().when : start_) + window_;
    }

private:
    struct Arrival {
        Clock::time_point when;
        int count;
    };
    Clock::duration window_;
    int64_t bytes_;
    Clock::time_point start_;
    std::deque<Arrival> arrivals_;
    int64_t sum_ = 0;
};

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// size and total may be read by another thread while the body arrives.
void PublishSize(BX_DataBuffer* buffer, int32_t size) { __atomic_store_n(&buffer->size, size, __ATOMIC_RELAXED); }
void PublishTotal(BX_DataBuffer* buffer, int32_t total) {
    __atomic_store_n(&buffer->total_size, total, __ATOMIC_RELAXED);
}

// The watching thread may already be reading when the request starts.
void ClearBuffer(BX_DataBuffer* buffer) {
    if (!buffer) return;
    buffer->data = nullptr;
    PublishSize(buffer, 0);
    PublishTotal(buffer, 0);
}

std::string BuildStandardHeaders(const char* url, const char* content_type, int body_length) {
    BXString host = BXI_GetURLHost(url);
    std::string text = "Accept: */*\r\n";
    const BXHttpHostHooks hooks = BXI_GetHttpHostHooks();
    text += BXString::FromFormat("User-Agent: Mozilla/5.0 (%s/%s; %s)\r\n", CallText(hooks.program_id),
                                 CallText(hooks.program_version), CallText(hooks.platform_name))
                .text;
    char line[128];
    std::snprintf(line, sizeof(line), "Content-Length: %d\r\n", body_length);
    text += line;
    text += "Accept-Language: en-us\r\n";
    text += "Host: ";
    text += host.text ? host.text : "";
    text += "\r\n";
    // The type is cut, not the line end, so that a long type cannot end the header early.
    const int room = int(sizeof(line)) - int(sizeof("Content-Type: \r\n"));
    std::snprintf(line, sizeof(line), "Content-Type: %.*s\r\n", room, content_type);
    text += line;
    text += "\r\n";
    return text;
}

// One request and its redirects over one transport; the transport is closed on every return.
class Request {
public:
    Request(BXHttpTransport& transport, const int* cancel_flag) : transport_(transport) { cancel_.flag = cancel_flag; }
    ~Request() { transport_.Close(); }

    int Run(const char* url, int method, const char* headers, int headers_length, const void* body, int body_length,
            BX_DataBuffer* response_headers, BX_DataBuffer* response_body);

private:
    int Connect(const UrlParts& parts);
    int SendAll(const char* data, int length, const UrlParts& parts);
    // The header up to its empty line into header_; 0 or an error.
    int ReadHeader(const char* url);
    int ReadBody(const char* url, BX_DataBuffer* response_body, bool armed, int expected);
    int RefuseHeader(const char* url, const char* reason);
    int ReportHeaderTime(const char* url);

    BXHttpTransport& transport_;
    BXHttpCancel cancel_;
    BXTextBuffer header_;
};

int Request::Connect(const UrlParts& parts) {
    switch (transport_.Connect(parts.host.c_str(), parts.port, cancel_)) {
        case BXHttpTransport::kConnected: return 0;
        case BXHttpTransport::kHostNotFound:
            BXI_Print(BX_LOG_WARNING, "Unable to locate host '%s'\n", parts.host.c_str());
            return HTTP_ERROR_HOST;
        case BXHttpTransport::kNoSocket: return HTTP_ERROR_SOCKET;
        case BXHttpTransport::kConnectCancelled: return HTTP_ERROR_CANCELLED;
        case BXHttpTransport::kConnectFailed: break;
    }
    BXI_Print(BX_LOG_WARNING, "Connect to '%s' failed.\n", parts.host.c_str());
    return HTTP_ERROR_CONNECT;
}

int Request::SendAll(const char* data, int length, const UrlParts& parts) {
    if (!data || length <= 0) return 0;
    int n = transport_.Send(data, length, cancel_);
    if (n == length) return 0;
    if (n == BXHttpTransport::kCancelled) return HTTP_ERROR_CANCELLED;
    BXI_Print(BX_LOG_WARNING, "Sending the request to '%s' failed.\n", parts.host.c_str());
    return HTTP_ERROR_CONNECT;
}

int Request::ReadHeader(const char* url) {
    header_.length = 0;
    if (header_.data) header_.data[0] = '\0';
    int line_characters = 0;
    cancel_.deadline = Clock::now() + std::chrono::milliseconds(transport_.pace.header_ms);
    for (;;) {
        if (cancel_.IsSet()) return HTTP_ERROR_CANCELLED;
        // The transport stops waiting at the deadline; bytes that are there already are only
        // checked against it every few dozen, which keeps the clock out of the per-byte path.
        if (header_.length % 64 == 0 && Clock::now() >= cancel_.deadline) return ReportHeaderTime(url);
        if (header_.length >= kHttpMaxHeaderBytes) {
            BXI_Print(BX_LOG_WARNING, "HTTP header from '%s' is longer than %d bytes. Closing connection.", url,
                      kHttpMaxHeaderBytes);
            return HTTP_ERROR_CLOSED;
        }
        char c;
        int n = transport_.Receive(&c, 1, cancel_);
        if (n == BXHttpTransport::kCancelled) return HTTP_ERROR_CANCELLED;
        if (n == BXHttpTransport::kClosed) {
            BXI_Print(BX_LOG_WARNING, "Zero length data packet received from '%s'. Closing connection.", url);
            return HTTP_ERROR_CLOSED;
        }
        if (n < 0 || !header_.Append(&c, 1)) {
            if (n < 0 && Clock::now() >= cancel_.deadline) return ReportHeaderTime(url);
            BXI_Print(BX_LOG_WARNING, "Receiving from '%s' failed or timed out. Closing connection.", url);
            return HTTP_ERROR_CLOSED;
        }
        // A NUL would end the text early and hide the lines after it from every lookup.
        if (c == '\0') return RefuseHeader(url, "a NUL byte");
        if (c == '\r') continue;
        if (c != '\n') {
            ++line_characters;
        } else if (line_characters == 0) {
            const char* reason = nullptr;
            if (!BXI_HttpIsHeaderWellFormed(header_.data, header_.length, &reason)) return RefuseHeader(url, reason);
            return 0;
        } else {
            line_characters = 0;
        }
    }
}

int Request::ReportHeaderTime(const char* url) {
    BXI_Print(BX_LOG_WARNING, "HTTP header from '%s' was not complete within %d ms. Closing connection.", url,
              transport_.pace.header_ms);
    return HTTP_ERROR_CLOSED;
}

int Request::RefuseHeader(const char* url, const char* reason) {
    BXI_Print(BX_LOG_WARNING, "HTTP header from '%s' is malformed (%s). Closing connection.", url, reason);
    return HTTP_ERROR_CLOSED;
}

int Request::ReadBody(const char* url, BX_DataBuffer* response_body, bool armed, int expected) {
    BXTextBuffer body;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kHttpBodyBlockBytes]);
    if (!block) return HTTP_ERROR_CLOSED;
    int result = 0;
    LowSpeedWindow pace(transport_.pace, Clock::now());
    for (;;) {
        cancel_.deadline = pace.Deadline();
        if (Clock::now() >= cancel_.deadline) {
            BXI_Print(BX_LOG_WARNING, "Receiving from '%s' is too slow (fewer than %d bytes in %d ms). Closing connection.",
                      url, transport_.pace.low_speed_bytes, transport_.pace.low_speed_window_ms);
            result = HTTP_ERROR_CLOSED;
            break;
        }
        int n = transport_.Receive(block.get(), kHttpBodyBlockBytes, cancel_);
        if (n > 0) pace.Add(Clock::now(), n);
        if (n == BXHttpTransport::kFailed && Clock::now() >= cancel_.deadline) continue;  // reported above
        if (n == BXHttpTransport::kClosed) break;
        if (n == BXHttpTransport::kCancelled) {
            result = HTTP_ERROR_CANCELLED;
            break;
        }
        if (n < 0) {
            BXI_Print(BX_LOG_WARNING, "Receiving from '%s' failed or timed out. Closing connection.", url);
            result = HTTP_ERROR_CLOSED;
            break;
        }
        if (!body.Append(block.get(), n)) {
            BXI_Print(BX_LOG_WARNING, "Response body from '%s' is too large (%d bytes received).", url, body.length);
            result = HTTP_ERROR_LENGTH;
            break;
        }
        response_body->data = body.data;
        PublishSize(response_body, body.length);
        if (cancel_.IsSet()) {
            result = HTTP_ERROR_CANCELLED;
            break;
        }
    }
    // The received bytes belong to the buffer whatever the outcome.
    response_body->data = body.data;
    PublishSize(response_body, body.length);
    if (result == 0 || !armed) PublishTotal(response_body, body.length);
    body.data = nullptr;
    if (result != 0) return result;

    if (armed && expected != response_body->size) {
        BXI_Popup(BX_LOG_WARNING, "Content-Length in header (%d bytes) doesn't match received bytes (%d bytes).",
                  expected, response_body->size);
        return HTTP_ERROR_LENGTH;
    }
    return 0;
}

int Request::Run(const char* first_url, int method, const char* headers, int headers_length, const void* body,
                 int body_length, BX_DataBuffer* response_headers, BX_DataBuffer* response_body) {
    ClearBuffer(response_headers);
    ClearBuffer(response_body);
    if (!IsUrlAcceptable(first_url)) return HTTP_ERROR_NOT_HTTP;
    const char* method_name = MethodName(method);
    if (!method_name) {
        BXI_Popup(BX_LOG_WARNING, "Unknown http request type (#%d) for url '%s'", method, first_url);
        return HTTP_ERROR_METHOD;
    }

    std::string url = first_url;
    std::string header_text;
    if (headers && headers_length > 0) header_text.assign(headers, size_t(headers_length));
    const char* body_bytes = body ? static_cast<const char*>(body) : nullptr;
    int body_bytes_length = body ? body_length : 0;
    UrlParts parts = SplitUrl(url.c_str());

    int status = 0;
    for (int redirects = 0;; ++redirects) {
        cancel_.deadline = Clock::time_point::max();  // connect and send keep only the idle time-out
        if (cancel_.IsSet()) return HTTP_ERROR_CANCELLED;
        if (int error = Connect(parts)) return error;
        if (cancel_.IsSet()) return HTTP_ERROR_CANCELLED;

        std::string request_line = std::string(method_name) + "/" + parts.path + " HTTP/1.0\r\n";
        if (int error = SendAll(request_line.data(), int(request_line.size()), parts)) return error;
        if (int error = SendAll(header_text.data(), int(header_text.size()), parts)) return error;
        if (int error = SendAll(body_bytes, body_bytes_length, parts)) return error;
        if (cancel_.IsSet()) return HTTP_ERROR_CANCELLED;

        if (int error = ReadHeader(url.c_str())) return error;
        status = BXI_HttpParseStatus(header_.data);
        if (status == 200) break;
        if (!IsRedirect(status)) {
            BXI_Print(BX_LOG_WARNING, "Non-OK HTTP header (status code %d):\n%s\n", status,
                      BXI_HttpRedactHeader(header_.data).c_str());
            break;
        }

        BXI_Print(BX_LOG_WARNING, "HTTP forwarding header (status code %d) received.", status);
        std::string location;
        if (!BXI_HttpFindHeaderValue(header_.data, "Location", &location)) break;  // answered like a 200
        if (redirects >= kHttpMaxRedirects) {
            BXI_Print(BX_LOG_WARNING, "Too many HTTP redirects (%d) for url '%s'; not forwarding to '%s'.",
                      redirects, first_url, location.c_str());
            break;
        }
        BXI_Print(BX_LOG_WARNING, "Forwarding to '%s'..", location.c_str());
        transport_.Close();
        if (!IsUrlAcceptable(location.c_str())) return HTTP_ERROR_NOT_HTTP;

        UrlParts next = SplitUrl(location.c_str());
        if (IsSameHost(parts, next)) {
            header_text = BXI_HttpReplaceHostLine(header_text, next.host.c_str());
        } else {
            // The caller's headers and body may hold credentials meant for the first host only.
            header_text = BuildStandardHeaders(location.c_str(), "application/octet-stream", 0);
            body_bytes = nullptr;
            body_bytes_length = 0;
        }
        url = location;
        parts = next;
    }

    if (response_headers && header_.data) {
        int size = header_.length + 1;
        void* copy = std::malloc(size_t(size));
        if (copy) {
            std::memcpy(copy, header_.data, size_t(size));
            response_headers->data = copy;
            response_headers->size = size;
            response_headers->total_size = size;
        }
    }

    bool armed = false;
    int expected = 0;
    std::string length_text;
    // A HEAD answer names the length of a body that it does not carry.
    if (response_body && method != HTTP_HEAD &&
        BXI_HttpFindHeaderValue(header_.data, "Content-Length", &length_text)) {
        if (!BXI_HttpParseContentLength(length_text, &expected)) {
            BXI_Print(BX_LOG_WARNING, "Invalid Content-Length '%s' in header from '%s'.", length_text.c_str(),
                      url.c_str());
            return HTTP_ERROR_LENGTH;
        }
        armed = true;
        PublishTotal(response_body, expected);
    }
    if (!response_body) return status;
    if (int error = ReadBody(url.c_str(), response_body, armed, expected)) return error;
    return status;
}

}  // namespace

BXString BXI_GetURLHost(const char* url) {
    if (!url || std::strncmp(url, kScheme, kSchemeLength) != 0) return BXString();
    const char* rest = url + kSchemeLength;
    size_t length = std::strcspn(rest, "/");
    size_t colon = std::strcspn(rest, ":");
    if (colon < length) length = colon;
    return BXString(std::string(rest, length).c_str());
}

int BXI_HttpSendRequestThrough(BXHttpTransport& transport, const char* url, int method, const char* headers,
                               int headers_length, const void* body, int body_length,
                               BX_DataBuffer* response_headers, BX_DataBuffer* response_body, const int* cancel) {
    Request request(transport, cancel);
    return request.Run(url, method, headers, headers_length, body, body_length, response_headers, response_body);
}

int BXI_HttpRequestThrough(BXHttpTransport& transport, int method, const char* url, const char* content_type,
                           const void* body, int body_length, BX_DataBuffer* response_headers,
                           BX_DataBuffer* response_body, const int* cancel) {
    ClearBuffer(response_body);
    if (!content_type) content_type = "application/octet-stream";
    std::string headers = BuildStandardHeaders(url, content_type, body_length);
    BXHttpCancel check;
    check.flag = cancel;
    if (check.IsSet()) return HTTP_ERROR_CANCELLED;
    if (std::strpbrk(content_type, "\r\n")) return HTTP_ERROR_NOT_HTTP;
    return BXI_HttpSendRequestThrough(transport, url, method, headers.data(), int(headers.size()), body, body_length,
                                      response_headers, response_body, cancel);
}

int BXI_HttpSendRequest(const char* url, int method, const char* headers, int headers_length, const void* body,
                        int body_length, BX_DataBuffer* response_headers, BX_DataBuffer* response_body,
                        const int* cancel) {
    BXHttpSocketTransport transport;
    return BXI_HttpSendRequestThrough(transport, url, method, headers, headers_length, body, body_length,
                                      response_headers, response_body, cancel);
}

int BXI_HttpRequest(int method, const char* url, const char* content_type, const void* body, int body_length,
                    BX_DataBuffer* response_headers, BX_DataBuffer* response_body, const int* cancel) {
    BXHttpSocketTransport transport;
    return BXI_HttpRequestThrough(transport, method, url, content_type, body, body_length, response_headers,
                                  response_body, cancel);
}
