#pragma once
// A small streaming XML reader for the large parts of a workbook (the sheet and its shared
// strings), which would take many times their size as a document tree. It reads from a byte
// stream a window at a time, so memory stays bounded whatever the part's size, and it stops at
// the first thing that is not well-formed enough to read safely: a tag left open at the end, a
// closing tag that does not match, a token past the size limit, a document type declaration.
// Element and attribute names are reported without their namespace prefix.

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

class XmlPullReader {
public:
    enum class Event { StartElement, EndElement, Text, End, Error };

    XmlPullReader(ByteStream& source, std::size_t maxTokenBytes);

    Event Next();

    // The element of the last StartElement or EndElement event, without prefix.
    std::string_view name() const { return name_; }
    // An attribute of the last StartElement, entity references decoded; false when absent.
    bool Attribute(std::string_view localName, std::string& value) const;
    bool HasAttribute(std::string_view localName) const;
    // Appends the text of the last Text event with entity references decoded (UTF-8). Line ends
    // are read as XML reads them: a CR LF or a lone CR written in the part is one LF, while a CR
    // written as a reference (&#13;) stays a CR.
    void AppendText(std::string& out) const;
    // Why reading stopped with Error.
    const char* error() const { return error_; }

private:
    struct RawAttribute {
        std::string_view name;
        std::string_view value;
    };

    bool Fill();  // more bytes into the window; false at the end of the stream or on error
    Event Fail(const char* why);
    enum class TagResult { Read, NeedMore, Malformed };
    Event ReadMarkup();
    TagResult ReadStartTag();
    bool FindSequence(std::string_view sequence, std::size_t from, std::size_t& at);

    ByteStream& source_;
    std::size_t maxToken_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool streamEnded_ = false;
    bool streamFailed_ = false;

    std::string_view name_;
    std::vector<RawAttribute> attributes_;
    std::string_view text_;
    bool textIsRaw_ = false;  // CDATA: no entity references
    bool pendingEnd_ = false;
    std::string pendingName_;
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
