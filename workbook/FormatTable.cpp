#include "workbook/FormatTable.h"

QString FormatTable::CodeFor(int id) const {
    if (ownNumbering_) {
        const auto it = codes_.find(id);
        return it != codes_.end() ? it->second : QString();
    }
    // What the file spells for an id wins: writers such as Gnumeric number their own codes from
    // 50 up, in the range Chinese office programs keep for their date forms. The built-in table,
    // Chinese date forms included, only fills the ids the file leaves undefined.
    const auto it = codes_.find(id);
    if (it != codes_.end()) return it->second;
    return NumberFormats::BuiltinCode(id, legacyDefaults_);
}

void FormatTable::Finish() {
    byStyle_.clear();
    byStyle_.reserve(styleFormatIds_.size());
    for (const int id : styleFormatIds_) {
        auto it = parsed_.find(id);
        if (it == parsed_.end()) it = parsed_.emplace(id, std::make_unique<NumberFormat>(CodeFor(id))).first;
        byStyle_.push_back(it->second.get());
    }
}

const NumberFormat& FormatTable::ForId(int id) {
    auto it = parsed_.find(id);
    if (it == parsed_.end()) it = parsed_.emplace(id, std::make_unique<NumberFormat>(CodeFor(id))).first;
    return *it->second;
}
