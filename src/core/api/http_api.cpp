// The HTTP slots of the root table: response buffers are created first (zeroed, so they are
// valid whatever the request does), then the request runs on the calling thread.
#include "core/api/api_guard.h"
#include "core/api/root_services.h"
#include "filesystem/http_client.h"

namespace {

// Stores a new zeroed buffer in *out when out is given; answers the buffer (or null).
BX_DataBuffer* CreateResponse(BX_DataBuffer** out) {
    if (!out) return nullptr;
    *out = BX_CreateDataBuffer(0);
    return *out;
}

}  // namespace

int BX_CALL BX_HttpRequest(int method, const char* url, const char* content_type, const void* body, int body_length,
                           BX_DataBuffer** response, const int* cancel) {
    return BXI_GuardApiCall("BX_HttpRequest", static_cast<int>(HTTP_ERROR_CLOSED), [&] {
        BX_DataBuffer* response_body = CreateResponse(response);
        return BXI_HttpRequest(method, url, content_type, body, body_length, nullptr, response_body, cancel);
    });
}

int BX_CALL BX_HttpRequestWithHeaders(int method, const char* url, const char* headers, int headers_length,
                                      const void* body, int body_length, BX_DataBuffer** response_headers,
                                      BX_DataBuffer** response_body, const int* cancel) {
    return BXI_GuardApiCall("BX_HttpRequestWithHeaders", static_cast<int>(HTTP_ERROR_CLOSED), [&] {
        BX_DataBuffer* header_buffer = CreateResponse(response_headers);
        BX_DataBuffer* body_buffer = CreateResponse(response_body);
        return BXI_HttpSendRequest(url, method, headers, headers_length, body, body_length, header_buffer,
                                   body_buffer, cancel);
    });
}
