/*
 * Reads and writes the record lists a batch run prints. ParseRecordList unifies dashes, joins
 * blanks to their ranges and splits the text into parts. It turns each part into one record or a
 * run of records, and stops at the first bad part with a message and an emptied list.
 * RecordListText goes the other way, folding runs of consecutive numbers back into ranges.
 */
#include "records/RecordList.h"

#include <QRegularExpression>
#include <QStringList>

#include <unordered_set>

namespace {
// The ASCII and full-width characters that are all read as the range dash.
bool IsDash(QChar c) {
    switch (c.unicode()) {
        case u'-':
        case u'~':
        case 0x2013:  // –
        case 0x2014:  // —
        case 0xFF0D:  // －
        case 0xFF5E:  // ～
            return true;
        default:
            return false;
    }
}

// The value of a part made of digits only (full-width digits too); -1 when it is not one. Values
// past every record count are held at a bound instead of overflowing.
long long NumberOf(const QString& part) {
    if (part.isEmpty()) return -1;
    long long value = 0;
    for (QChar c : part) {
        const int digit = c.digitValue();
        if (digit < 0) return -1;
        // Capping at 1LL << 40 keeps the value far above any int record count. A very long digit
        // string therefore still fails the range check instead of overflowing.
        value = std::min<long long>(value * 10 + digit, 1LL << 40);
    }
    return value;
}

QString Quoted(const QString& part) {
    return QStringLiteral("“%1”").arg(part);
}

QString OutOfRange(const QString& part, int recordCount) {
    return QStringLiteral("%1超出范围：条号只能是 1 到 %2。").arg(Quoted(part)).arg(recordCount);
}
}  // namespace

RecordList ParseRecordList(const QString& text, int recordCount) {
    RecordList list;
    if (recordCount <= 0) {
        list.Error = QStringLiteral("没有可打印的记录。");
        return list;
    }
    // Blanks next to a dash belong to the range; every other blank separates parts.
    QString normal;
    normal.reserve(text.size());
    // Dashes are unified first, so the blank-around-dash pattern and the split below need only
    // look for the ASCII '-'.
    for (QChar c : text) normal += IsDash(c) ? QLatin1Char('-') : c;
    static const QRegularExpression blanksAroundDash(QStringLiteral("\\s*-\\s*"));
    static const QRegularExpression separators(QStringLiteral("[,，、;；\\s]+"));
    // "3 - 5" becomes "3-5" here, so the split on blanks that follows keeps it as one part.
    normal.replace(blanksAroundDash, QStringLiteral("-"));
    const QStringList parts = normal.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        list.Error = QStringLiteral("请填写要打印的条号，例如 1-5,8,12-30。");
        return list;
    }

    std::unordered_set<int> seen;
    // A repeat adds nothing but a count: "1-3,2" gives records 1, 2, 3 and RepeatsLeftOut 1.
    auto add = [&](int record) {
        if (seen.insert(record).second)
            list.Records.push_back(record);
        else
            ++list.RepeatsLeftOut;
    };
    // Any failure empties the list and its repeat count, so a caller sees only the error, never
    // part of a list.
    auto fail = [&list](const QString& message) {
        list.Records.clear();
        list.RepeatsLeftOut = 0;
        list.Error = message;
        return list;
    };
    for (const QString& part : parts) {
        // Only the first dash splits the part: "1-2-3" leaves "2-3" as the end, which NumberOf
        // rejects.
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            const long long number = NumberOf(part);
            if (number < 0)
                return fail(QStringLiteral("%1不是条号，也不是范围：请写成 1-5,8,12-30 这样。").arg(Quoted(part)));
            if (number < 1 || number > recordCount) return fail(OutOfRange(part, recordCount));
            add(static_cast<int>(number));
            continue;
        }
        const QString from = part.left(dash);
        const QString to = part.mid(dash + 1);
        // These two checks come before the general one so that "5-" and "-5" get their own
        // messages. A lone "-" or "a-" falls through to the not-a-number message.
        if (to.isEmpty() && NumberOf(from) >= 0)
            return fail(QStringLiteral("%1缺少范围的终点：请写成 1-5 这样。").arg(Quoted(part)));
        if (from.isEmpty() && NumberOf(to) >= 0)
            return fail(QStringLiteral("%1缺少范围的起点：请写成 1-5 这样。").arg(Quoted(part)));
        const long long first = NumberOf(from);
        const long long last = NumberOf(to);
        if (first < 0 || last < 0)
            return fail(QStringLiteral("%1不是条号，也不是范围：请写成 1-5,8,12-30 这样。").arg(Quoted(part)));
        if (first < 1 || first > recordCount || last < 1 || last > recordCount)
            return fail(OutOfRange(part, recordCount));
        // Walks from first to last inclusive in either direction: "5-3" adds 5, 4, 3. Both ends
        // were checked to lie in range first, and the loop ends on reaching last exactly.
        const int step = first <= last ? 1 : -1;
        for (int record = static_cast<int>(first);; record += step) {
            add(record);
            if (record == static_cast<int>(last)) break;
        }
    }
    return list;
}

QString RecordListText(const std::vector<int>& records) {
    QStringList parts;
    for (std::size_t start = 0; start < records.size();) {
        std::size_t end = start;
        // A run goes on while each number is one more (or, going down, one less) than the last.
        int step = 0;
        // A step is taken only when the next number differs by exactly 1 either way, and the run
        // then grows while that same step holds. For example, {9,8,7,5} gives "9-7,5".
        if (end + 1 < records.size() && (records[end + 1] - records[end] == 1 || records[end + 1] - records[end] == -1))
            step = records[end + 1] - records[end];
        if (step != 0)
            while (end + 1 < records.size() && records[end + 1] - records[end] == step) ++end;
        parts << (end == start ? QString::number(records[start])
                               : QStringLiteral("%1-%2").arg(records[start]).arg(records[end]));
        start = end + 1;
    }
    // Parts are joined with ASCII commas, which ParseRecordList reads back as separators.
    return parts.join(QLatin1Char(','));
}
