/*
 * Builds a Design from the certificate model and roster records, and gives back the field texts a
 * design file holds. It moves a saved date to the day the design is opened, and compares two
 * designs while ignoring texts that come from roster bindings. The field table decides which
 * fields belong to a design, through each row's DesignSection.
 */
#include "designs/Design.h"

#include "certificate/DateTexts.h"

Design DesignOf(const CertificateModel& model, const RecordsState& records) {
    Design design;
    for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
        design.Texts[field] = model.Text(static_cast<CertificateModel::Field>(field));
    design.Seal = model.Document().SealImage;
    design.Background = model.Document().BackgroundImage;
    design.SignatureKept = model.Document().SignatureKept;
    design.RosterPath = records.Data.WorkbookPath;
    // The header row text is kept only with a roster, so a design without one compares equal
    // whatever the box held.
    if (!design.RosterPath.isEmpty()) design.HeaderRowText = records.Data.HeaderRowText;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const FieldDataSource& source = records.Fields[field];
        // ColumnNumber counts from 1. A column outside the current names gives an empty heading,
        // which then counts as not bound.
        if (source.IsBound && source.ColumnNumber > 0)
            design.BoundHeadings[field] = records.Data.ColumnNames.value(source.ColumnNumber - 1);
    }
    return design;
}

CertificateModel::FieldTexts DesignTexts(const Design& design) {
    CertificateModel::FieldTexts texts;
    for (const FieldRow& row : CertificateFields())
        if (row.DesignSection) texts.emplace_back(row.Field, design.Texts[row.Field]);
    return texts;
}

QString DateWhenOpened(const Design& design, QDate today) {
    const QString& date = design.Texts[CertificateModel::Date];
    if (!design.SavedOn.isValid() || !today.isValid()) return date;
    // If the saved date appears as, say, the third form that day's list offers, the result is
    // today's third form. A text in none of the forms is kept as it is, and so is one whose form
    // today's list lacks.
    const QStringList then = DateTexts::All(design.SavedOn);
    const qsizetype form = then.indexOf(date);
    return form < 0 ? date : DateTexts::All(today).value(form, date);
}

bool SameWork(const Design& a, const Design& b) {
    // Only the headings are compared; bindings are keyed by heading, not by column number.
    if (!(a.Seal == b.Seal) || !(a.Background == b.Background) || a.SignatureKept != b.SignatureKept ||
        a.RosterPath != b.RosterPath || a.HeaderRowText != b.HeaderRowText || a.BoundHeadings != b.BoundHeadings)
        return false;
    // Because the headings are equal at this point, a's headings mark the fields bound in both
    // designs.
    std::array<bool, CertificateModel::TextFieldCount> fromRoster{};
    for (int field = 0; field < BindableFieldCount; ++field)
        if (!a.BoundHeadings[field].isEmpty()) fromRoster[FieldOfBindable(static_cast<BindableField>(field))] = true;
    // Only what a design file keeps counts: the paper's customary name is not kept.
    for (const FieldRow& row : CertificateFields())
        if (row.DesignSection && !fromRoster[row.Field] && a.Texts[row.Field] != b.Texts[row.Field]) return false;
    return true;
}
