#include "designs/DesignRoster.h"

#include <QFileInfo>

#include "records/Rebinding.h"

CertificateDocument DocumentOfDesign(const Design& design) {
    CertificateModel model;
    model.Write(DesignTexts(design));
    model.WritePicture(CertificateModel::SealPicture, design.Seal);
    model.WritePicture(CertificateModel::BackgroundPicture, design.Background);
    model.WriteSignatureKept(design.SignatureKept);
    return model.Document();
}

RosterOpening OpenRoster(const QString& rosterPath, const QString& headerRowText,
                         const std::array<QString, BindableFieldCount>& headings, RecordsState& records,
                         QStringList& notFound, QString& reason) {
    ReleaseWorkbook(records);
    records = RecordsState{};
    notFound.clear();
    if (rosterPath.isEmpty()) return RosterOpening::NoRoster;
    records.Data.WorkbookPath = rosterPath;
    records.Data.HeaderRowText = headerRowText;
    if (!QFileInfo(rosterPath).isFile()) return RosterOpening::Missing;
    if (!OpenWorkbook(records, reason)) return RosterOpening::Unreadable;
    ReadTableShape(records);
    for (int field = 0; field < BindableFieldCount; ++field) {
        const QString& heading = headings[field];
        if (heading.isEmpty()) continue;
        const int column = ColumnOfHeading(records.Data.ColumnNames, heading);
        if (column == 0) {
            if (!notFound.contains(heading)) notFound << heading;
            continue;
        }
        records.Fields[field].IsBound = 1;
        records.Fields[field].ColumnNumber = column;
    }
    ReadBoundColumns(records);
    return RosterOpening::Opened;
}
