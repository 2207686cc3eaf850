#!/usr/bin/env python3
"""Prints the blocks an XML document should yield, one per line, as the data-layer tests
render the engine reader's blocks, using python's expat binding as the reference:
"<name k=v ...>" for a start tag, "<name k=v .../>" for a self-closed tag, "<name/>" for an
end tag, "DATA[text]" for a run of text that is not only whitespace, "CDATA[text]" for a CDATA
section. Line feeds inside texts are written as "\\n".

Usage: xml_events.py DOCUMENT OUTPUT
"""
import sys
import xml.parsers.expat


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        document = f.read()
    events = []
    text = []
    in_cdata = [False]
    starts = []

    def flush_text():
        joined = "".join(text)
        text.clear()
        if joined.strip(" \t\r\n"):
            events.append("DATA[" + joined + "]")

    def is_empty_element_tag(at):
        quote = None
        for i in range(at, len(document)):
            c = document[i:i + 1]
            if quote:
                if c == quote:
                    quote = None
            elif c in (b'"', b"'"):
                quote = c
            elif c == b">":
                return document[i - 1:i] == b"/"
        return False

    def start(name, attributes):
        flush_text()
        pairs = "".join(" %s=%s" % (attributes[i], attributes[i + 1]) for i in range(0, len(attributes), 2))
        starts.append(is_empty_element_tag(parser.CurrentByteIndex))
        events.append("<" + name + pairs + ">")

    def end(name):
        flush_text()
        if starts.pop():
            events[-1] = events[-1][:-1] + "/>"
        else:
            events.append("<" + name + "/>")

    def characters(data):
        if in_cdata[0]:
            events[-1] += data
        else:
            text.append(data)

    def cdata_start():
        flush_text()
        in_cdata[0] = True
        events.append("CDATA[")

    def cdata_end():
        in_cdata[0] = False
        events[-1] += "]"

    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = True
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = characters
    parser.StartCdataSectionHandler = cdata_start
    parser.EndCdataSectionHandler = cdata_end
    parser.Parse(document, True)
    with open(argv[2], "w", encoding="latin-1", newline="") as f:
        for event in events:
            f.write(event.replace("\n", "\\n") + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
