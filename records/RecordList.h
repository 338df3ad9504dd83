#pragma once
// Which records a batch run prints, written as a list such as "1-5,8,12-30": record numbers as
// 上一条 and 下一条 count them, 1 to the record count.
//
// The rules, chosen for a user about to spend costly stock:
// - parts are separated by commas (also "，", "、", ";", "；") or blanks; blanks around a dash
//   are allowed ("1 - 5"), full-width digits and dashes read as their ASCII forms;
// - "a-b" with a > b is printed in the order written, a down to b (for printers that stack
//   their output face up);
// - a record named twice is printed once, at its first place, and the caller is told how many
//   repeats were left out;
// - anything else is refused with a message naming the part that is wrong: a part that is not a
//   number or a range, a range without its start or end ("1-", "-5"), a number outside 1 to the
//   record count (0 included), an empty list.

#include <QString>

#include <vector>

struct RecordList {
    std::vector<int> Records;  // in printing order, each record once
    int RepeatsLeftOut = 0;    // records that were named again after their first place
    QString Error;             // empty for a good list; otherwise the message for the user
    bool Ok() const { return Error.isEmpty(); }
};

RecordList ParseRecordList(const QString& text, int recordCount);

// A list written back in its shortest form, runs joined as ranges: {1,2,3,5,9,8,7} → "1-3,5,9-7".
QString RecordListText(const std::vector<int>& records);
