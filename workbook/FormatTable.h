#pragma once
// The number formats of one workbook: the codes it defines, the style (XF) records that point
// at them, and one parsed NumberFormat per format id in use.

#include "workbook/NumberFormat.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class FormatTable {
public:
    // legacyDefaults: old binary workbooks may leave the en-US currency codes to the reader.
    explicit FormatTable(bool legacyDefaults) : legacyDefaults_(legacyDefaults) {}

    // The oldest binary workbooks number their formats in the order they define them, so their
    // ids mean nothing of the built-in table.
    void SetOwnNumbering() { ownNumbering_ = true; }

    void DefineCode(int id, const QString& code) { codes_[id] = code; }
    void AddStyle(int formatId) { styleFormatIds_.push_back(formatId); }
    std::size_t styleCount() const { return styleFormatIds_.size(); }

    // Parses every format the styles use; call once after the last style.
    void Finish();

    // The format of a style index; General for an index without a style.
    const NumberFormat& ForStyle(std::size_t style) const {
        return style < byStyle_.size() ? *byStyle_[style] : general_;
    }
    // The format of a format id, for cells that name their format directly.
    const NumberFormat& ForId(int id);

private:
    QString CodeFor(int id) const;

    bool legacyDefaults_;
    bool ownNumbering_ = false;
    std::map<int, QString> codes_;
    std::vector<int> styleFormatIds_;
    std::map<int, std::unique_ptr<NumberFormat>> parsed_;
    std::vector<const NumberFormat*> byStyle_;
    NumberFormat general_{QStringView()};
};
