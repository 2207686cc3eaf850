// The engine's HTTP/1.0 client: one blocking request on the calling thread, plain TCP, only
// "http://" URLs.
//
// Rules:
// - The client owns nothing after it returns: what it stores in the response buffers belongs
//   to them (malloc'd data), and the caller frees them as usual.
// - Network input is bounded: at most kHttpMaxRedirects redirects, a response header of at
//   most kHttpMaxHeaderBytes, a body below 2^31 bytes, and an idle time-out in the transport.
// - The caller's own header text and body go only to the host and port it named; a redirect
//   elsewhere gets the standard header set and no body.
// - A URL is refused when the text after "http://" is longer than kHttpMaxUrlText characters
//   or holds a control character or a space, so that no URL can rewrite the request.
// - Header values that carry secrets (cookies, credentials) are not written to the log.
// - Any thread may send requests; they share nothing but the started flag of the sockets.
#pragma once

#include <braxo/braxo.h>

#include "base/util/strings.h"
#include "filesystem/http_host_hooks.h"
#include "filesystem/http_transport.h"

enum BXHttpMethod { HTTP_POST = 1, HTTP_GET = 2, HTTP_HEAD = 3, HTTP_PUT = 4, HTTP_DELETE = 5 };

enum BXHttpError {
    HTTP_ERROR_NOT_HTTP = -1,   // URL null, not http://, too long or holding bad characters
    HTTP_ERROR_SOCKET = -2,     // no socket could be created
    HTTP_ERROR_CANCELLED = -4,  // the cancel flag was 1 or shutdown was signalled
    HTTP_ERROR_HOST = -5,       // the host name could not be resolved
    HTTP_ERROR_CONNECT = -6,    // connecting or sending failed
    HTTP_ERROR_METHOD = -7,     // unknown method number
    HTTP_ERROR_LENGTH = -8,     // the body length differs from Content-Length, or it is unusable
    HTTP_ERROR_CLOSED = -9,     // the connection ended, failed or went silent before the answer was whole
};

constexpr int kHttpMaxRedirects = 5;
constexpr int kHttpMaxHeaderBytes = 64 * 1024;
constexpr int kHttpMaxUrlText = 511;
// The body arrives in blocks of up to this size; fewer, larger receives keep a download near
// the speed of common clients.
constexpr int kHttpBodyBlockBytes = 64 * 1024;

// A request with the standard header set (Accept, User-Agent, Content-Length, Accept-Language,
// Host, Content-Type); a null content type is "application/octet-stream". Answers the HTTP
// status (0 when none could be read) or a BXHttpError.
int BXI_HttpRequest(int method, const char* url, const char* content_type, const void* body, int body_length,
                    BX_DataBuffer* response_headers, BX_DataBuffer* response_body, const int* cancel);

// A request with the caller's header text, which ends with the empty line.
int BXI_HttpSendRequest(const char* url, int method, const char* headers, int headers_length, const void* body,
                        int body_length, BX_DataBuffer* response_headers, BX_DataBuffer* response_body,
                        const int* cancel);

// The same two over a given transport (another time-out, a scripted peer).
int BXI_HttpRequestThrough(BXHttpTransport& transport, int method, const char* url, const char* content_type,
                           const void* body, int body_length, BX_DataBuffer* response_headers,
                           BX_DataBuffer* response_body, const int* cancel);
int BXI_HttpSendRequestThrough(BXHttpTransport& transport, const char* url, int method, const char* headers,
                               int headers_length, const void* body, int body_length,
                               BX_DataBuffer* response_headers, BX_DataBuffer* response_body, const int* cancel);

// The text after "http://" up to the first '/', then up to the first ':'; the null string for
// a URL that does not begin with "http://".
BXString BXI_GetURLHost(const char* url);
