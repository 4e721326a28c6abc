#pragma once
#include <string>
#include <vector>

namespace Analytics {

/// The text form of a channel queue: a compact JSON array of record objects.
class RecordList {
public:
    /// Deeper nesting than any record has; deeper input is not parsed at all.
    static constexpr int MAX_DEPTH = 16;

    struct Parsed {
        std::vector<std::string> records;  // each one compact JSON object text
        bool whole = true;                 // false: only a prefix could be read
    };

    /// Reads the file text (white space around it ignored; "" is an empty
    /// list). Text that is not a whole array of objects keeps the longest
    /// prefix of whole record objects and reports `whole` false.
    static Parsed Parse(const std::string& text);
    /// "[r1,r2,...]" followed by a line feed; an empty list is the line feed alone.
    template <class Range, class Text>
    static std::string Join(const Range& range, Text text) {
        std::string out;
        JoinInto(out, range, text);
        return out;
    }
    /// Join into `out`, replacing its text but keeping its buffer (a writer
    /// that reuses one buffer does not map and unmap megabytes per write).
    template <class Range, class Text>
    static void JoinInto(std::string& out, const Range& range, Text text) {
        std::size_t size = 3;
        for (const auto& entry : range) size += text(entry).size() + 1;
        out.clear();
        out.reserve(size);
        bool first = true;
        for (const auto& entry : range) {
            out += first ? '[' : ',';
            first = false;
            out += text(entry);
        }
        if (!first) out += ']';
        out += '\n';
    }
};

}  // namespace Analytics
