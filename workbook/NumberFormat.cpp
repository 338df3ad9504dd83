/*
 * Turns spreadsheet number-format codes into the text shown for cell values. A code is split at
 * unquoted semicolons into sections, and BuildSection works on each one once. It scans the
 * brackets, decides whether the section is a date, a fraction or a number section, lexes it into
 * tokens and, for number sections, resolves commas and counts placeholders. FormatNumber picks a
 * section by the value's sign and lays out the magnitude with the date, fraction, number or
 * Chinese-numeral routine, each of which walks the section's tokens in order. FormatText fills the
 * text section with a cell's string. Numbers are first reduced to 15 significant decimal digits,
 * the same form GeneralText shows.
 */
#include "workbook/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <QVarLengthArray>

namespace {

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Kind : std::uint8_t {
    // Text shown as it stands; AppendLiteral merges neighbouring pieces into one token.
    Literal,
    Digit,         // '0', '#' or '?'
    DecimalPoint,
    Comma,         // resolved after lexing: thousands grouping, division by 1000, or a literal
    Percent,
    Exponent,      // E+ / E-; text holds the sign
    // The word General or its Chinese spelling; it is replaced by the value's General text where
    // it stands.
    General,
    // '@', where a cell's text goes; a number under a section holding one is shown as General.
    At,
    Year,
    Month,         // may become Minute once the neighbours are known
    Day,
    Hour,
    Minute,
    Second,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    AmPm,          // text holds the spelling: "AM/PM", "A/P", "上午/下午"
    SubSecond,     // count = number of fraction digits
    // A run of three or more 'a': the weekday's Chinese character, with 星期 before it for four or
    // more.
    ChineseWeekday,
    FractionSlash,     // the '/' between a fraction's numerator and denominator
    FixedDenominator,  // a denominator written as a number ("/8", "/100"); text holds its digits
};

// One lexed piece of a section; which fields matter depends on kind.
struct Token {
    Kind kind = Kind::Literal;
    char16_t digit = 0;  // placeholder character for Digit
    int count = 0;       // letters in a date token, digits of a sub-second
    QString text;        // literal text
    int part = 0;        // Digit: 0 integer (or a fraction's whole part), 1 fraction, 2 exponent,
                         // 3 a fraction's numerator, 4 its denominator
};

// What Chinese spreadsheet programs write for General.
constexpr QStringView ChineseGeneral = u"G/通用格式";

// Letters that make LooksLikeDate treat a section as a date. 'a' is not among them: only a run
// like aaa or a 12-hour marker counts.
bool IsDateLetter(char16_t c) {
    switch (c) {
        case u'y': case u'Y': case u'm': case u'M': case u'd': case u'D':
        case u'h': case u'H': case u's': case u'S':
            return true;
        default:
            return false;
    }
}

// ASCII-only lowercasing: every other character, Chinese ones included, is compared exactly.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// False when the word would run past the end, so callers may probe at any index without their own
// bounds check.
bool StartsWithNoCase(QStringView text, qsizetype at, QStringView word) {
    if (at + word.size() > text.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (Lower(text[at + i].unicode()) != Lower(word[i].unicode())) return false;
    return true;
}

// The section code split at ';' outside quotes, brackets and escapes.
std::vector<QString> SplitSections(QStringView code) {
    std::vector<QString> sections;
    QString current;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        // A quoted run is copied whole, quotes included, so a ';' inside it stays in the section.
        // An unclosed quote takes the rest of the code.
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? code.size() : end + 1;
            current += code.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'[') {
            // Brackets are copied whole as well, so conditions and locale tags keep any ';' they
            // hold.
            const qsizetype end = code.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? code.size() : end + 1;
            current += code.mid(i, stop - i);
            i = stop - 1;
        } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size()) {
            // An escape, padding or fill character keeps the character after it, so \; is not a
            // separator. A last lone one is copied by the final branch.
            current += code.mid(i, 2);
            ++i;
        } else if (c == u';') {
            sections.push_back(current);
            current.clear();
        } else {
            current += QChar(c);
        }
    }
    // The last section is always pushed, so the result is never empty: "0;" gives "0" and an empty
    // second section, and an empty code gives one empty section.
    sections.push_back(current);
    return sections;
}

// Bracket contents that decide how a section is read.
struct BracketInfo {
    // Set when a locale tag names one of the Chinese ids; dates then spell month and weekday names
    // in Chinese.
    bool chineseLocale = false;
    // [$-F800] or x-sysdate: BuildSection replaces the whole section with a fixed Chinese
    // long-date code.
    bool systemLongDate = false;
    // [$-F400] or x-systime: the section becomes h:mm:ss.
    bool systemTime = false;
    bool traditionalChinese = false;  // zh-TW, zh-HK, zh-MO
    bool otherLanguage = false;       // a locale tag naming a language other than Chinese
    int numerals = 0;                 // [DBNum1] .. [DBNum3]; -1 for another [DBNumN]
    bool condition = false;           // [>100], [<=0] ...
};

// A locale tag [$sym-LCID]: the symbol is shown, the locale picks names and system formats.
void ReadLocaleTag(QStringView inside, BracketInfo& info, QString& symbol) {
    // inside starts after '$'
    const qsizetype dash = inside.indexOf(u'-');
    // The symbol is everything before the dash, or all of it when there is none: [$€-804] shows €,
    // and [$-804] shows nothing.
    symbol = (dash < 0 ? inside : inside.left(dash)).toString();
    // Without a dash no locale is named, and every flag stays as it was.
    if (dash < 0) return;
    const QStringView tag = inside.mid(dash + 1);
    if (tag.compare(u"x-sysdate", Qt::CaseInsensitive) == 0) {
        info.systemLongDate = true;
        return;
    }
    if (tag.compare(u"x-systime", Qt::CaseInsensitive) == 0) {
        info.systemTime = true;
        return;
    }
    bool ok = false;
    // The id is read as hexadecimal; text that is not a hex number leaves the flags unset.
    const qulonglong value = tag.toString().toULongLong(&ok, 16);
    if (!ok) return;
    // Only the low 16 bits are compared, so higher bits, as in [$-1010804], are ignored here.
    const unsigned lcid = static_cast<unsigned>(value & 0xFFFF);
    if (lcid == 0xF800) info.systemLongDate = true;
    if (lcid == 0xF400) info.systemTime = true;
    if (lcid == 0x0804 || lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1004 || lcid == 0x1404)
        info.chineseLocale = true;
    if (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404) info.traditionalChinese = true;
    // Any id other than zero and the two system ids counts as another language when its low ten
    // bits differ from the 0x04 that all the listed Chinese ids share.
    if (lcid != 0 && lcid != 0xF800 && lcid != 0xF400 && (lcid & 0x3FF) != 0x04) info.otherLanguage = true;
}

// Scans the brackets of a section without interpreting the rest.
BracketInfo ScanBrackets(QStringView section) {
    BracketInfo info;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const char16_t c = section[i].unicode();
        // Quoted text is stepped over; an unclosed quote ends the scan.
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            if (end < 0) break;
            i = end;
        } else if ((c == u'\\' || c == u'_' || c == u'*')) {
            ++i;
        } else if (c == u'[') {
            // An unclosed bracket ends the scan with what was found so far.
            const qsizetype end = section.indexOf(u']', i + 1);
            if (end < 0) break;
            const QStringView inside = section.mid(i + 1, end - i - 1);
            if (inside.startsWith(u'$')) {
                QString symbol;
                ReadLocaleTag(inside.mid(1), info, symbol);
            } else if (inside.startsWith(u"DBNum", Qt::CaseInsensitive)) {
                const QStringView number = inside.mid(5);
                // [DBNum1] to [DBNum3] give 1 to 3. Any other suffix, as in [DBNum4], gives -1,
                // which BuildSection turns into General output for numbers.
                info.numerals = number == u"1" ? 1 : number == u"2" ? 2 : number == u"3" ? 3 : -1;
            } else if (!inside.isEmpty() && (inside[0] == u'<' || inside[0] == u'>' || inside[0] == u'=')) {
                // A bracket starting with a comparison is a condition; its threshold is not read.
                info.condition = true;
            }
            i = end;
        }
    }
    return info;
}

// A section is a date/time section if a date letter, an elapsed-time bracket or a 12-hour
// marker appears outside quotes, escapes and other brackets.
bool LooksLikeDate(QStringView section) {
    for (qsizetype i = 0; i < section.size(); ++i) {
        const char16_t c = section[i].unicode();
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            if (end < 0) return false;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            if (end < 0) return false;
            const QStringView inside = section.mid(i + 1, end - i - 1);
            // Elapsed-time brackets are those where every letter is the same h, m or s ([h], [mm],
            // [ss]); [Red] or [$-804] do not count.
            if (!inside.isEmpty() && (Lower(inside[0].unicode()) == u'h' || Lower(inside[0].unicode()) == u'm' ||
                                      Lower(inside[0].unicode()) == u's')) {
                bool same = true;
                for (const QChar ch : inside) same = same && Lower(ch.unicode()) == Lower(inside[0].unicode());
                if (same) return true;
            }
            i = end;
        } else if (StartsWithNoCase(section, i, u"General")) {
            // General is stepped over whole: six here plus the loop's own step covers its seven
            // letters.
            i += 6;
        } else if (IsDateLetter(c) || StartsWithNoCase(section, i, u"aaa")) {
            // Any lone date letter, or aaa for a Chinese weekday, makes the section a date.
            return true;
        } else if (StartsWithNoCase(section, i, u"AM/PM") || StartsWithNoCase(section, i, u"A/P") ||
                   section.mid(i).startsWith(u"上午/下午")) {
            return true;
        }
    }
    return false;
}

// Empty text adds nothing. Otherwise it joins a literal right before it, so "a""b" ends as the
// single token ab.
void AppendLiteral(std::vector<Token>& tokens, QStringView text) {
    if (text.isEmpty()) return;
    if (!tokens.empty() && tokens.back().kind == Kind::Literal) {
        tokens.back().text += text;
        return;
    }
    Token t;
    t.kind = Kind::Literal;
    t.text = text.toString();
    tokens.push_back(std::move(t));
}

// A token with no text; count and digit default to 0 for kinds that do not use them.
void AppendToken(std::vector<Token>& tokens, Kind kind, int count = 0, char16_t digit = 0) {
    Token t;
    t.kind = kind;
    t.count = count;
    t.digit = digit;
    tokens.push_back(std::move(t));
}

// Handles what every section shares: quotes, escapes, padding, fills and brackets. Returns how
// many characters were consumed, 0 when the character is for the section-specific lexer.
qsizetype LexCommon(QStringView s, qsizetype i, std::vector<Token>& tokens, bool dateSection) {
    const char16_t c = s[i].unicode();
    if (c == u'"') {
        qsizetype end = s.indexOf(u'"', i + 1);
        if (end < 0) end = s.size();
        AppendLiteral(tokens, s.mid(i + 1, end - i - 1));
        // Consumed through the closing quote, or to the end when it is missing.
        return std::min(end + 1, s.size()) - i;
    }
    if (c == u'\\') {
        // A trailing backslash shows nothing but is still consumed.
        if (i + 1 < s.size()) AppendLiteral(tokens, s.mid(i + 1, 1));
        return std::min<qsizetype>(2, s.size() - i);
    }
    if (c == u'_') {
        // _x leaves one blank for the width of x, whatever x is, and consumes both characters.
        AppendLiteral(tokens, u" ");
        return std::min<qsizetype>(2, s.size() - i);
    }
    // A fill *x is dropped with its character: output is never padded out to a column width.
    if (c == u'*') return std::min<qsizetype>(2, s.size() - i);
    if (c == u'[') {
        qsizetype end = s.indexOf(u']', i + 1);
        // An unclosed bracket swallows the rest of the section.
        if (end < 0) return s.size() - i;
        const QStringView inside = s.mid(i + 1, end - i - 1);
        // A locale tag shows only its symbol; the flags it sets are kept by ScanBrackets, not
        // here.
        if (inside.startsWith(u'$')) {
            BracketInfo ignored;
            QString symbol;
            ReadLocaleTag(inside.mid(1), ignored, symbol);
            AppendLiteral(tokens, symbol);
        } else if (dateSection && !inside.isEmpty()) {
            // Elapsed brackets are read only in date sections; in number sections [h] shows
            // nothing.
            const char16_t first = Lower(inside[0].unicode());
            bool same = first == u'h' || first == u'm' || first == u's';
            for (const QChar ch : inside) same = same && Lower(ch.unicode()) == first;
            // [hh] becomes ElapsedHours with count 2, which FormatDateSection uses as the minimum
            // width.
            if (same) {
                const Kind kind = first == u'h' ? Kind::ElapsedHours
                                  : first == u'm' ? Kind::ElapsedMinutes
                                                  : Kind::ElapsedSeconds;
                AppendToken(tokens, kind, static_cast<int>(inside.size()));
            }
        }
        // Colours, conditions, [DBNumN] and locale-only tags show nothing themselves.
        return end + 1 - i;
    }
    // 0 means the character is not one of the shared constructs, and the section's own lexer reads
    // it.
    return 0;
}

std::vector<Token> LexNumberSection(QStringView s) {
    std::vector<Token> tokens;
    bool seenPoint = false, seenExponent = false;
    for (qsizetype i = 0; i < s.size();) {
        if (const qsizetype used = LexCommon(s, i, tokens, false)) {
            i += used;
            continue;
        }
        const char16_t c = s[i].unicode();
        if (c == u'0' || c == u'#' || c == u'?') {
            Token t;
            t.kind = Kind::Digit;
            t.digit = c;
            // part records where the placeholder falls: after E+ or E- it is the exponent (2),
            // after the first point a decimal (1), else the integer (0).
            t.part = seenExponent ? 2 : (seenPoint ? 1 : 0);
            tokens.push_back(std::move(t));
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            // Only the first point, and only before the exponent, is the decimal point; a later
            // '.' falls through to a literal.
            seenPoint = true;
            AppendToken(tokens, Kind::DecimalPoint);
        } else if (c == u',') {
            // Commas stay unresolved here: BuildSection needs the placeholders on both sides to
            // decide what each one means.
            AppendToken(tokens, Kind::Comma);
        } else if (c == u'%') {
            AppendToken(tokens, Kind::Percent);
        } else if ((c == u'E' || c == u'e') && !seenExponent && i + 1 < s.size() &&
                   (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // E or e counts only with a following + or -, so in 0E0 the E stays a literal.
            seenExponent = true;
            Token t;
            t.kind = Kind::Exponent;
            t.text = s.mid(i, 2).toString();
            tokens.push_back(std::move(t));
            i += 2;
            continue;
        } else if (StartsWithNoCase(s, i, u"General")) {
            // Matched in any case; i moves past all seven letters.
            AppendToken(tokens, Kind::General);
            i += 7;
            continue;
        } else if (s.mid(i).startsWith(ChineseGeneral)) {
            AppendToken(tokens, Kind::General);
            i += ChineseGeneral.size();
            continue;
        } else if (c == u'@') {
            AppendToken(tokens, Kind::At);
        } else {
            AppendLiteral(tokens, s.mid(i, 1));
        }
        ++i;
    }
    return tokens;
}

// A fraction section: a '/' outside quotes and brackets with a digit placeholder somewhere before
// it and a placeholder or a written denominator (1-9) right after it, blanks allowed between.
qsizetype FractionSlashAt(QStringView s) {
    bool placeholderBefore = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            // An unclosed quote or bracket means no fraction slash is found.
            if (end < 0) return -1;
            i = end;
        } else if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i + 1);
            if (end < 0) return -1;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            placeholderBefore = true;
        } else if (c == u'/' && placeholderBefore) {
            // The slash needs a placeholder somewhere before it; a slash without one is passed
            // over and scanning goes on.
            qsizetype j = i + 1;
            while (j < s.size() && s[j] == u' ') ++j;
            // In "# ?/?" this returns 3. In "0/ 8" the blank is skipped and the 8 qualifies as a
            // written denominator.
            if (j < s.size() && ((s[j] >= u'0' && s[j] <= u'9') || s[j] == u'#' || s[j] == u'?')) return i;
        }
    }
    return -1;
}

// Tokens of a fraction section: the placeholders right before the slash (blanks between them
// and the slash allowed) are the numerator, any earlier ones the whole part; after the slash come
// the denominator's placeholders, or its written number.
std::vector<Token> LexFractionSection(QStringView s, qsizetype slashAt) {
    std::vector<Token> tokens;
    std::size_t slashToken = 0;
    for (qsizetype i = 0; i < s.size();) {
        if (i != slashAt) {
            if (const qsizetype used = LexCommon(s, i, tokens, false)) {
                i += used;
                continue;
            }
        }
        const char16_t c = s[i].unicode();
        if (i == slashAt) {
            // Remembered so that the numerator can be found by walking back from it after lexing.
            slashToken = tokens.size();
            AppendToken(tokens, Kind::FractionSlash);
            ++i;
            // Blanks right after the slash are kept as literal blanks.
            while (i < s.size() && s[i] == u' ') {
                AppendLiteral(tokens, u" ");
                ++i;
            }
            // A written denominator starts with 1 to 9 and takes every following digit, so "/16"
            // gives FixedDenominator 16. A '0' right after the slash is a placeholder instead.
            if (i < s.size() && s[i] >= u'1' && s[i] <= u'9') {
                qsizetype end = i;
                while (end < s.size() && s[end] >= u'0' && s[end] <= u'9') ++end;
                Token t;
                t.kind = Kind::FixedDenominator;
                t.text = s.mid(i, end - i).toString();
                tokens.push_back(std::move(t));
                i = end;
            }
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'?') {
            Token t;
            t.kind = Kind::Digit;
            t.digit = c;
            // Placeholders after the slash are denominator (4). All before it start as whole part
            // (0) until the numerator is relabelled below.
            t.part = i > slashAt ? 4 : 0;
            tokens.push_back(std::move(t));
        } else if (c == u',') {
            AppendToken(tokens, Kind::Comma);
        } else if (c == u'%') {
            AppendToken(tokens, Kind::Percent);
        } else if (c == u'@') {
            AppendToken(tokens, Kind::At);
        } else {
            // Anything else, a point included, is literal: fraction sections have no decimals.
            AppendLiteral(tokens, s.mid(i, 1));
        }
        ++i;
    }
    // The numerator: the run of placeholders ending at the slash, past blanks before it.
    std::size_t j = slashToken;
    while (j > 0 && tokens[j - 1].kind == Kind::Literal && tokens[j - 1].text.trimmed().isEmpty()) --j;
    while (j > 0 && tokens[j - 1].kind == Kind::Digit) tokens[--j].part = 3;
    return tokens;
}

std::vector<Token> LexDateSection(QStringView s) {
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < s.size();) {
        if (const qsizetype used = LexCommon(s, i, tokens, true)) {
            i += used;
            continue;
        }
        const char16_t c = s[i].unicode();
        const char16_t lower = Lower(c);
        // The morning/afternoon markers keep the case they are written in.
        qsizetype marker = 0;
        // Matched before letter runs, so the A of AM/PM is not read as a weekday run and its M not
        // as a month.
        for (const QStringView word : {QStringView(u"AM/PM"), QStringView(u"A/P"), QStringView(u"上午/下午")})
            if (StartsWithNoCase(s, i, word)) {
                marker = word.size();
                break;
            }
        if (marker > 0) {
            AppendToken(tokens, Kind::AmPm);
            // The spelling is kept as written so that FormatDateSection can echo its case.
            tokens.back().text = s.mid(i, marker).toString();
            i += marker;
            continue;
        }
        if (StartsWithNoCase(s, i, u"General")) {
            AppendToken(tokens, Kind::General);
            i += 7;
            continue;
        }
        if (s.mid(i).startsWith(ChineseGeneral)) {
            AppendToken(tokens, Kind::General);
            i += ChineseGeneral.size();
            continue;
        }
        // A run of one letter, case ignored, becomes one token whose count is the run length: yyyy
        // gives Year 4, MMM gives Month 3.
        if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's' || lower == u'a') {
            qsizetype run = 1;
            while (i + run < s.size() && Lower(s[i + run].unicode()) == lower) ++run;
            const int count = static_cast<int>(run);
            // One or two 'a' are plain text.
            if (lower == u'a') {
                if (count >= 3)
                    AppendToken(tokens, Kind::ChineseWeekday, count);
                else
                    AppendLiteral(tokens, s.mid(i, run));
            } else {
                // Every m starts as Month; the pass after the loop turns short ones into minutes.
                const Kind kind = lower == u'y'   ? Kind::Year
                                  : lower == u'm' ? Kind::Month
                                  : lower == u'd' ? Kind::Day
                                  : lower == u'h' ? Kind::Hour
                                                  : Kind::Second;
                AppendToken(tokens, kind, count);
            }
            i += run;
            continue;
        }
        // A point followed by zeros means fractions of a second only right after seconds;
        // elsewhere it stays literal.
        if (c == u'.' && i + 1 < s.size() && s[i + 1] == u'0') {
            // Fractions of a second count only right after the seconds.
            const Token* previous = nullptr;
            for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
                if (it->kind != Kind::Literal) {
                    previous = &*it;
                    break;
                }
            if (previous && (previous->kind == Kind::Second || previous->kind == Kind::ElapsedSeconds)) {
                qsizetype run = 0;
                while (i + 1 + run < s.size() && s[i + 1 + run] == u'0') ++run;
                // At most three digits are counted, though every '0' of the run is consumed:
                // ss.0000 gives count 3.
                AppendToken(tokens, Kind::SubSecond, static_cast<int>(std::min<qsizetype>(run, 3)));
                i += 1 + run;
                continue;
            }
        }
        if (c == u'@') {
            AppendToken(tokens, Kind::At);
            ++i;
            continue;
        }
        AppendLiteral(tokens, s.mid(i, 1));
        ++i;
    }
    // m and mm are minutes right after an hour or right before a second.
    auto isTimePart = [](Kind k) {
        // Every token except literals and sub-seconds counts, so only the nearest date or time
        // token on each side decides.
        return k != Kind::Literal && k != Kind::SubSecond;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        // Only m and mm can be minutes; mmm and longer stay month names.
        if (t.kind != Kind::Month || t.count > 2) continue;
        bool minute = false;
        for (std::size_t j = i; j-- > 0;)
            if (isTimePart(tokens[j].kind)) {
                // The nearest token before decides first: h:mm gives a minute, yy-mm a month.
                minute = tokens[j].kind == Kind::Hour || tokens[j].kind == Kind::ElapsedHours;
                break;
            }
        if (!minute)
            for (std::size_t j = i + 1; j < tokens.size(); ++j)
                if (isTimePart(tokens[j].kind)) {
                    // Otherwise the nearest token after decides: mm:ss gives a minute, mm-dd a
                    // month.
                    minute = tokens[j].kind == Kind::Second;
                    break;
                }
        if (minute) t.kind = Kind::Minute;
    }
    return tokens;
}

// ---------------------------------------------------------------------------------------------
// Decimal digits of a number taken to 15 significant digits: value = 0.digits x 10^point.

struct Decimal {
    std::string digits;  // no leading or trailing zeros; empty for zero
    // How many digits stand left of the point: 1234.5 is "12345" with point 4, and 0.05 is "5"
    // with point -1.
    int point = 0;

    // The sign is dropped, and 0, infinities and NaN all give the empty, zero form.
    static Decimal From(double value) {
        Decimal d;
        value = std::fabs(value);
        if (value == 0 || !std::isfinite(value)) return d;
        // Below 1e15 a whole double converts exactly through long long, digit by digit from the
        // right.
        if (value < 1e15 && value == std::trunc(value)) {
            // A whole number of at most 15 digits is its own 15-digit form.
            char digits[16];
            char* p = digits + 16;
            for (auto n = static_cast<long long>(value); n != 0; n /= 10) *--p = static_cast<char>('0' + n % 10);
            d.digits.assign(p, digits + 16);
            d.point = static_cast<int>(d.digits.size());
            d.Trim();
            return d;
        }
        char buffer[40];
        // Scientific notation with 14 decimals gives 15 significant digits, and one byte is held
        // back for the terminator. 1234.5 gives "1.23450000000000e+03", read as digits
        // "123450000000000" and exponent 3, so point 4, trimmed to "12345".
        const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
        *written.ptr = '\0';
        // "d.dddddddddddddde[+-]xx"
        const char* p = buffer;
        d.digits.push_back(*p++);
        if (*p == '.') ++p;
        while (*p >= '0' && *p <= '9') d.digits.push_back(*p++);
        int exponent = 0;
        if (*p == 'e') exponent = std::atoi(p + 1);
        d.point = exponent + 1;
        d.Trim();
        return d;
    }

    // Strips zeros at both ends and moves the point for leading ones: "012300" with point 3
    // becomes "123" with point 2.
    void Trim() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        std::size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        digits.erase(0, lead);
        point -= static_cast<int>(lead);
        // All zeros normalise to the single zero form, point 0.
        if (digits.empty()) point = 0;
    }

    bool IsZero() const { return digits.empty(); }

    // Half away from zero at `places` digits after the point.
    void Round(int places) {
        // Zero stays zero at any number of places.
        if (digits.empty()) return;
        const long long keep = static_cast<long long>(point) + places;
        // Nothing survives the rounding: 0.004 at one place becomes zero.
        if (keep < 0) {
            digits.clear();
            point = 0;
            return;
        }
        // Already within the places: nothing changes.
        if (keep >= static_cast<long long>(digits.size())) return;
        // Only the first dropped digit is looked at. Because the digits are already the 15-digit
        // form, 2.675 held as a double still rounds to 2.68.
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        // 9.96 at one place: digits "996", keep 2, and the '6' rounds "99" up. The carry runs off
        // the front, giving "100" with point 2, trimmed to "1", which is 10.0. In the same way
        // 0.06 at one place keeps 0 digits, and the carry makes "1" with point 0, which is 0.1.
        if (up) {
            std::size_t i = digits.size();
            bool carry = true;
            while (carry && i > 0) {
                --i;
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    carry = false;
                }
            }
            if (carry) {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        Trim();
    }

    // "12345" with point 4 gives "1234", and "12" with point 4 gives "1200". Point 0 or below
    // gives an empty string, not "0", so the placeholders decide whether a zero shows.
    std::string IntegerDigits() const {
        if (point <= 0 || digits.empty()) return {};
        std::string result = digits.substr(0, std::min<std::size_t>(digits.size(), static_cast<std::size_t>(point)));
        if (static_cast<int>(result.size()) < point) result.append(static_cast<std::size_t>(point) - result.size(), '0');
        return result;
    }

    // The i-th digit after the point, '0' beyond the stored digits: "12345" with point 4 and i 0
    // gives '5'.
    char FractionDigit(int i) const {
        const long long pos = static_cast<long long>(point) + i;
        if (pos < 0 || pos >= static_cast<long long>(digits.size())) return '0';
        return digits[static_cast<std::size_t>(pos)];
    }
};

// ---------------------------------------------------------------------------------------------
// Dates

struct CivilDate {
    // Day 0 in January 1900 is the spreadsheet's day 0, shown as 1900-01-00.
    int year = 1900, month = 1, day = 0;
};

// Converts days since 1970-01-01 to a Gregorian date for either sign. It shifts the count to an
// epoch starting in March and splits it into 400-year eras and a day within the era. From that it
// finds the year of the era, the day of the year and the month, with years starting in March so
// that the leap day comes last. January and February then belong to the next civil year, which the
// m <= 2 term adds.
CivilDate CivilFromDays(long long z) {  // days since 1970-01-01
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Serial day numbers as the spreadsheet counts them, with its 29 February 1900.
CivilDate DateOfSerial(long long day, bool date1904) {
    // The 1904 system is a plain offset from the day count and has no fictitious day.
    if (date1904) return CivilFromDays(day - 24107);
    // Day 0 keeps the spreadsheet's January 0, which CivilFromDays cannot produce.
    if (day == 0) return {1900, 1, 0};
    // Day 60 is the 29 February 1900 that the spreadsheet counts, though that year had none.
    if (day == 60) return {1900, 2, 29};
    // Before day 60 serials run one higher than the later reckoning, so one is taken off: day 59
    // is 1900-02-28 rather than 02-27.
    if (day < 60) return CivilFromDays(day - 1 - 25567);  // 1 = 1900-01-01
    return CivilFromDays(day - 25569);                    // later days count from 1899-12-30
}

// 0 = Sunday. The 1900 system counts 1900-01-01 as a Sunday like the spreadsheet does.
int WeekdayOfSerial(long long day, bool date1904) {
    const long long d = date1904 ? day + 1462 : day;
    // The double modulo keeps negative days in 0 to 6. Day 1 of the 1900 system gives (1+6)%7 = 0,
    // Sunday.
    return static_cast<int>(((d + 6) % 7 + 7) % 7);
}

// English names only; Chinese sections write "3月" instead.
const char16_t* const MonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const DayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                    u"Thursday", u"Friday", u"Saturday"};
// Indexed by WeekdayOfSerial, Sunday first.
const char16_t ChineseWeekdays[] = u"日一二三四五六";

// The characters of Chinese numerals as Excel and WPS show [DBNum1], [DBNum2] and [DBNum3] for
// Chinese: digits, the units within a group of four (十百千) and the groups' units (万亿).
struct NumeralCharacters {
    const char16_t* digits;  // 0 to 9; digit 0 is also the zero written between digits
    const char16_t* units;   // 十, 百, 千
    const char16_t* groups;  // 万, 亿, 万亿
};

// Style 2 is [DBNum2] and 3 is [DBNum3]; 1 and any other value get the lower-case numerals.
// traditional swaps the group characters, and for style 2 the digits as well.
const NumeralCharacters& NumeralsOf(int style, bool traditional) {
    static const NumeralCharacters lower{u"〇一二三四五六七八九", u"十百千", u"万亿"};
    static const NumeralCharacters lowerTraditional{u"〇一二三四五六七八九", u"十百千", u"萬億"};
    static const NumeralCharacters upper{u"零壹贰叁肆伍陆柒捌玖", u"拾佰仟", u"万亿"};
    static const NumeralCharacters upperTraditional{u"零壹貳參肆伍陸柒捌玖", u"拾佰仟", u"萬億"};
    static const NumeralCharacters fullWidth{u"０１２３４５６７８９", u"十百千", u"万亿"};
    static const NumeralCharacters fullWidthTraditional{u"０１２３４５６７８９", u"十百千", u"萬億"};
    if (style == 2) return traditional ? upperTraditional : upper;
    if (style == 3) return traditional ? fullWidthTraditional : fullWidth;
    return traditional ? lowerTraditional : lower;
}

// A whole number's decimal digits in words: 12323 一万二千三百二十三, 10 一十, 1034 一千〇三十四,
// 100000 一十万. A run of zeros between digits is one zero; zeros in front (padding) stay digits.
QString WholeNumberInWords(QStringView digits, const NumeralCharacters& numerals) {
    QString words;
    // Zeros in front, as "007" from a "000" layout, each stay a zero character; at least one digit
    // always remains after them.
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0') words += QChar(numerals.digits[0]), ++first;
    digits = digits.mid(first);
    // All zeros: "000" gives three zero characters.
    if (digits == u"0") return words + QChar(numerals.digits[0]);
    const qsizetype count = digits.size();
    // Past 16 digits there is no group unit left, so each digit is written by itself.
    if (count > 16) {  // beyond 万亿: digit by digit
        for (const QChar d : digits) words += QChar(numerals.digits[d.unicode() - u'0']);
        return words;
    }
    // Groups of four from the right: group 1 takes 万, group 2 亿, and group 3 万亿.
    const qsizetype groups = (count + 3) / 4;
    bool zeroPending = false;
    bool written = false;
    bool aboveYiWritten = false;  // the group of 万亿
    for (qsizetype group = groups - 1; group >= 0; --group) {
        bool groupWritten = false;
        for (int place = 3; place >= 0; --place) {
            const qsizetype at = count - 1 - (group * 4 + place);
            if (at < 0) continue;
            const int digit = digits[at].unicode() - u'0';
            if (digit == 0) {
                // A zero after any written digit is only remembered and is written before the next
                // nonzero digit, so a run collapses to one zero and trailing zeros vanish: 1034
                // gives 一千〇三十四 and 100000 gives 一十万.
                if (written) zeroPending = true;
                continue;
            }
            if (zeroPending) words += QChar(numerals.digits[0]);
            zeroPending = false;
            words += QChar(numerals.digits[digit]);
            // Place 0, the ones, has no unit character.
            if (place > 0) words += QChar(numerals.units[place - 1]);
            written = groupWritten = true;
        }
        // 万 after the groups of 万 and of 万亿, 亿 after that of 亿 (一万二千亿 for 1.2e12).
        if (groupWritten && (group == 1 || group == 3)) words += QChar(numerals.groups[0]);
        if (group == 3) aboveYiWritten = groupWritten;
        // 亿 also follows an empty 亿 group when the 万亿 group was written, so 1e12 reads 一万亿.
        if (group == 2 && (groupWritten || aboveYiWritten)) words += QChar(numerals.groups[1]);
    }
    return words;
}

// A number laid out with Arabic digits written in Chinese numerals: the whole part in words
// (grouping commas dropped), each decimal digit by itself.
QString InNumerals(QStringView laidOut, const NumeralCharacters& numerals) {
    QString out;
    for (qsizetype i = 0; i < laidOut.size();) {
        const QChar c = laidOut[i];
        // Characters other than ASCII digits pass through unchanged.
        if (!c.isDigit() || c.unicode() > u'9') {
            out += c;
            ++i;
            continue;
        }
        // Digits right after a point are decimals and are written digit by digit.
        const bool decimals = i > 0 && laidOut[i - 1] == u'.';
        QString digits;
        // A comma counts as grouping only between digits of the whole part, and it is dropped:
        // "1,234.50" gives 一千二百三十四.五〇.
        while (i < laidOut.size() && ((laidOut[i] >= u'0' && laidOut[i] <= u'9') ||
                                      (!decimals && laidOut[i] == u',' && i + 1 < laidOut.size() &&
                                       laidOut[i + 1] >= u'0' && laidOut[i + 1] <= u'9'))) {
            if (laidOut[i] != u',') digits += laidOut[i];
            ++i;
        }
        if (decimals) {
            for (const QChar d : digits) out += QChar(numerals.digits[d.unicode() - u'0']);
        } else {
            out += WholeNumberInWords(digits, numerals);
        }
    }
    return out;
}

// A part of a date or time (month, day, hour …) as a date is written: 十二, 二十一, 四.
QString DatePartInWords(int n, const NumeralCharacters& numerals) {
    // Under ten a single digit character is written.
    if (n < 10) return QString(QChar(numerals.digits[n]));
    QString words;
    // The tens digit is left out for 1: 12 gives 十二 and 21 gives 二十一.
    if (n / 10 > 1) words += QChar(numerals.digits[n / 10]);
    words += QChar(numerals.units[0]);
    if (n % 10) words += QChar(numerals.digits[n % 10]);
    return words;
}

QString Padded(long long value, int width) {
    QString text = QString::number(value);
    // Zeros go in front up to width, and longer values are not cut: Padded(2024, 2) stays "2024".
    if (text.size() < width) text.prepend(QString(width - text.size(), QChar(u'0')));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct NumberFormat::Section {
    // After BuildSection a number or fraction section holds no Comma tokens: each has gone into
    // grouping or powerOfTen, or has become a literal.
    std::vector<Token> tokens;
    // The section had no text at all; a value that selects it shows nothing.
    bool empty = false;
    bool date = false;
    bool hasAt = false;
    bool hasGeneral = false;
    // number sections
    int integerPlaces = 0;
    // Counts of placeholders per part; denominatorPlaces counts part 4.
    int fractionPlaces = 0;
    int exponentZeros = 0;
    bool grouping = false;
    bool exponent = false;
    // A '#' among the integer placeholders of a scientific code: the exponent becomes a multiple
    // of the integer places.
    bool engineering = false;
    int powerOfTen = 0;  // from % (+2 each) and scaling commas (-3 each)
    // date sections
    bool twelveHour = false;
    // Set by a Chinese locale tag; date sections then spell month and weekday names in Chinese.
    bool chinese = false;
    // Chinese numerals, [DBNum1] (一万二千), [DBNum2] (壹万贰仟) or [DBNum3] (１万２千); 0 for
    // Arabic digits.
    int numerals = 0;
    bool traditional = false;
    // The largest count among SubSecond tokens, which fixes the time resolution used for rounding.
    int subSecondDigits = 0;
    // Shown as General: what this reader does not lay out (Chinese numerals for numbers,
    // conditional sections).
    bool general = false;
    // the placeholders ('0', '#', '?') of the integer part, the decimals and the exponent
    std::vector<char16_t> integerKinds, fractionKinds, exponentKinds;
    // fraction sections
    bool fraction = false;
    long long fixedDenominator = 0;  // 0: the best denominator with denominatorPlaces digits
    int denominatorPlaces = 0;
    // Nothing but '0' placeholders before any point ("000000"): a whole number is its digits
    // with zeros in front up to their count.
    bool zeroPadded = false;
};

namespace {

NumberFormat::Section BuildSection(const QString& raw) {
    NumberFormat::Section section;
    QString text = raw;
    BracketInfo info = ScanBrackets(text);
    // System date and time tags replace the whole section with a fixed code, and the tag's
    // brackets go with it.
    if (info.systemLongDate) {
        text = QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    } else if (info.systemTime) {
        text = QStringLiteral("h:mm:ss");
    }
    // An empty section prints nothing, as the third one of "0;-0;" does for zero.
    section.empty = text.isEmpty();
    section.date = LooksLikeDate(text);
    section.chinese = info.chineseLocale;
    // A code for another language ([$-411] Japanese …) writes that language's numerals, which
    // this reader does not lay out: such numbers are shown as General, dates with Arabic digits.
    const bool chineseNumerals = info.numerals > 0 && !info.otherLanguage;
    section.numerals = chineseNumerals ? info.numerals : (section.date && info.numerals == 1 ? 1 : 0);
    section.traditional = info.traditionalChinese;
    // Dates are never fractions, so m/d stays a date.
    const qsizetype slashAt = section.date ? -1 : FractionSlashAt(text);
    section.fraction = slashAt >= 0;
    section.tokens = section.date       ? LexDateSection(text)
                     : section.fraction ? LexFractionSection(text, slashAt)
                                        : LexNumberSection(text);
    for (const Token& t : section.tokens) {
        if (t.kind == Kind::At) section.hasAt = true;
        if (t.kind == Kind::General) section.hasGeneral = true;
        if (t.kind == Kind::AmPm) section.twelveHour = true;
        if (t.kind == Kind::SubSecond) section.subSecondDigits = std::max(section.subSecondDigits, t.count);
    }
    // Date sections need no comma or placeholder resolution.
    if (section.date) return section;
    // An unsupported [DBNumN] or a condition bracket makes numbers show as General.
    section.general = (info.numerals != 0 && !chineseNumerals) || info.condition;

    // Number section: resolve commas, count placeholders.
    std::vector<Token>& tokens = section.tokens;
    // Commas at or after the exponent can only scale or be literal, never group.
    std::size_t mantissaEnd = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Kind::Exponent) {
            mantissaEnd = i;
            section.exponent = true;
            break;
        }
    std::vector<Token> resolved;
    resolved.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        if (t.kind == Kind::Comma) {
            bool integerBefore = false, integerAfter = false;
            for (std::size_t j = 0; j < i; ++j)
                if (tokens[j].kind == Kind::Digit && tokens[j].part == 0) integerBefore = true;
            for (std::size_t j = i + 1; j < mantissaEnd; ++j) {
                if (tokens[j].kind == Kind::DecimalPoint) break;
                if (tokens[j].kind == Kind::Digit && tokens[j].part == 0) integerAfter = true;
            }
            // A grouping comma needs integer placeholders both before it and after it, ahead of
            // the point; "#,##0" groups.
            if (i < mantissaEnd && integerBefore && integerAfter) {
                section.grouping = true;
                continue;
            }
            // Otherwise a run of commas right after an integer or decimal placeholder scales, each
            // dividing by 1000: "0.0,," shows 1234567 as 1.2.
            std::size_t k = i;
            while (k > 0 && tokens[k - 1].kind == Kind::Comma) --k;
            if (k > 0 && tokens[k - 1].kind == Kind::Digit && (tokens[k - 1].part == 0 || tokens[k - 1].part == 1)) {
                section.powerOfTen -= 3;
                continue;
            }
            // Any other comma is shown as itself.
            Token literal;
            literal.kind = Kind::Literal;
            literal.text = QStringLiteral(",");
            resolved.push_back(std::move(literal));
            continue;
        }
        // Each '%' multiplies by 100, even when there are several.
        if (t.kind == Kind::Percent) section.powerOfTen += 2;
        if (t.kind == Kind::Digit) {
            if (t.part == 0) {
                ++section.integerPlaces;
                // Any '#' among the integer placeholders marks engineering; this is cleared below
                // when there is no exponent.
                if (t.digit == u'#') section.engineering = true;
            } else if (t.part == 1) {
                ++section.fractionPlaces;
            } else if (t.part == 2) {
                // Only '0' exponent placeholders pad the exponent: E+00 shows 4 as 04, and E+#
                // shows 4.
                if (t.digit == u'0') ++section.exponentZeros;
            } else if (t.part == 4) {
                ++section.denominatorPlaces;
            }
        }
        if (t.kind == Kind::FixedDenominator) {
            // Up to seven digits, as many as a best denominator may have.
            bool ok = false;
            // A written denominator longer than seven digits becomes 9999999.
            const long long value = t.text.size() <= 7 ? t.text.toLongLong(&ok) : 0;
            section.fixedDenominator = ok ? value : 9999999;
        }
        resolved.push_back(std::move(t));
    }
    tokens = std::move(resolved);
    // Placeholder kinds per part in order, used to pad each position.
    for (const Token& t : tokens)
        if (t.kind == Kind::Digit && t.part <= 2)
            (t.part == 0 ? section.integerKinds : t.part == 1 ? section.fractionKinds : section.exponentKinds)
                .push_back(t.digit);
    if (!section.exponent) section.engineering = false;
    // Every token must then be a '0' integer placeholder: "000000" qualifies, while "00-00" or
    // "#000" do not.
    section.zeroPadded = !section.tokens.empty() && !section.grouping && section.powerOfTen == 0 &&
                         !section.exponent && !section.fraction && !section.hasAt && !section.general &&
                         section.fractionPlaces == 0 && section.numerals == 0;
    for (const Token& t : section.tokens)
        if (t.kind != Kind::Digit || t.part != 0 || t.digit != u'0') section.zeroPadded = false;
    return section;
}

// A number's text as it is laid out: on the stack while short, then one QString of exactly its
// length. Numbers are formatted once per distinct value, hundreds of thousands in a large sheet.
class TextBuffer {
public:
    TextBuffer& operator+=(QChar c) {
        units_.append(c.unicode());
        return *this;
    }
    TextBuffer& operator+=(QStringView text) {
        units_.append(text.utf16(), text.size());
        return *this;
    }
    TextBuffer& operator+=(const QString& text) { return *this += QStringView(text); }
    void AppendLatin1(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) units_.append(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
    void AppendLatin1(const std::string& text) { AppendLatin1(text.data(), text.size()); }
    void AppendBlanks(qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) units_.append(u' ');
    }
    QString ToString() const { return QString(reinterpret_cast<const QChar*>(units_.constData()), units_.size()); }

private:
    // Up to 64 units stay inline before any heap allocation.
    QVarLengthArray<char16_t, 64> units_;
};

// Digits right-aligned over placeholders; extra digits go in front of the leftmost one.
void AppendPlacedDigits(TextBuffer& out, const std::string& digits, const std::vector<char16_t>& kinds,
                        std::size_t placeholderIndex, bool grouping) {
    const int places = static_cast<int>(kinds.size());
    // Positions count from the right, so digits line up with the placeholders from the ones place.
    const int position = places - 1 - static_cast<int>(placeholderIndex);  // 0 = rightmost
    auto place = [&](int pos, char16_t kind) {
        const int length = static_cast<int>(digits.size());
        char16_t c = 0;
        // A digit at this position wins. Otherwise '0' pads with a zero, '?' with a blank, and '#'
        // with nothing.
        if (pos < length)
            c = static_cast<char16_t>(digits[static_cast<std::size_t>(length - 1 - pos)]);
        else if (kind == u'0')
            c = u'0';
        else if (kind == u'?')
            c = u' ';
        if (!c) return;
        out += QChar(c);
        // A comma follows every third position counting from the ones, and never a blank.
        if (grouping && pos > 0 && pos % 3 == 0 && c != u' ') out += QChar(u',');
    };
    // The leftmost placeholder first writes the digits that have no placeholder of their own.
    // "1234567" under "#,##0" writes "1,23" for positions 6 to 4 and then its own "4,", and the
    // other three add 567, giving 1,234,567.
    if (position == places - 1)
        for (int pos = static_cast<int>(digits.size()) - 1; pos > position; --pos) place(pos, u'#');
    place(position, kinds[placeholderIndex]);
}

// The fraction n/d closest to x >= 0 with 1 <= d <= maxDenominator: the last convergent of x's
// continued fraction within the bound, or the semiconvergent after it when that is closer.
void BestFraction(double x, long long maxDenominator, long long& numerator, long long& denominator) {
    // Convergents p/q: (p0,q0) is the one before and (p1,q1) the latest, seeded with 0/1 and 1/0.
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(rest);
        // A term past the bound could not fit under it and would overflow q2.
        if (q1 > 0 && a > static_cast<double>(maxDenominator)) break;
        const long long term = static_cast<long long>(a);
        const long long q2 = q0 + term * q1;
        if (q2 > maxDenominator) break;
        const long long p2 = p0 + term * p1;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        const double left = rest - a;
        // Stops when nothing is left or x is hit exactly: 0.75 with bound 9 takes terms 0, 1 and 3
        // and gives 3/4.
        if (left <= 0 || static_cast<double>(p1) / static_cast<double>(q1) == x) break;
        rest = 1 / left;
    }
    // The largest k that keeps the semiconvergent's denominator within the bound. With 3/4 and
    // bound 9, k is 2, giving 7/9, which is farther from x than 3/4.
    const long long k = (maxDenominator - q0) / q1;
    const long long pk = p0 + k * p1, qk = q0 + k * q1;
    const bool semiconvergent = qk > 0 && std::fabs(x - static_cast<double>(pk) / static_cast<double>(qk)) <
                                              std::fabs(x - static_cast<double>(p1) / static_cast<double>(q1));
    numerator = semiconvergent ? pk : p1;
    denominator = semiconvergent ? qk : q1;
}

// A fraction: "# ?/?" shows 1.25 as "1 1/4" and 0.5 as " 1/2". Without whole-part placeholders
// the fraction is improper (5/4). The denominator is the best one with as many digits as its
// placeholders, or the one written in the code. '?' pads with blanks (numerators on the left,
// denominators on the right), '0' with zeros, '#' with nothing. A whole number under a code with
// a whole part shows blanks where the fraction would be, so that columns stay aligned.
QString FormatFractionSection(const NumberFormat::Section& section, double magnitude) {
    // The same 15 significant digits as other numbers, then the scaling of '%'.
    char buffer[40];
    // Rounded to 15 significant digits and read back, so 0.1+0.2 is taken as 0.3, as everywhere
    // else.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::general, 15);
    double x = magnitude;
    std::from_chars(buffer, written.ptr, x);
    // The section's scaling, from '%' and from scaling commas alike.
    x *= std::pow(10.0, section.powerOfTen);

    // Integer placeholders before the numerator make a mixed fraction.
    const bool mixed = section.integerPlaces > 0;
    const long long fixed = section.fixedDenominator;
    std::string wholeDigits, numeratorDigits, denominatorDigits;
    long long whole = 0, numerator = 0, denominator = fixed > 0 ? fixed : 1;
    // Past 1e15, or where x times a written denominator reaches 9e15, no fraction is sought.
    if (x >= 1e15 || (fixed > 0 && x * static_cast<double>(fixed) >= 9e15)) {
        // Past exact fractions: the number's digits, as a whole part or a numerator over 1.
        const std::string digits = Decimal::From(x).IntegerDigits();
        wholeDigits = mixed ? digits : std::string();
        // A mixed code gets a zero numerator, which blanks the fraction; an improper one shows the
        // digits over 1 or over the written denominator.
        numeratorDigits = mixed ? std::string("0") : digits;
    } else {
        if (fixed > 0) {
            // A written denominator rounds to the nearest unit: 2.3 over 8 is 18.4, so 18, shown
            // as 2 2/8 when mixed or 18/8 when not.
            const long long units = static_cast<long long>(std::floor(x * static_cast<double>(fixed) + 0.5));
            whole = mixed ? units / fixed : 0;
            numerator = mixed ? units % fixed : units;
        } else {
            // The bound is the largest number with that many digits: one '?' allows up to 9, two
            // up to 99.
            const int places = std::clamp(section.denominatorPlaces, 1, 7);
            long long maxDenominator = 1;
            for (int i = 0; i < places; ++i) maxDenominator *= 10;
            --maxDenominator;
            whole = mixed ? static_cast<long long>(std::floor(x)) : 0;
            BestFraction(x - static_cast<double>(whole), maxDenominator, numerator, denominator);
            // BestFraction may round the part up to a whole one, as 0.9999 within 9 gives 1/1;
            // that becomes one more in the whole part.
            if (mixed && numerator == denominator) {
                ++whole;
                numerator = 0;
            }
            // A zero numerator is written over 1.
            if (numerator == 0) denominator = 1;
        }
        numeratorDigits = std::to_string(numerator);
        // The whole part is empty for 0 with a nonzero fraction, so '#' shows nothing and 0.5
        // under "# ?/?" is " 1/2"; a bare 0 keeps "0".
        if (mixed) wholeDigits = whole > 0 ? std::to_string(whole) : (numerator == 0 ? "0" : "");
    }
    denominatorDigits = std::to_string(denominator);
    // A whole number under a mixed code blanks the fraction: 3 under "# ?/?" shows "3" and four
    // blanks.
    const bool blank = mixed && numeratorDigits == "0";

    std::vector<char16_t> wholeKinds, numeratorKinds, denominatorKinds;
    // The region runs from the first to the last numerator, slash or denominator token, so
    // literals between them are blanked too.
    std::size_t regionStart = section.tokens.size(), regionEnd = 0;
    for (std::size_t i = 0; i < section.tokens.size(); ++i) {
        const Token& t = section.tokens[i];
        const bool inFraction = t.kind == Kind::FractionSlash || t.kind == Kind::FixedDenominator ||
                                (t.kind == Kind::Digit && t.part >= 3);
        if (inFraction) {
            regionStart = std::min(regionStart, i);
            regionEnd = std::max(regionEnd, i);
        }
        if (t.kind != Kind::Digit) continue;
        (t.part == 3 ? numeratorKinds : t.part == 4 ? denominatorKinds : wholeKinds).push_back(t.digit);
    }

    TextBuffer out;
    std::size_t wholeIndex = 0, numeratorIndex = 0, denominatorIndex = 0;
    for (std::size_t i = 0; i < section.tokens.size(); ++i) {
        const Token& t = section.tokens[i];
        const bool blanked = blank && i >= regionStart && i <= regionEnd;
        switch (t.kind) {
            case Kind::Literal:
                if (blanked)
                    out.AppendBlanks(t.text.size());
                else
                    out += t.text;
                break;
            case Kind::FixedDenominator:
                if (blanked)
                    out.AppendBlanks(t.text.size());
                else
                    out += t.text;
                break;
            case Kind::FractionSlash:
                out += QChar(blanked ? u' ' : u'/');
                break;
            case Kind::Percent:
                out += QChar(u'%');
                break;
            case Kind::Digit:
                if (t.part == 0) {
                    AppendPlacedDigits(out, wholeDigits, wholeKinds, wholeIndex++, section.grouping);
                } else if (blanked) {
                    out += QChar(u' ');
                } else if (t.part == 3) {
                    AppendPlacedDigits(out, numeratorDigits, numeratorKinds, numeratorIndex++, false);
                } else {
                    // Denominator digits from the left; the last placeholder takes any left over.
                    const std::size_t k = denominatorIndex++;
                    if (k < denominatorDigits.size()) {
                        const std::size_t count = k + 1 == denominatorKinds.size() ? denominatorDigits.size() - k : 1;
                        out.AppendLatin1(denominatorDigits.data() + k, count);
                    } else if (t.digit == u'?') {
                        out += QChar(u' ');
                    }
                }
                break;
            default:
                break;
        }
    }
    return out.ToString();
}

// A whole number's digits, and its minus sign, written right to left so that they end at `end`
// (room for 20 units); where they start.
char16_t* WholeNumberDigits(long long n, char16_t* end) {
    // The 20 units give room for 19 digits and a sign.
    const bool negative = n < 0;
    if (negative) n = -n;
    // The do-while writes one '0' for zero.
    do {
        *--end = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (negative) *--end = u'-';
    return end;
}

// Whole numbers under this section are written as zero-padded digits (student numbers and the
// like), after the layouts that take precedence over that one.
bool ZeroPaddedLayout(const NumberFormat::Section& section) {
    // '@', General output and fractions take precedence over zero padding.
    return !section.hasAt && !section.general && !section.fraction && section.zeroPadded;
}

// A whole magnitude below 1e15 as the section's zero-padded digits (for 0 only the zeros), when
// they fit in `units`.
bool ZeroPaddedWholeNumber(const NumberFormat::Section& section, double magnitude, char16_t* units, qsizetype room,
                           qsizetype& length) {
    char16_t digits[20];
    char16_t* const end = digits + 20;
    // Zero writes no digits, so "000" shows 0 as "000"; 123 under "000000" gets three zeros in
    // front, "000123".
    const char16_t* p = magnitude == 0 ? end : WholeNumberDigits(static_cast<long long>(magnitude), end);
    const qsizetype count = end - p;
    const qsizetype zeros = std::max<qsizetype>(0, section.integerPlaces - count);
    // Nothing is written when the padded digits would not fit in room.
    if (zeros + count > room) return false;
    std::fill(units, units + zeros, u'0');
    std::copy(p, static_cast<const char16_t*>(end), units + zeros);
    length = zeros + count;
    return true;
}

QString FormatNumberSection(const NumberFormat::Section& section, double magnitude) {
    // A number under a text section ("@") is shown as General, and so is one under a layout
    // this reader does not make.
    if (section.hasAt || section.general) return NumberFormats::GeneralText(magnitude);
    // Fractions have their own layout and never reach the decimal path.
    if (section.fraction) return FormatFractionSection(section, magnitude);
    // Only whole values below 1e15 take this route. 12.5 under "000" goes the decimal way below
    // and rounds to "013".
    if (ZeroPaddedLayout(section) && magnitude < 1e15 && magnitude == std::trunc(magnitude)) {
        // Student numbers and the like: the whole number's digits, zeros in front.
        QString text(std::max(section.integerPlaces, 0) + 20, Qt::Uninitialized);
        qsizetype length = 0;
        // The string has room for every padding zero plus 20 digits, so the call always fits; the
        // unused tail is cut next.
        ZeroPaddedWholeNumber(section, magnitude, reinterpret_cast<char16_t*>(text.data()), text.size(), length);
        text.truncate(length);
        return text;
    }
    Decimal value = Decimal::From(magnitude);
    // Scaling moves the point: 0.125 under "0%" becomes 12.5 and rounds to 13.
    if (!value.IsZero()) value.point += section.powerOfTen;
    int exponentValue = 0;
    if (section.exponent) {
        if (!value.IsZero()) {
            const Decimal original = value;
            const int k = section.integerPlaces;
            const int firstExponent = original.point - 1;
            auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
            // Without '#', the first digit goes to the leftmost of the k integer places, so
            // "0.00E+00" shows 12345 as 1.23E+04. Engineering takes the multiple of k at or below,
            // so "##0.0E+0" shows it as 12.3E+3. With no integer places every digit follows the
            // point.
            int e = 0;
            if (section.engineering && k > 0)
                e = floorDiv(firstExponent, k) * k;
            else if (k > 0)
                e = firstExponent - (k - 1);
            else
                e = firstExponent + 1;
            // Rounding can carry into one more integer digit: 9.99 under "0.0E+0" rounds to 10.0,
            // which is too wide, so e goes up and 1.0E+1 results.
            for (int attempt = 0; attempt < 3; ++attempt) {
                value = original;
                value.point -= e;
                value.Round(section.fractionPlaces);
                const int integerDigits = value.IsZero() ? 0 : value.point;
                const int limit = k > 0 ? k : 0;
                if (integerDigits <= limit) break;
                e += (section.engineering && k > 0) ? k : 1;
            }
            exponentValue = e;
        }
    } else {
        value.Round(section.fractionPlaces);
    }

    // Zero has no integer digits; its placeholders alone decide what shows.
    const std::string integerDigits = value.IsZero() ? std::string() : value.IntegerDigits();
    const std::vector<char16_t>& integerKinds = section.integerKinds;
    const std::vector<char16_t>& fractionKinds = section.fractionKinds;
    QVarLengthArray<char16_t, 32> fractionShown(section.fractionPlaces);
    for (int i = 0; i < section.fractionPlaces; ++i) fractionShown[i] = static_cast<char16_t>(value.FractionDigit(i));
    // Trailing zeros: dropped at '#', blanked at '?', kept at '0'.
    for (int i = section.fractionPlaces - 1; i >= 0; --i) {
        const char16_t kind = fractionKinds[static_cast<std::size_t>(i)];
        if (fractionShown[i] != u'0' || kind == u'0') break;
        fractionShown[i] = kind == u'?' ? u' ' : 0;
    }
    // Exponent digits are zero-padded to the count of '0' placeholders: 4 under E+00 gives "04".
    const std::string exponentDigits = std::to_string(std::abs(exponentValue));
    std::string exponentShown = exponentDigits;
    if (static_cast<int>(exponentShown.size()) < section.exponentZeros)
        exponentShown.insert(0, static_cast<std::size_t>(section.exponentZeros) - exponentShown.size(), '0');

    TextBuffer out;
    std::size_t integerIndex = 0, fractionIndex = 0, exponentIndex = 0;
    // Without integer placeholders the integer digits are written once, before the point or the
    // first decimal: 12.5 under ".00" gives "12.50", and 0.5 gives ".50".
    bool integerWritten = section.integerPlaces > 0;
    for (const Token& t : section.tokens) {
        switch (t.kind) {
            case Kind::Literal:
                out += t.text;
                break;
            case Kind::Digit:
                if (t.part == 0) {
                    AppendPlacedDigits(out, integerDigits, integerKinds, integerIndex++, section.grouping);
                } else if (t.part == 1) {
                    if (!integerWritten) {
                        out.AppendLatin1(integerDigits);
                        integerWritten = true;
                    }
                    if (const char16_t c = fractionShown[static_cast<qsizetype>(fractionIndex)]) out += QChar(c);
                    ++fractionIndex;
                } else {
                    // Exponent digits, all in the first exponent placeholder's place.
                    if (exponentIndex++ == 0)
                        out.AppendLatin1(exponentShown);
                }
                break;
            case Kind::DecimalPoint:
                if (!integerWritten) {
                    out.AppendLatin1(integerDigits);
                    integerWritten = true;
                }
                out += QChar(u'.');
                break;
            case Kind::Percent:
                out += QChar(u'%');
                break;
            case Kind::Exponent:
                // The E or e is kept as written. A negative exponent gets '-' under either sign,
                // while others get '+' only under E+.
                out += t.text[0];
                if (exponentValue < 0)
                    out += QChar(u'-');
                else if (t.text[1] == u'+')
                    out += QChar(u'+');
                break;
            case Kind::General:
                // An embedded General shows the magnitude, as in the second section of
                // "0;General".
                out += NumberFormats::GeneralText(magnitude);
                break;
            default:
                break;
        }
    }
    return out.ToString();
}

// A number section under [DBNumN]: laid out as without it, then its digits written in Chinese
// numerals. The code's own text keeps its digits: it stands in the layout as characters of the
// private use area, put back afterwards.
QString FormatNumberInNumerals(const NumberFormat::Section& section, double magnitude) {
    // A copy whose literal texts each become one private-use character, so InNumerals leaves
    // digits inside them alone: under [DBNum1]0"3号" the quoted 3 stays 3.
    NumberFormat::Section marked = section;
    std::vector<QString> literals;
    for (Token& t : marked.tokens) {
        // Only the first 0x1000 literals are marked; any after them keep their text and are
        // converted with the rest.
        if (t.kind != Kind::Literal || literals.size() >= 0x1000) continue;
        literals.push_back(t.text);
        t.text = QString(QChar(static_cast<char16_t>(0xE000 + literals.size() - 1)));
    }
    const QString words = InNumerals(FormatNumberSection(marked, magnitude), NumeralsOf(section.numerals, section.traditional));
    if (literals.empty()) return words;
    QString out;
    for (const QChar c : words) {
        const char16_t u = c.unicode();
        // Private-use characters in range are put back as their literal texts.
        if (u >= 0xE000 && u < 0xE000 + literals.size())
            out += literals[u - 0xE000];
        else
            out += c;
    }
    return out;
}

QString FormatDateSection(const NumberFormat::Section& section, double serial, bool date1904) {
    static const long long Scales[] = {1, 10, 100, 1000};
    // Time resolution follows the sub-second digits, so ss.00 counts hundredths of a second.
    const long long scale = Scales[std::clamp(section.subSecondDigits, 0, 3)];
    // Rounding the whole serial to the nearest tick can roll into the next day: 0.99999999 at
    // whole seconds becomes day 1, 0:00:00.
    const double ticksDouble = std::floor(serial * 86400.0 * static_cast<double>(scale) + 0.5);
    const long long ticks = static_cast<long long>(ticksDouble);
    const long long ticksPerDay = 86400LL * scale;
    const long long day = ticks / ticksPerDay;
    // 45000.75 at whole seconds is 3888064800 ticks: day 45000 and second 64800, so 18:00:00.
    const long long secondOfDay = (ticks % ticksPerDay) / scale;
    const long long subSecond = ticks % scale;
    // Elapsed counts run from serial 0, not from the start of the day.
    const long long totalSeconds = ticks / scale;
    const CivilDate date = DateOfSerial(day, date1904);
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    const int second = static_cast<int>(secondOfDay % 60);

    const NumeralCharacters& numerals = NumeralsOf(section.numerals, section.traditional);
    QString out;
    for (const Token& t : section.tokens) {
        switch (t.kind) {
            case Kind::Literal:
                out += t.text;
                break;
            case Kind::Year:
                if (section.numerals) {
                    // Year digits in numerals go one by one: a four-digit year becomes four digit
                    // characters, not words.
                    const QString digits = QString::number(t.count >= 3 ? date.year : date.year % 100);
                    for (const QChar d : digits) out += QChar(numerals.digits[d.unicode() - u'0']);
                } else {
                    out += t.count >= 3 ? Padded(date.year, 4) : Padded(date.year % 100, 2);
                }
                break;
            case Kind::Month:
                // mmmmm shows only the first letter. mmm and mmmm give "3月" in Chinese sections,
                // and otherwise the short or full English name.
                if (t.count >= 5) {
                    out += QChar(MonthNames[date.month - 1][0]);
                } else if (t.count >= 3) {
                    if (section.chinese)
                        out += QString::number(date.month) + QStringLiteral("月");
                    else if (t.count == 3)
                        out += QString::fromUtf16(MonthNames[date.month - 1], 3);
                    else
                        out += QString::fromUtf16(MonthNames[date.month - 1]);
                } else if (section.numerals) {
                    out += DatePartInWords(date.month, numerals);
                } else {
                    out += Padded(date.month, t.count);
                }
                break;
            case Kind::Day:
                // ddd and dddd give the weekday, in Chinese sections as 周 or 星期 followed by the
                // day character.
                if (t.count >= 3) {
                    const int weekday = WeekdayOfSerial(day, date1904);
                    if (section.chinese)
                        out += (t.count == 3 ? QStringLiteral("周") : QStringLiteral("星期")) +
                               QChar(ChineseWeekdays[weekday]);
                    else if (t.count == 3)
                        out += QString::fromUtf16(DayNames[weekday], 3);
                    else
                        out += QString::fromUtf16(DayNames[weekday]);
                } else if (section.numerals) {
                    out += DatePartInWords(date.day, numerals);
                } else {
                    out += Padded(date.day, t.count);
                }
                break;
            case Kind::ChineseWeekday: {
                const int weekday = WeekdayOfSerial(day, date1904);
                out += (t.count >= 4 ? QStringLiteral("星期") : QString()) + QChar(ChineseWeekdays[weekday]);
                break;
            }
            case Kind::Hour: {
                int h = hour;
                // Hours 0 and 12 show as 12, and 13 shows as 1.
                if (section.twelveHour) h = (hour % 12 == 0) ? 12 : hour % 12;
                // Widths are capped at 2, so hhh pads like hh.
                out += section.numerals ? DatePartInWords(h, numerals) : Padded(h, std::min(t.count, 2));
                break;
            }
            case Kind::Minute:
                out += section.numerals ? DatePartInWords(minute, numerals) : Padded(minute, std::min(t.count, 2));
                break;
            case Kind::Second:
                out += section.numerals ? DatePartInWords(second, numerals) : Padded(second, std::min(t.count, 2));
                break;
            case Kind::ElapsedHours:
                // Elapsed counts do not wrap: [h] on 1.5 days shows 36.
                out += Padded(totalSeconds / 3600, t.count);
                break;
            case Kind::ElapsedMinutes:
                out += Padded(totalSeconds / 60, t.count);
                break;
            case Kind::ElapsedSeconds:
                out += Padded(totalSeconds, t.count);
                break;
            case Kind::SubSecond: {
                out += QChar(u'.');
                // Sub-second ticks are padded to the section's resolution, then cut to this
                // token's digits: at hundredths, 5 ticks give "05".
                const QString digits = Padded(subSecond, section.subSecondDigits);
                out += digits.left(t.count);
                break;
            }
            case Kind::AmPm: {
                const bool pm = hour >= 12;
                // Latin markers keep their case: "am/pm" gives "pm" after noon, and "A/P" gives
                // "P".
                if (t.text == QStringLiteral("上午/下午")) {
                    out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
                } else if (t.text.size() == 5) {  // AM/PM, spelled case kept per letter
                    out += pm ? t.text.mid(3, 2) : t.text.left(2);
                } else {
                    out += pm ? t.text.mid(2, 1) : t.text.left(1);
                }
                break;
            }
            case Kind::General:
                // An embedded General shows the serial itself.
                out += NumberFormats::GeneralText(serial);
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace NumberFormats {

// The codes assumed for ids a file leaves undefined; any other id gives an empty code, which
// NumberFormat reads as General.
QString BuiltinCode(int id, bool legacyDefaults) {
    switch (id) {
        case 0: return QStringLiteral("General");
        case 1: return QStringLiteral("0");
        case 2: return QStringLiteral("0.00");
        case 3: return QStringLiteral("#,##0");
        case 4: return QStringLiteral("#,##0.00");
        case 9: return QStringLiteral("0%");
        case 10: return QStringLiteral("0.00%");
        case 11: return QStringLiteral("0.00E+00");
        case 12: return QStringLiteral("# ?/?");
        case 13: return QStringLiteral("# ?\?/?\?");
        case 14: return QStringLiteral("yyyy/m/d");
        case 15: return QStringLiteral("d-mmm-yy");
        case 16: return QStringLiteral("d-mmm");
        case 17: return QStringLiteral("mmm-yy");
        case 18: return QStringLiteral("h:mm AM/PM");
        case 19: return QStringLiteral("h:mm:ss AM/PM");
        case 20: return QStringLiteral("h:mm");
        case 21: return QStringLiteral("h:mm:ss");
        case 22: return QStringLiteral("yyyy/m/d h:mm");
        // Several ids share the same Chinese date forms.
        case 27: case 36: case 50: case 52: case 57: return QStringLiteral("yyyy\"年\"m\"月\"");
        case 28: case 29: case 51: case 53: case 54: case 58: return QStringLiteral("m\"月\"d\"日\"");
        case 30: return QStringLiteral("m-d-yy");
        case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
        case 32: return QStringLiteral("h\"时\"mm\"分\"");
        case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
        case 34: case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
        case 35: case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
        case 37: return QStringLiteral("#,##0_);(#,##0)");
        case 38: return QStringLiteral("#,##0_);[Red](#,##0)");
        case 39: return QStringLiteral("#,##0.00_);(#,##0.00)");
        case 40: return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
        case 45: return QStringLiteral("mm:ss");
        case 46: return QStringLiteral("[h]:mm:ss");
        case 47: return QStringLiteral("mmss.0");
        case 48: return QStringLiteral("##0.0E+0");
        case 49: return QStringLiteral("@");
        default: break;
    }
    // The en-US currency and accounting codes are supplied only when legacyDefaults is set.
    if (!legacyDefaults) return {};
    switch (id) {
        case 5: return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
        case 6: return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
        case 7: return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
        case 8: return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
        case 41: return QStringLiteral("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
        case 42: return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)");
        case 43: return QStringLiteral("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
        case 44: return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)");
        default: return {};
    }
}

QString GeneralText(double value) {
    // Zero has one spelling, never "-0".
    if (value == 0) return QStringLiteral("0");
    // Infinities and NaN show as #NUM!.
    if (!std::isfinite(value)) return QStringLiteral("#NUM!");
    // printf's %.15G, by the faster route.
    char buffer[40];
    // 15 significant digits, fixed or scientific as %G would choose, with trailing zeros dropped:
    // 0.1+0.2 shows "0.3".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // The exponent letter is upper case, as %G writes it: 1e20 shows "1E+20".
    for (char* c = buffer; c != written.ptr; ++c)
        if (*c == 'e') *c = 'E';
    return QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
}

}  // namespace NumberFormats

NumberFormat::NumberFormat(QStringView code) {
    const QString trimmed = code.toString();
    // An empty code, General in any case or the Chinese spelling skip parsing, and general_ is
    // then not cleared.
    if (trimmed.isEmpty() || trimmed.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0 ||
        trimmed == ChineseGeneral)
        return;
    for (const QString& raw : SplitSections(code)) sections_.push_back(BuildSection(raw));
    // Sections past the fourth are dropped.
    if (sections_.size() > 4) sections_.resize(4);
    // A fourth section is the text section; a lone section holding '@' also serves text.
    if (sections_.size() == 4) {
        textSection_ = 3;
    } else if (sections_.size() == 1 && sections_[0].hasAt) {
        textSection_ = 0;
    }
    general_ = false;
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

QString NumberFormat::FormatNumber(double value, bool date1904) const {
    // Non-finite values never reach a section.
    if (general_ || !std::isfinite(value)) return NumberFormats::GeneralText(value);
    // The fourth section is for text, so numbers choose among at most three.
    const std::size_t count = sections_.size() == 4 ? 3 : sections_.size();
    const Section* section = &sections_[0];
    bool minus = false;
    // With one section, negatives use it with a '-' in front. With two, negatives take the second
    // without a sign. With three or four, zero takes the third.
    if (count == 1) {
        minus = value < 0;
    } else if (count == 2) {
        if (value < 0) section = &sections_[1];
    } else {
        if (value < 0)
            section = &sections_[1];
        else if (value == 0)
            section = &sections_[2];
    }
    // An empty chosen section shows nothing, as for zero under "0;-0;".
    if (section->empty) return {};
    const double magnitude = std::fabs(value);
    // Negative serials under a single section, and serials from 2958466 on, show as General.
    if (section->date) {
        // Before day 0 or after 9999-12-31 there is no date to show.
        if (minus || magnitude >= 2958466.0) return NumberFormats::GeneralText(value);
        return FormatDateSection(*section, magnitude, date1904);
    }
    // Chinese numerals apply to the laid-out magnitude, and the '-' is put in front afterwards.
    QString text = section->numerals ? FormatNumberInNumerals(*section, magnitude)
                                     : FormatNumberSection(*section, magnitude);
    if (minus) text.prepend(QChar(u'-'));
    return text;
}

QString NumberFormat::FormatText(const QString& text) const {
    // Without a text section the text is shown unchanged.
    if (textSection_ < 0) return text;
    const Section& section = sections_[static_cast<std::size_t>(textSection_)];
    QString out;
    // Only literals and '@' are written; placeholders and date tokens in that section show
    // nothing.
    for (const Token& t : section.tokens) {
        if (t.kind == Kind::Literal)
            out += t.text;
        else if (t.kind == Kind::At)
            out += text;
    }
    return out;
}
