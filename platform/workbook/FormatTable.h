#pragma once
// The number formats of one workbook: the codes it defines, the style (XF) records that point
// at them, and one parsed NumberFormat per format id in use.

#include "platform/workbook/NumberFormat.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class FormatTable {
public:
    // legacyDefaults: old binary workbooks may leave the en-US currency codes to the reader.
    explicit FormatTable(bool legacyDefaults) : legacyDefaults_(legacyDefaults) {}

    void DefineCode(int id, const QString& code) { codes_[id] = code; }
    void AddStyle(int formatId) { styleFormatIds_.push_back(formatId); }
    std::size_t styleCount() const { return styleFormatIds_.size(); }

    // Parses every format the styles use; call once after the last style.
    void Finish();

    // The format of a style index; General for an index without a style.
    const NumberFormat& ForStyle(std::size_t style) const {
        return style < byStyle_.size() ? *byStyle_[style] : general_;
    }

private:
    QString CodeFor(int id) const;

    bool legacyDefaults_;
    std::map<int, QString> codes_;
    std::vector<int> styleFormatIds_;
    std::map<int, std::unique_ptr<NumberFormat>> parsed_;
    std::vector<const NumberFormat*> byStyle_;
    NumberFormat general_{QStringView()};
};
