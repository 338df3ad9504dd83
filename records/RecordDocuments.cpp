/*
 * Turns one record of the roster into the texts its certificate takes, and answers questions about
 * that record's cells. RecordTexts is the one place that decides what a record writes into each
 * field, and DocumentForRecord and EmptyBoundFields build on it. BoundCellsAllEmpty and
 * RecordCellText read the stored values or the held sheet directly. Records are 1-based: record i
 * is entry i-1 of a field's Values and sheet row header + i.
 */
#include "records/RecordDocuments.h"

#include <limits>

#include "certificate/Numbers.h"
#include "workbook/Workbook.h"

RecordFieldTexts RecordTexts(const RecordsState& records, int record, bool signatureKept) {
    RecordFieldTexts texts;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const FieldDataSource& source = records.Fields[field];
        if (!source.IsBound) continue;
        // A kept signature gets no entry here, so the document's own signature text stays as it
        // is.
        if (field == SignatureField && signatureKept) continue;
        // Values read before a later, larger import may be shorter: such a field keeps its text.
        if (record < 1 || record > source.Values.size()) continue;
        texts[field] = source.Values[record - 1];
    }
    return texts;
}

CertificateDocument DocumentForRecord(const CertificateDocument& document, const RecordsState& records, int record,
                                      bool signatureKept) {
    CertificateDocument filled = document;
    const RecordFieldTexts texts = RecordTexts(records, record, signatureKept);
    for (int field = 0; field < BindableFieldCount; ++field)
        if (texts[field]) StoreFieldText(filled, FieldOfBindable(static_cast<BindableField>(field)), *texts[field]);
    return filled;
}

std::vector<BindableField> EmptyBoundFields(const RecordsState& records, int record, bool signatureKept) {
    std::vector<BindableField> empty;
    const RecordFieldTexts texts = RecordTexts(records, record, signatureKept);
    for (int field = 0; field < BindableFieldCount; ++field)
        if (texts[field] && texts[field]->trimmed().isEmpty()) empty.push_back(static_cast<BindableField>(field));
    return empty;
}

bool BoundCellsAllEmpty(const RecordsState& records, int record) {
    bool anyBound = false;
    for (const FieldDataSource& source : records.Fields) {
        if (!source.IsBound) continue;
        anyBound = true;
        const qsizetype index = record - 1;
        // A record past a field's Values counts as an empty cell, not as a value.
        if (index >= 0 && index < source.Values.size() && !source.Values[index].trimmed().isEmpty()) return false;
    }
    return anyBound;
}

QString RecordCellText(const RecordsState& records, int record, int column) {
    if (!records.Sheet || record < 1 || column < 1) return {};
    // Record 1 lies on the row after the header: header "2" and record 3 give row 5. The sum is
    // taken in 64 bits so that a header near the int limit cannot overflow before the range check
    // below.
    const qint64 row = Numbers::IntegerValue(records.Data.HeaderRowText) + static_cast<qint64>(record);
    if (row < 1 || row > std::numeric_limits<int>::max()) return {};
    return records.Sheet->Text(static_cast<int>(row), column);
}
