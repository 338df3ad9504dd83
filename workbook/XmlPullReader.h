#pragma once
// A small streaming XML reader for the large parts of a workbook (the sheet and its shared
// strings), which would take many times their size as a document tree. It reads from a byte
// stream a window at a time, so memory stays bounded whatever the part's size, and it stops at
// the first thing that is not well-formed enough to read safely: a tag left open at the end, a
// closing tag that does not match, a token past the size limit, a document type declaration.
// Element and attribute names are reported without their namespace prefix.

#include "workbook/UninitialisedAllocator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to size bytes into buffer; 0 at the end, -1 on an error.
    virtual std::int64_t Read(char* buffer, std::size_t size) = 0;
};

// Names compared in place: they are a few bytes, shorter than a call to compare them.
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// One attribute of a start tag as written: its local name and its value, references undecoded.
struct XmlRawAttribute {
    std::string_view name;
    std::string_view value;
};

// A start tag read from bytes: '<', the name, attributes (name="value" or name='value', no '<' in
// a value), then '>' or "/>". NeedMore when the bytes end first.
struct XmlStartTag {
    enum class Result { Read, NeedMore, Malformed };
    std::string_view fullName;  // with its prefix
    std::vector<XmlRawAttribute> attributes;
    bool selfClosing = false;
    std::size_t length = 0;     // bytes from '<' to '>' inclusive
    const char* error = nullptr;

    Result Scan(const char* tag, std::size_t size);
    // The attribute's raw value; false when absent.
    bool Find(std::string_view localName, std::string_view& value) const {
        for (const XmlRawAttribute& a : attributes)
            if (SameName(a.name, localName)) {
                value = a.value;
                return true;
            }
        return false;
    }
};

class XmlPullReader {
public:
    enum class Event { StartElement, EndElement, Text, End, Error };

    XmlPullReader(ByteStream& source, std::size_t maxTokenBytes);

    Event Next();

    // Bytes of the part read so far.
    std::uint64_t offset() const { return streamRead_ - (end_ - begin_); }

    // The element of the last StartElement or EndElement event, without prefix.
    std::string_view name() const { return name_; }
    // An attribute of the last StartElement, entity references decoded; false when absent.
    bool Attribute(std::string_view localName, std::string& value) const;
    // The same as a view, valid until the next event: the value as written where it holds no
    // reference, else its decoding in scratch.
    bool Attribute(std::string_view localName, std::string_view& value, std::string& scratch) const;
    bool HasAttribute(std::string_view localName) const;
    // Appends the text of the last Text event with entity references decoded (UTF-8). Line ends
    // are read as XML reads them: a CR LF or a lone CR written in the part is one LF, while a CR
    // written as a reference (&#13;) stays a CR.
    void AppendText(std::string& out) const;
    // Why reading stopped with Error.
    const char* error() const { return error_; }

private:
    bool Fill();  // more bytes into the window; false at the end of the stream or on error
    Event Fail(const char* why);
    enum class TagResult { Read, NeedMore, Malformed };
    Event ReadMarkup();
    TagResult ReadStartTag();
    bool FindSequence(std::string_view sequence, std::size_t from, std::size_t& at);

    ByteStream& source_;
    std::size_t maxToken_;
    std::vector<char, UninitialisedAllocator<char>> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool streamEnded_ = false;
    bool streamFailed_ = false;

    std::uint64_t streamRead_ = 0;

    std::string_view name_;
    XmlStartTag tag_;
    std::string_view text_;
    bool textIsRaw_ = false;  // CDATA: no entity references
    bool pendingEnd_ = false;
    std::string openNames_;              // names of the open elements, each followed by '\0'
    std::vector<std::size_t> openStarts_;
    bool sawRoot_ = false;
    const char* error_ = nullptr;
};

// Appends the text with its entity references decoded (&lt; &#x4E2D; ...), and, with
// normaliseLineEnds, every CR LF and lone CR of the raw text as LF. False when a reference is
// not one of XML's.
bool AppendDecodedXml(std::string_view raw, std::string& out, bool normaliseLineEnds);
// Appends the raw text with every CR LF and lone CR as LF.
void AppendNormalisedLineEnds(std::string_view raw, std::string& out);
// Appends text as written between tags the way AppendText reads it: references decoded, line
// ends normalised, and a stray '&' (not a reference) shown as written.
void AppendXmlText(std::string_view raw, std::string& out);
