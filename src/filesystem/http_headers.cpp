#include "filesystem/http_headers.h"

#include <cstdint>
#include <cstring>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the name before ':' when the line [line, end) is named name; -1 otherwise.
int MatchName(const char* line, const char* end, const char* name) {
    size_t n = std::strlen(name);
    if (size_t(end - line) <= n || line[n] != ':') return -1;
    for (size_t i = 0; i < n; ++i)
        if (Lower(line[i]) != Lower(name[i])) return -1;
    return int(n);
}

// Calls visit(line_start, line_end_without_cr, next_line_start) for each line of [text, end).
template <typename Visit>
void ForEachLine(const char* text, const char* end, Visit visit) {
    const char* line = text;
    while (line < end) {
        const char* newline = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* next = newline ? newline + 1 : end;
        const char* stop = newline ? newline : end;
        if (stop > line && stop[-1] == '\r') --stop;
        if (!visit(line, stop, next)) return;
        line = next;
    }
}

const char* const kSecretNames[] = {"Set-Cookie", "Set-Cookie2", "Cookie", "Authorization",
                                    "Proxy-Authorization", "WWW-Authenticate", "Proxy-Authenticate"};

}  // namespace

int BXI_HttpParseStatus(const char* header) {
    if (!header) return 0;
    const char* http = std::strstr(header, "HTTP/");
    if (!http) return 0;
    const char* p = http + 5;
    const char* space = nullptr;
    for (int i = 0; i < 16 && p[i]; ++i) {
        if (p[i] == ' ') {
            space = p + i;
            break;
        }
    }
    if (!space) return 0;
    int status = 0;
    for (int i = 1; i <= 7 && space[i] >= '0' && space[i] <= '9'; ++i) status = status * 10 + (space[i] - '0');
    return status;
}

bool BXI_HttpFindHeaderValue(const char* header, const char* name, std::string* value) {
    if (!header || !name) return false;
    bool found = false;
    bool first = true;
    ForEachLine(header, header + std::strlen(header), [&](const char* line, const char* stop, const char*) {
        if (first) {  // the status line
            first = false;
            return true;
        }
        int n = MatchName(line, stop, name);
        if (n < 0) return true;
        const char* v = line + n + 1;
        while (v < stop && IsBlank(*v)) ++v;
        const char* e = stop;
        while (e > v && IsBlank(e[-1])) --e;
        if (value) value->assign(v, size_t(e - v));
        found = true;
        return false;
    });
    return found;
}

bool BXI_HttpParseContentLength(const std::string& value, int* length) {
    if (value.empty() || value.size() > 10) return false;
    int64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > INT32_MAX) return false;
    if (length) *length = int(n);
    return true;
}

std::string BXI_HttpRedactHeader(const char* header) {
    std::string out;
    if (!header) return out;
    ForEachLine(header, header + std::strlen(header), [&](const char* line, const char* stop, const char* next) {
        for (const char* name : kSecretNames) {
            int n = MatchName(line, stop, name);
            if (n >= 0) {
                out.append(line, size_t(n + 1));
                out.append(" [redacted]");
                out.append(stop, size_t(next - stop));
                return true;
            }
        }
        out.append(line, size_t(next - line));
        return true;
    });
    return out;
}

std::string BXI_HttpReplaceHostLine(const std::string& headers, const char* host) {
    std::string out;
    const char* text = headers.data();
    ForEachLine(text, text + headers.size(), [&](const char* line, const char* stop, const char* next) {
        if (MatchName(line, stop, "Host") >= 0) {
            out.append("Host: ");
            out.append(host ? host : "");
            out.append(stop, size_t(next - stop));
        } else {
            out.append(line, size_t(next - line));
        }
        return true;
    });
    return out;
}
