// The HTTP client's response reader on arbitrary server bytes, delivered in arbitrary receive
// sizes through an in-memory transport, with a second answer for a redirect. The answers stay
// within their bounds: the header buffer holds a terminated text no longer than the header
// limit, the body never holds more than was sent, and nothing leaks or overruns.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/support/scripted_http_transport.h"
#include "fuzz_support.h"
#include "base/report.h"
#include "filesystem/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();

    FuzzedDataProvider input(data, size);
    ScriptedHttpTransport transport;
    const int method = input.ConsumeBool() ? HTTP_GET : HTTP_HEAD;
    const int end = input.ConsumeBool() ? ScriptedHttpTransport::kClosed : ScriptedHttpTransport::kFailed;
    std::vector<int> cuts;
    for (int n = input.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) cuts.push_back(input.ConsumeIntegralInRange<int>(1, 2048));
    std::string first = input.ConsumeRandomLengthString(200000);
    std::string second = input.ConsumeRemainingBytesAsString();
    size_t sent = first.size() + second.size();
    transport.Add(first, end);
    transport.answers.back().cuts = cuts;
    transport.Add(second, end);

    BX_DataBuffer header{};
    BX_DataBuffer body{};
    int result = BXI_HttpSendRequestThrough(transport, "http://fuzz.example/a", method, "Host: fuzz.example\r\n\r\n",
                                            22, "x", 1, &header, &body, nullptr);
    if (result < HTTP_ERROR_CLOSED) std::abort();
    if (header.data) {
        const char* text = static_cast<const char*>(header.data);
        if (header.size < 1 || header.size > kHttpMaxHeaderBytes + 1 || text[header.size - 1] != '\0') std::abort();
        if (std::strlen(text) > size_t(header.size - 1)) std::abort();
    }
    if (body.size < 0 || size_t(body.size) > sent || (body.size > 0 && !body.data)) std::abort();
    if (result >= 0 && body.total_size != body.size) std::abort();
    if (transport.connections.size() > size_t(kHttpMaxRedirects) + 1) std::abort();
    std::free(header.data);
    std::free(body.data);
    return 0;
}
