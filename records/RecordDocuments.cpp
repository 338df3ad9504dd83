#include "records/RecordDocuments.h"

#include <limits>

#include "certificate/Numbers.h"
#include "workbook/Workbook.h"

RecordFieldTexts RecordTexts(const RecordsState& records, int record, bool signatureKept) {
    RecordFieldTexts texts;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const FieldDataSource& source = records.Fields[field];
        if (!source.IsBound) continue;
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
    CertificateSettings& settings = filled.Settings;
    const RecordFieldTexts texts = RecordTexts(records, record, signatureKept);
    if (texts[SalutationNameField]) settings.SalutationName = *texts[SalutationNameField];
    if (texts[SignatureField]) settings.SignatureText = *texts[SignatureField];
    for (int piece = 0; piece < 5; ++piece) {
        const auto& text = texts[Body1Field + piece];
        if (!text) continue;
        // As the box would hold it: the layout sets each piece on whole cells itself.
        settings.BodyPieces[piece] = *text;
    }
    return filled;
}

std::vector<BindableField> EmptyBoundFields(const RecordsState& records, int record, bool signatureKept) {
    std::vector<BindableField> empty;
    const RecordFieldTexts texts = RecordTexts(records, record, signatureKept);
    for (int field = 0; field < BindableFieldCount; ++field)
        if (texts[field] && texts[field]->trimmed().isEmpty()) empty.push_back(static_cast<BindableField>(field));
    return empty;
}

QString RecordCellText(const RecordsState& records, int record, int column) {
    if (!records.Sheet || record < 1 || column < 1) return {};
    const qint64 row = Numbers::IntegerValue(records.Data.HeaderRowText) + static_cast<qint64>(record);
    if (row < 1 || row > std::numeric_limits<int>::max()) return {};
    return records.Sheet->Text(static_cast<int>(row), column);
}

QString FieldCaption(BindableField field) {
    switch (field) {
        case SalutationNameField:
            return QStringLiteral("抬头称呼");
        case SignatureField:
            return QStringLiteral("落款署名");
        default:
            return QStringLiteral("主体%1").arg(field - Body1Field + 1);
    }
}
