/*
 * Reads XML from a ByteStream one event per call, through a window of unread bytes in buffer_
 * between begin_ and end_ that Fill compacts, tops up and grows until a token would pass
 * maxToken_. Next hands out text up to the next '<' itself and passes markup to ReadMarkup, which
 * skips processing instructions and comments, returns CDATA as raw text, checks closing tags
 * against the stack of open names, and scans start tags with XmlStartTag::Scan, scanning again
 * after a Fill when a tag runs past the window. Names, text and attribute values are views into
 * the window, so they are readable only until the next call to Next. The first failure stays in
 * error_, and every later call returns Error. References and line ends are decoded only when the
 * caller asks, through AppendText or Attribute.
 */
#include "workbook/XmlPullReader.h"

#include <algorithm>
#include <cstring>

namespace {
// Enough to make a refill rare next to the reading, small enough that the window's pages, each
// a fault on first touch, are few.
constexpr std::size_t ReadChunk = 64 * 1024;
// Once the window holds this many bytes with no '<' in them, the text is handed out as a piece
// instead of the window growing further.
constexpr std::size_t TextPiece = 1024 * 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameEnd(char c) {
    return IsSpace(c) || c == '>' || c == '/' || c == '=';
}

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Writes code as one to four UTF-8 bytes. Zero, surrogates and values past U+10FFFF become U+FFFD.
// For example, 0x4E2D takes the three-byte branch: E4, B8, AD.
void AppendUtf8(std::uint32_t code, std::string& out) {
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}
}  // namespace

// Each CR writes one LF, and an LF right after it is skipped along with it, so "a\r\nb\rc" becomes
// "a\nb\nc". A CR that ends raw counts as a lone CR, which is why Next never ends a text piece
// between a CR and its LF.
void AppendNormalisedLineEnds(std::string_view raw, std::string& out) {
    for (;;) {
        const std::size_t cr = raw.find('\r');
        if (cr == std::string_view::npos) {
            out.append(raw);
            return;
        }
        out.append(raw.substr(0, cr));
        out.push_back('\n');
        // The size check keeps a CR in the last byte from reading past the view.
        raw.remove_prefix(cr + 1 < raw.size() && raw[cr + 1] == '\n' ? cr + 2 : cr + 1);
    }
}

// Text between references goes out raw or line-normalised, and each reference is decoded in its
// place. On false, out already holds whatever was appended before the bad reference, so callers
// have to undo it or overwrite it.
bool AppendDecodedXml(std::string_view raw, std::string& out, bool normaliseLineEnds) {
    auto appendRaw = [&](std::string_view part) {
        if (normaliseLineEnds)
            AppendNormalisedLineEnds(part, out);
        else
            out.append(part);
    };
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            appendRaw(raw.substr(i));
            return true;
        }
        appendRaw(raw.substr(i, amp - i));
        const std::size_t semi = raw.find(';', amp + 1);
        // At most 11 characters may stand between '&' and ';'. A missing ';' or a longer run fails
        // the whole call.
        if (semi == std::string_view::npos || semi - amp > 12) return false;
        const std::string_view entity = raw.substr(amp + 1, semi - amp - 1);
        if (entity == "lt") {
            out.push_back('<');
        } else if (entity == "gt") {
            out.push_back('>');
        } else if (entity == "amp") {
            out.push_back('&');
        } else if (entity == "quot") {
            out.push_back('"');
        } else if (entity == "apos") {
            out.push_back('\'');
        } else if (entity.size() >= 2 && entity[0] == '#') {
            std::uint32_t code = 0;
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            for (const char c : digits) {
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0) return false;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                // Clamping after each digit keeps the next multiply by 16 well inside 32 bits, and
                // AppendUtf8 turns the clamped value into U+FFFD.
                if (code > 0x10FFFF) code = 0x110000;  // stays invalid, never overflows
            }
            AppendUtf8(code, out);
        } else {
            return false;
        }
        i = semi + 1;
    }
    return true;
}

// maxToken_ is at least 1024 bytes. The window starts at two read chunks (128 KiB).
XmlPullReader::XmlPullReader(ByteStream& source, std::size_t maxTokenBytes)
    : source_(source), maxToken_(std::max<std::size_t>(maxTokenBytes, 1024)) {
    buffer_.resize(ReadChunk * 2);
}

// Only the first reason is kept, so a later failure cannot replace the cause the caller sees.
XmlPullReader::Event XmlPullReader::Fail(const char* why) {
    if (!error_) error_ = why;
    return Event::Error;
}

// Returns false at the end of the stream, on a read error (which also sets streamFailed_), or when
// the window is at its size cap and has less than a chunk free. In the last case streamFailed_
// stays unset, so callers report an unterminated token. After the stream ends, no further read is
// tried.
bool XmlPullReader::Fill() {
    if (streamEnded_) return false;
    // Keep the unread bytes, move them to the front, then read behind them.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // The window doubles up to maxToken_ plus one chunk. With maxToken_ at 1 MiB it grows 128K,
    // 256K, 512K, 1024K, then min(2048K, 1088K) = 1088K.
    if (buffer_.size() - end_ < ReadChunk) {
        if (buffer_.size() >= maxToken_ + ReadChunk) return false;  // a token past the limit
        buffer_.resize(std::min(buffer_.size() * 2, maxToken_ + ReadChunk));
    }
    // Reads as much as the free space takes, not just one chunk.
    const std::int64_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
        streamEnded_ = true;
        streamFailed_ = true;
        return false;
    }
    if (got == 0) {
        streamEnded_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    // Counts every byte taken from the stream, so offset() is this total minus the bytes still
    // unread.
    streamRead_ += static_cast<std::uint64_t>(got);
    return true;
}

// at and from count from begin_. Fill moves the unread bytes to the front of the buffer, which
// keeps those offsets valid across a refill.
bool XmlPullReader::FindSequence(std::string_view sequence, std::size_t from, std::size_t& at) {
    // from is relative to begin_; the window may move while filling.
    for (;;) {
        const std::string_view window(buffer_.data() + begin_, end_ - begin_);
        const std::size_t found = window.find(sequence, from);
        if (found != std::string_view::npos) {
            at = found;
            return true;
        }
        // The next search starts where a match cut by the window's end could begin. For "-->" in a
        // 10-byte window, it resumes at 8.
        from = window.size() >= sequence.size() ? window.size() - sequence.size() + 1 : 0;
        if (!Fill()) return false;
    }
}

XmlPullReader::Event XmlPullReader::Next() {
    if (error_) return Event::Error;
    // Cleared on every event, so the attribute lookups find nothing unless the last event was a
    // StartElement.
    tag_.attributes.clear();
    // A self-closing tag gives its StartElement and then this EndElement, with no bytes read in
    // between.
    if (pendingEnd_) {
        pendingEnd_ = false;  // name_ is still the start tag's, whose bytes have not moved
        return Event::EndElement;
    }
    // The end of the input counts as End only once a root has been seen and every element has
    // closed.
    if (begin_ == end_ && !Fill()) {
        if (streamFailed_) return Fail("the part could not be read");
        if (!openStarts_.empty()) return Fail("the part ends inside an element");
        if (!sawRoot_) return Fail("the part holds no element");
        return Event::End;
    }
    if (buffer_[begin_] == '<') {
        // Tries to bring in the byte after '<', which ReadMarkup looks at to choose the kind of
        // markup.
        if (end_ - begin_ < 2) Fill();
        return ReadMarkup();
    }
    // Text up to the next '<'. Long texts come in pieces, so that nothing holds a text nobody
    // wants (such as megabytes of blanks between elements); the pieces never cut a reference.
    for (;;) {
        const std::string_view window(buffer_.data() + begin_, end_ - begin_);
        std::size_t at = window.find('<');
        // Once a megabyte holds no '<', the text is cut at the end of the window.
        if (at == std::string_view::npos && window.size() >= TextPiece) {
            at = window.size();
            const std::size_t amp = window.rfind('&');
            // If the last '&' has no ';' after it, the cut moves before that '&', so the whole
            // reference arrives in the next piece.
            if (amp != std::string_view::npos && window.find(';', amp) == std::string_view::npos) at = amp;
            // Nor do they part a CR from the LF after it: the two are one line end.
            if (at > 1 && window[at - 1] == '\r') --at;
            // Only a window that starts with an '&' lacking its ';' can reach zero here.
            if (at == 0) return Fail("an unterminated reference");
        }
        if (at == std::string_view::npos) {
            // No '<' yet: read more and search the window again from its start.
            if (Fill()) continue;
            if (streamFailed_) return Fail("the part could not be read");
            // The stream has ended, so all the rest is text. Next then reports End or a failure on
            // the following call.
            at = window.size();  // text at the very end
        }
        // A view into the window, valid until the next call.
        text_ = std::string_view(buffer_.data() + begin_, at);
        textIsRaw_ = false;
        begin_ += at;
        return Event::Text;
    }
}

// Chooses what follows '<' from up to the first 9 bytes: '?', '!', '/', or else a start tag.
XmlPullReader::Event XmlPullReader::ReadMarkup() {
    const std::string_view head(buffer_.data() + begin_, std::min<std::size_t>(end_ - begin_, 9));
    if (head.size() >= 2 && head[1] == '?') {
        std::size_t at = 0;
        if (!FindSequence("?>", 2, at)) return Fail("an unterminated processing instruction");
        begin_ += at + 2;
        // The skipped instruction gives no event, so the following one is returned in its place.
        return Next();
    }
    if (head.size() >= 2 && head[1] == '!') {
        // Nine bytes are needed to tell "<![CDATA[" from "<!--" and from anything else.
        if (end_ - begin_ < 9) Fill();
        const std::string_view longer(buffer_.data() + begin_, std::min<std::size_t>(end_ - begin_, 9));
        if (longer.substr(0, 4) == "<!--") {
            std::size_t at = 0;
            if (!FindSequence("-->", 4, at)) return Fail("an unterminated comment");
            begin_ += at + 3;
            return Next();
        }
        if (longer == "<![CDATA[") {
            std::size_t at = 0;
            if (!FindSequence("]]>", 9, at)) return Fail("an unterminated CDATA section");
            // at counts from the '<', so the 9 bytes of "<![CDATA[" are dropped. "<![CDATA[ab]]>"
            // has at = 11, which gives the text "ab".
            text_ = std::string_view(buffer_.data() + begin_ + 9, at - 9);
            // CDATA text goes out with only its line ends normalised; its '&' is never decoded.
            textIsRaw_ = true;
            begin_ += at + 3;
            return Event::Text;
        }
        // Document type declarations (and the entity expansion they allow) are not read.
        return Fail("a document type declaration");
    }
    if (end_ - begin_ >= 2 && buffer_[begin_ + 1] == '/') {
        std::size_t tagEnd = 0;
        if (!FindSequence(">", 2, tagEnd)) return Fail(streamFailed_ ? "the part could not be read" : "an unterminated tag");
        // The name runs from after "</" to '>', with trailing blanks trimmed. Leading blanks are
        // kept and so do not match.
        std::string_view name(buffer_.data() + begin_ + 2, tagEnd - 2);
        while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
        if (openStarts_.empty()) return Fail("a closing tag without an opening one");
        // The innermost open name, without its '\0'. Names are compared with their prefixes.
        const std::string_view open(openNames_.data() + openStarts_.back(),
                                    openNames_.size() - openStarts_.back() - 1);
        if (!SameName(open, name)) return Fail("a closing tag that does not match");
        openNames_.resize(openStarts_.back());
        openStarts_.pop_back();
        begin_ += tagEnd + 1;
        // The name's bytes lie behind begin_ now, but nothing overwrites them until the next Fill.
        name_ = LocalName(name);  // readable until the next call, which may move the window
        return Event::EndElement;
    }
    // A start tag is read in one pass over the window; one that runs past it is read again
    // once more bytes are in.
    for (;;) {
        // Each pass scans the tag again from its '<'. A tag longer than the size cap ends as "an
        // unterminated tag", because Fill then refuses to grow the window.
        switch (ReadStartTag()) {
            case TagResult::Read:
                return Event::StartElement;
            case TagResult::Malformed:
                // ReadStartTag sets error_ before it returns Malformed.
                return Fail(error_ ? error_ : "a malformed tag");
            case TagResult::NeedMore:
                if (!Fill()) return Fail(streamFailed_ ? "the part could not be read" : "an unterminated tag");
                break;
        }
    }
}

namespace {
// What a byte can be inside a tag, looked up once per byte instead of compared four ways.
enum CharClass : unsigned char { NameChar = 0, Space = 1, NameEnd = 2, Bad = 4, Colon = 8 };

// The table is built at compile time. Blanks are Space and NameEnd, '>' '/' '=' are NameEnd, '<'
// and both quotes are Bad, ':' is Colon, and every other byte is NameChar (zero).
struct TagChars {
    unsigned char of[256] = {};
    constexpr TagChars() {
        for (const char c : {' ', '\t', '\n', '\r'}) of[static_cast<unsigned char>(c)] = Space | NameEnd;
        for (const char c : {'>', '/', '='}) of[static_cast<unsigned char>(c)] = NameEnd;
        for (const char c : {'<', '"', '\''}) of[static_cast<unsigned char>(c)] = Bad;
        of[static_cast<unsigned char>(':')] = Colon;
    }
};
constexpr TagChars Chars;

inline unsigned char ClassOf(char c) {
    return Chars.of[static_cast<unsigned char>(c)];
}
}  // namespace

// Every result but Read leaves the tag to be scanned again from tag[0], the '<'. Clearing the
// attributes first keeps a rescan from listing any of them twice.
XmlStartTag::Result XmlStartTag::Scan(const char* tag, std::size_t size) {
    attributes.clear();
    selfClosing = false;
    error = nullptr;
    auto malformed = [&](const char* why) {
        error = why;
        return Result::Malformed;
    };
    std::size_t i = 1;
    for (; i < size; ++i) {
        const unsigned char k = ClassOf(tag[i]);
        if (k & NameEnd) break;
        // Only '<' ends the scan of the element name as malformed; the other Bad bytes are taken
        // as part of the name.
        if (tag[i] == '<') return malformed("a new tag before this one closed");
    }
    // NeedMore until a byte ends the name, since the name might go on.
    if (i >= size) return Result::NeedMore;
    fullName = std::string_view(tag + 1, i - 1);
    // "<>" and "< a" have no name.
    if (fullName.empty()) return malformed("an element without a name");
    for (;;) {
        while (i < size && (ClassOf(tag[i]) & Space)) ++i;
        if (i >= size) return Result::NeedMore;
        if (tag[i] == '>') break;
        if (tag[i] == '/') {
            // The '/' must be followed by '>' at once; NeedMore when the bytes stop after the '/'.
            if (i + 1 >= size) return Result::NeedMore;
            if (tag[i + 1] != '>') return malformed("a misplaced '/' in a tag");
            selfClosing = true;
            ++i;
            break;
        }
        const std::size_t nameStart = i;
        std::size_t localStart = i;
        for (; i < size; ++i) {
            const unsigned char k = ClassOf(tag[i]);
            if (k == NameChar) continue;
            if (k & NameEnd) break;
            if (k & Bad) return malformed("a malformed attribute name");
            // After each ':' the local name starts again, so "r:id" gives "id" and "a:b:c" gives
            // "c".
            localStart = i + 1;  // a ':' : the local name follows the last one
        }
        const std::string_view localName(tag + localStart, i - localStart);
        // True when the attribute starts with '=' or another NameEnd byte.
        const bool emptyName = i == nameStart;
        while (i < size && (ClassOf(tag[i]) & Space)) ++i;
        if (i >= size) return Result::NeedMore;
        if (emptyName || tag[i] != '=') return malformed("an attribute without a value");
        ++i;
        while (i < size && (ClassOf(tag[i]) & Space)) ++i;
        if (i >= size) return Result::NeedMore;
        if (tag[i] != '"' && tag[i] != '\'') return malformed("an unquoted attribute value");
        const char quote = tag[i++];
        const std::size_t valueStart = i;
        // The value ends at the quote it opened with, so the other kind of quote may appear inside
        // it.
        while (i < size && tag[i] != quote) {
            if (tag[i] == '<') return malformed("a '<' in an attribute value");
            ++i;
        }
        if (i >= size) return Result::NeedMore;
        // The views point into the tag's bytes. Duplicate names are all kept, and the lookups use
        // the first one.
        attributes.push_back({localName, std::string_view(tag + valueStart, i - valueStart)});
        ++i;
    }
    // tag[i] is the closing '>'.
    length = i + 1;
    return Result::Read;
}

XmlPullReader::TagResult XmlPullReader::ReadStartTag() {
    // After the root has closed, no further start tag is accepted.
    if (openStarts_.empty() && sawRoot_) {
        error_ = "a second root element";
        return TagResult::Malformed;
    }
    // A start tag fails once more than 256 elements are open.
    if (openStarts_.size() > 256) {
        error_ = "elements nested too deeply";
        return TagResult::Malformed;
    }
    switch (tag_.Scan(buffer_.data() + begin_, end_ - begin_)) {
        case XmlStartTag::Result::NeedMore:
            return TagResult::NeedMore;
        case XmlStartTag::Result::Malformed:
            error_ = tag_.error;
            return TagResult::Malformed;
        case XmlStartTag::Result::Read:
            break;
    }
    name_ = LocalName(tag_.fullName);
    sawRoot_ = true;
    begin_ += tag_.length;  // the views stay valid: nothing is read until the next call
    // A self-closing element never enters the stack. Next gives its EndElement through
    // pendingEnd_.
    if (tag_.selfClosing) {
        pendingEnd_ = true;
    } else {
        // The open names share one string, each ended by '\0', and openStarts_ holds each name's
        // offset: after "a" and "b" open, the string is "a\0b\0" and the offsets are {0, 2}.
        openStarts_.push_back(openNames_.size());
        openNames_.append(tag_.fullName);
        openNames_.push_back('\0');
    }
    return TagResult::Read;
}

// Matches the local name only, so "r:id" and "id" both answer to "id". The first match is decoded,
// or copied as written when it holds a reference that is not one of XML's.
bool XmlPullReader::Attribute(std::string_view localName, std::string& value) const {
    for (const XmlRawAttribute& a : tag_.attributes) {
        if (!SameName(a.name, localName)) continue;
        value.clear();
        // assign replaces the partly decoded output.
        if (!AppendDecodedXml(a.value, value, false)) value.assign(a.value);
        return true;
    }
    return false;
}

bool XmlPullReader::Attribute(std::string_view localName, std::string_view& value, std::string& scratch) const {
    for (const XmlRawAttribute& a : tag_.attributes) {
        if (!SameName(a.name, localName)) continue;
        value = a.value;
        // With no '&' the view points straight at the tag's bytes, and scratch is left untouched.
        if (a.value.find('&') == std::string_view::npos) return true;
        scratch.clear();
        // If decoding fails, value stays the raw view and scratch holds a partial result.
        if (AppendDecodedXml(a.value, scratch, false)) value = scratch;
        return true;
    }
    return false;
}

bool XmlPullReader::HasAttribute(std::string_view localName) const {
    for (const XmlRawAttribute& a : tag_.attributes)
        if (SameName(a.name, localName)) return true;
    return false;
}

void AppendXmlText(std::string_view raw, std::string& out) {
    if (raw.find('&') == std::string_view::npos) {
        AppendNormalisedLineEnds(raw, out);
        return;
    }
    // Marks where this text begins, so a failed decoding can be cut back off.
    const std::size_t before = out.size();
    if (!AppendDecodedXml(raw, out, true)) {
        out.resize(before);
        AppendNormalisedLineEnds(raw, out);  // a stray '&' is shown as written
    }
}

// CDATA text has only its line ends normalised. Other text also has its references decoded.
void XmlPullReader::AppendText(std::string& out) const {
    if (textIsRaw_)
        AppendNormalisedLineEnds(text_, out);
    else
        AppendXmlText(text_, out);
}
