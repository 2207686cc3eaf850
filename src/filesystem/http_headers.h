// Header text of the HTTP client: reading the status and header lines of a response, and
// rewriting the header text of a request.
//
// Rules:
// - Header names are matched without regard to case, at the start of a line after the status
//   line, with optional spaces or tabs after the colon; a value ends at its line's end and
//   loses trailing spaces and tabs. Lines end with "\n", optionally preceded by "\r".
// - A line that begins with a space or a tab continues the header line before it: it is part
//   of that header's value (joined with one space) and is redacted with it.
// - Nothing here allocates on behalf of the caller but the returned strings.
#pragma once

#include <string>

// The status of a response header: after the first "HTTP/", a space within 16 characters, then
// the decimal digits that follow it (at most 7 characters, up to the next space). 0 without.
int BXI_HttpParseStatus(const char* header);

// The value of the first line named name, with its continuation lines, or false when there
// is none.
bool BXI_HttpFindHeaderValue(const char* header, const char* name, std::string* value);

// Whether a received header of length bytes can be read without ambiguity: no NUL or lone
// carriage return, no whitespace in a header name, no continuation line right after the
// status line, and no two Content-Length lines with different values. On failure *reason
// names the fault (a constant text that never quotes the header).
bool BXI_HttpIsHeaderWellFormed(const char* header, int length, const char** reason);

// Reads a Content-Length value: decimal digits only, 0 to INT32_MAX. False for anything else.
bool BXI_HttpParseContentLength(const std::string& value, int* length);

// The header text with the values of cookie and credential lines replaced by "[redacted]",
// for the log.
std::string BXI_HttpRedactHeader(const char* header);

// The request header text with the value of every "Host" line replaced by host; every other
// byte is kept.
std::string BXI_HttpReplaceHostLine(const std::string& headers, const char* host);

