// What the tools write for a person or a program to read: text made safe for
// a terminal, JSON made safe the same way, and standard output checked, so
// that output lost on a full disk or a closed stream is told and never taken
// for success. Every line a tool prints goes through here.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SYSTEM_OUTPUT_H
#define KOLTRA2_TOOLS_KOLTRA2_SYSTEM_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace koltra2::system {

// `text` (UTF-8, one line) as a terminal may show it: every control
// character (U+0000 to U+001F, U+007F to U+009F; a line feed too), every
// noncharacter (U+FDD0 to U+FDEF, and the last two code points of each
// plane) and every format character (Unicode's Cf: the bidirectional
// overrides and isolates, the zero-width characters, the byte order mark,
// the tags, which could make one name pose as another) written as an
// escape, \xNN below U+0100, \uNNNN or \UNNNNNNNN above; each byte that is
// no part of well-formed UTF-8 (a file name of other bytes) as \xNN.
// Everything else stands as it is; text that needs no escape comes back
// unchanged.
std::string TerminalText(std::string_view text);
// The same, appended to `out`.
void AppendTerminalText(std::string& out, std::string_view text);

// The same for text of several lines: each line escaped, its line feed kept.
std::string TerminalLines(std::string_view text);

// A JSON document as a terminal may show it: the C1 controls, DEL, the
// noncharacters and the format characters, which JSON lets stand raw in a
// string, written as \u escapes, which read back as the same characters.
// (JSON escapes the other controls itself.)
std::string TerminalJson(std::string_view document);

// `text` for a document such as a web page, which may hold neither control
// characters nor noncharacters: each of them (tab, line feed and carriage
// return aside) and each byte that is no part of well-formed UTF-8 becomes
// U+FFFD, the replacement character.
std::string DocumentText(std::string_view text);

// Writes `text` escaped as one line, and a line feed, to stdout or stderr.
void PrintLine(std::FILE* stream, std::string_view text);
// Writes `text`, of several lines, escaped line by line.
void PrintLines(std::FILE* stream, std::string_view text);
// Writes `bytes` as they are. On stdout a failed write is remembered for
// StandardOutputFailure; stderr, which has nowhere to tell one, is flushed
// at once.
void PrintRaw(std::FILE* stream, std::string_view bytes);

// Flushes `stream`; on stdout a failure is remembered as a write's is.
void Flush(std::FILE* stream);

// Lines gathered and written a block at a time: many lines on stderr, which
// has no buffer of its own, cost one write for each block, not each line.
class LineBlock {
  public:
    explicit LineBlock(std::FILE* stream) : stream_(stream) {}
    ~LineBlock() { Flush(); }
    LineBlock(const LineBlock&) = delete;
    LineBlock& operator=(const LineBlock&) = delete;

    void Line(std::string_view text);
    void Flush();

  private:
    std::FILE* stream_;
    std::string text_;
};

// Flushes stdout and tells whether everything written to it since the start
// reached it: empty when it did, else the reason in a few words ("No space
// left on device", "standard output is closed").
std::string StandardOutputFailure();

}  // namespace koltra2::system

#endif  // KOLTRA2_TOOLS_KOLTRA2_SYSTEM_OUTPUT_H
