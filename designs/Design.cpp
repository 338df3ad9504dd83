#include "designs/Design.h"

namespace {
// The model's field a bindable field writes its record's text into.
CertificateModel::Field BoxOf(BindableField field) {
    switch (field) {
        case SalutationNameField: return CertificateModel::SalutationName;
        case SignatureField: return CertificateModel::Signature;
        default: return static_cast<CertificateModel::Field>(CertificateModel::Body1 + (field - Body1Field));
    }
}
}  // namespace

Design DesignOf(const CertificateModel& model, const RecordsState& records) {
    Design design;
    for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
        design.Texts[field] = model.Text(static_cast<CertificateModel::Field>(field));
    design.Seal = model.Document().SealImage;
    design.Background = model.Document().BackgroundImage;
    design.SignatureKept = model.Document().SignatureKept;
    design.RosterPath = records.Data.WorkbookPath;
    if (!design.RosterPath.isEmpty()) design.HeaderRowText = records.Data.HeaderRowText;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const FieldDataSource& source = records.Fields[field];
        if (source.IsBound && source.ColumnNumber > 0)
            design.BoundHeadings[field] = records.Data.ColumnNames.value(source.ColumnNumber - 1);
    }
    return design;
}

CertificateModel::FieldTexts DesignTexts(const Design& design) {
    CertificateModel::FieldTexts texts;
    for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
        texts.emplace_back(static_cast<CertificateModel::Field>(field), design.Texts[field]);
    return texts;
}

bool SameWork(const Design& a, const Design& b) {
    if (!(a.Seal == b.Seal) || !(a.Background == b.Background) || a.SignatureKept != b.SignatureKept ||
        a.RosterPath != b.RosterPath || a.HeaderRowText != b.HeaderRowText || a.BoundHeadings != b.BoundHeadings)
        return false;
    std::array<bool, CertificateModel::TextFieldCount> fromRoster{};
    for (int field = 0; field < BindableFieldCount; ++field)
        if (!a.BoundHeadings[field].isEmpty()) fromRoster[BoxOf(static_cast<BindableField>(field))] = true;
    for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
        if (!fromRoster[field] && a.Texts[field] != b.Texts[field]) return false;
    return true;
}
