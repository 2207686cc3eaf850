// XMLReader: the engine's small XML reader. It holds one whole document in memory and hands
// it out one block at a time (start tag with attributes, end tag, self-closed tag, text run,
// CDATA section); it builds no tree and does not match end tags to start tags.
//
// The subset it reads: an XML declaration ("<" ... "?>") is required; attribute values are
// double-quoted and may use the escapes \" \\ \n \r \t, then the references &quot;, decimal
// character references (&#60;) and &amp;, decoded in that order, each pass once from left to
// right (so "&amp;quot;" reads as "&quot;"); text and CDATA are passed through unchanged;
// comments are dropped. Bytes are never converted.
//
// Rules:
// - Every read stays inside the document text and the 16384-byte token buffer; a document
//   that ends early, inside a comment, a CDATA section or a quoted run ends without a block.
// - The first syntax error is reported once as a popup and ends the document: every later
//   ReadNextBlock returns null.
// - A block's names and values point into the token buffer (or, for CDATA, into the document
//   text) and stay valid only until the next ReadNextBlock.
// - A tag keeps at most 512 attributes; later ones are read and dropped, with one warning.
// - Open elements may nest at most BX_XML_MAX_DEPTH deep.
// - One reader serves one thread.
#pragma once

#include <cstdint>

constexpr int BX_XML_MAX_ATTRIBUTES = 512;
constexpr int BX_XML_TOKEN_BUFFER_SIZE = 16384;
constexpr int BX_XML_MAX_DEPTH = 256;

struct XMLBlock {
    char* name;  // tag name; null for a text or CDATA block
    int32_t count;
    char* names[BX_XML_MAX_ATTRIBUTES];
    char* values[BX_XML_MAX_ATTRIBUTES];
    bool closing;  // an end tag, or a self-closed tag
};

class XMLReader {
public:
    char* source_name = nullptr;  // the path opened, or "FromMem"
    char* encoding = nullptr;     // from the declaration, unconverted; may be null
    int32_t reserved = 0;         // cleared on open; kept for callers
    int32_t length = 0;
    int32_t position = 0;
    XMLBlock block;
    char* token = nullptr;  // BX_XML_TOKEN_BUFFER_SIZE bytes
    char* text = nullptr;   // length + 1 bytes, zero-terminated
    bool loaded = false;

    XMLReader();
    ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Reads the whole file through the file API; a scrambled file is descrambled first. False
    // when the file cannot be read, a scrambled file fails its checks or the start is wrong.
    bool OpenFile(const char* path);
    // Takes a copy of length bytes; the source name is "FromMem".
    bool OpenText(const char* text, int length);
    bool ReadDocumentStart();
    // The next block, or null at the end of the document or after an error.
    XMLBlock* ReadNextBlock();

    char* ReadToken(XMLBlock* into);
    void ReportError(const char* what, int character);

private:
    // Takes ownership of a malloc'd, zero-terminated document of size bytes.
    void SetDocument(char* document, int size);
    void ResetBlock();
    XMLBlock* ReadPlainTag();
    bool SkipComment();
    bool ReadAttributes(char* cursor);
    void AddAttribute(char* name, char* value);

    int32_t depth_ = 0;  // open elements, for the nesting limit
};
