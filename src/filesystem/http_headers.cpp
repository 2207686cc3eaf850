/*
 * Splits header text into lines and finds, checks, redacts or replaces values in them. ForEachLine
 * drives the line-based functions: it hands a callback the start of a line, its end without the
 * line break and the start of the next line, and stops as soon as the callback answers false.
 * MatchName decides whether a line carries a given name, and ValueWithContinuations then gathers
 * the value. No state is kept between calls.
 */
#include "filesystem/http_headers.h"

#include <cstdint>
#include <cstring>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the name before ':' when the line [line, end) is named name; -1 otherwise. Blanks
// between the name and the colon are allowed only when loose (for redaction, which must catch
// every spelling a peer may try).
int MatchName(const char* line, const char* end, const char* name, bool loose = false) {
    size_t n = std::strlen(name);
    // The line must be longer than the name to leave room for the colon; this also keeps the
    // comparison below inside the line.
    if (size_t(end - line) <= n) return -1;
    for (size_t i = 0; i < n; ++i)
        if (Lower(line[i]) != Lower(name[i])) return -1;
    size_t colon = n;
    // With "Cookie : a" a loose match answers 7, the offset of the colon, while a strict one
    // answers -1 because a blank stands at offset 6.
    if (loose)
        while (line + colon < end && IsBlank(line[colon])) ++colon;
    if (line + colon >= end || line[colon] != ':') return -1;
    return int(colon);
}

// Calls visit(line_start, line_end_without_cr, next_line_start) for each line of [text, end).
template <typename Visit>
void ForEachLine(const char* text, const char* end, Visit visit) {
    const char* line = text;
    while (line < end) {
        const char* newline = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        // A last line without a newline is still visited, with next equal to end, which then ends
        // the loop.
        const char* next = newline ? newline + 1 : end;
        const char* stop = newline ? newline : end;
        // The check for stop > line keeps an empty line from reading the byte before it. Since
        // [stop, next) holds exactly the line break, callers can copy it unchanged.
        if (stop > line && stop[-1] == '\r') --stop;
        if (!visit(line, stop, next)) return;
        line = next;
    }
}

bool IsContinuation(const char* line, const char* stop) { return line < stop && IsBlank(*line); }

// The value of the header line at [line, stop) after its name of n characters, with the
// continuation lines that follow up to end joined by one space.
std::string ValueWithContinuations(const char* line, const char* stop, const char* next, const char* end, int n) {
    auto trimmed = [](const char* v, const char* e, std::string* out) {
        while (v < e && IsBlank(*v)) ++v;
        while (e > v && IsBlank(e[-1])) --e;
        out->append(v, size_t(e - v));
    };
    std::string value;
    trimmed(line + n + 1, stop, &value);
    // Reads ahead without moving the caller's own walk, which still meets these lines afterwards.
    // The value "x " followed by the line "\ty" becomes "x y". An empty line is no continuation,
    // so the value cannot run past the end of the header.
    ForEachLine(next, end, [&](const char* l, const char* s, const char*) {
        if (!IsContinuation(l, s)) return false;
        std::string part;
        trimmed(l, s, &part);
        if (!part.empty()) {
            if (!value.empty()) value += ' ';
            value += part;
        }
        return true;
    });
    return value;
}

// MatchName needs the colon right after the name or its blanks, so a longer name such as
// Set-Cookie2 is not covered by Set-Cookie and has its own entry.
const char* const kSecretNames[] = {"Set-Cookie", "Set-Cookie2", "Cookie", "Authorization",
                                    "Proxy-Authorization", "WWW-Authenticate", "Proxy-Authenticate"};

}  // namespace

int BXI_HttpParseStatus(const char* header) {
    if (!header) return 0;
    const char* http = std::strstr(header, "HTTP/");
    if (!http) return 0;
    const char* p = http + 5;
    const char* space = nullptr;
    // For "HTTP/1.1 200 OK" p starts at "1.1", the space is found at i = 3 and the digits after it
    // give 200. The test of p[i] stops the scan at the end of a short text.
    for (int i = 0; i < 16 && p[i]; ++i) {
        if (p[i] == ' ') {
            space = p + i;
            break;
        }
    }
    if (!space) return 0;
    int status = 0;
    // Seven digits give at most 9999999, so the sum cannot overflow an int.
    for (int i = 1; i <= 7 && space[i] >= '0' && space[i] <= '9'; ++i) status = status * 10 + (space[i] - '0');
    return status;
}

bool BXI_HttpFindHeaderValue(const char* header, const char* name, std::string* value) {
    if (!header || !name) return false;
    bool found = false;
    bool first = true;
    const char* end = header + std::strlen(header);
    ForEachLine(header, end, [&](const char* line, const char* stop, const char* next) {
        if (first) {  // the status line
            first = false;
            return true;
        }
        int n = MatchName(line, stop, name);
        if (n < 0) return true;
        std::string text = ValueWithContinuations(line, stop, next, end, n);
        if (value) *value = text;
        found = true;
        return false;
    });
    return found;
}

bool BXI_HttpIsHeaderWellFormed(const char* header, int length, const char** reason) {
    const char* fault = nullptr;
    if (!header || length < 0) {
        fault = "no header";
    } else if (std::memchr(header, '\0', size_t(length))) {
        fault = "a NUL byte";
    } else {
        const char* end = header + length;
        bool first = true;
        bool after_status = true;
        bool have_length = false;
        std::string length_value;
        ForEachLine(header, end, [&](const char* line, const char* stop, const char* next) {
            // The one carriage return before the newline already lies outside [line, stop), so "A:
            // 1\r\r\n" fails here while "A: 1\r\n" passes.
            if (std::memchr(line, '\r', size_t(stop - line))) {
                fault = "a carriage return inside a line";
                return false;
            }
            if (first) {
                first = false;
                return true;
            }
            if (IsContinuation(line, stop)) {
                // A continuation right after the status line would belong to no header.
                if (after_status) {
                    fault = "a continuation line after the status line";
                    return false;
                }
                return true;
            }
            after_status = false;
            const char* colon = static_cast<const char*>(std::memchr(line, ':', size_t(stop - line)));
            // Lines without a colon are accepted, among them the empty line that ends the header.
            if (!colon) return true;
            // MatchName is strict below, so "Content-Length : 5" would otherwise pass as some
            // other header and its length would go unchecked.
            for (const char* c = line; c < colon; ++c) {
                if (IsBlank(*c)) {
                    fault = "whitespace in a header name";
                    return false;
                }
            }
            int n = MatchName(line, stop, "Content-Length");
            if (n >= 0) {
                std::string value = ValueWithContinuations(line, stop, next, end, n);
                // The values are compared as text: a repeated "5" is accepted, but "5" and "05"
                // count as different.
                if (have_length && value != length_value) {
                    fault = "different Content-Length values";
                    return false;
                }
                have_length = true;
                length_value = value;
            }
            return true;
        });
    }
    if (fault && reason) *reason = fault;
    return !fault;
}

bool BXI_HttpParseContentLength(const std::string& value, int* length) {
    // INT32_MAX has 10 digits, and any 10 digits fit in the int64_t sum, so the range check can
    // wait until after the loop: "2147483647" is accepted and "2147483648" refused. Leading zeros
    // count towards the limit.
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
    bool in_secret = false;
    ForEachLine(header, header + std::strlen(header), [&](const char* line, const char* stop, const char* next) {
        // A continuation line is part of the value before it: gone with a redacted value.
        if (IsContinuation(line, stop)) {
            if (!in_secret) out.append(line, size_t(next - line));
            return true;
        }
        // A new header line ends the redaction of the one before it; the flag is set again only if
        // this name matches too.
        in_secret = false;
        for (const char* name : kSecretNames) {
            int n = MatchName(line, stop, name, true);
            if (n >= 0) {
                // Keeps the name as the peer spelled it, with its colon and line break: "cookie:
                // a=1\r\n" becomes "cookie: [redacted]\r\n".
                out.append(line, size_t(n + 1));
                out.append(" [redacted]");
                out.append(stop, size_t(next - stop));
                in_secret = true;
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
            // The original line break is copied, so a line ending in "\n" alone stays that way. A
            // null host leaves the value empty.
            out.append(stop, size_t(next - stop));
        } else {
            out.append(line, size_t(next - line));
        }
        return true;
    });
    return out;
}
