/*
 * Turns a design into a certificate document by writing its texts, pictures and SignatureKept into
 * a CertificateModel, and loads the design's roster into fresh records. OpenRoster throws away the
 * previous workbook and records first, so whatever it returns, nothing of an earlier roster is
 * left behind.
 */
#include "designs/DesignRoster.h"

#include <QFileInfo>

#include "records/Rebinding.h"

void WriteDesignInto(CertificateModel& model, const Design& design) {
    model.Write(DesignTexts(design));
    model.WritePicture(CertificateModel::SealPicture, design.Seal);
    model.WritePicture(CertificateModel::BackgroundPicture, design.Background);
    model.WriteSignatureKept(design.SignatureKept);
}

CertificateDocument DocumentOfDesign(const Design& design) {
    CertificateModel model;
    WriteDesignInto(model, design);
    return model.Document();
}

RosterOpening OpenRoster(const QString& rosterPath, const QString& headerRowText,
                         const std::array<QString, BindableFieldCount>& headings, RecordsState& records,
                         QStringList& notFound, QString& reason) {
    // The old workbook is released before the records are reset, since the reset would drop what
    // ReleaseWorkbook needs.
    ReleaseWorkbook(records);
    records = RecordsState{};
    notFound.clear();
    if (rosterPath.isEmpty()) return RosterOpening::NoRoster;
    // Set before the existence check so that a Missing roster still keeps its path and header row.
    records.Data.WorkbookPath = rosterPath;
    records.Data.HeaderRowText = headerRowText;
    if (!QFileInfo(rosterPath).isFile()) return RosterOpening::Missing;
    if (!OpenWorkbook(records, reason)) return RosterOpening::Unreadable;
    ReadTableShape(records);
    // Binding comes before ReadBoundColumns, which reads the columns the fields are bound to.
    notFound = BindByHeadings(records.Fields, records.Data.ColumnNames, headings);
    ReadBoundColumns(records);
    return RosterOpening::Opened;
}
