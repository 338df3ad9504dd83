// The roster commands of the session: import, data sources, stepping.

#include <QFileInfo>

#include "records/Rebinding.h"
#include "records/RecordDocuments.h"
#include "session/MessageBoxes.h"
#include "session/Session.h"

void Session::ShowRecord(int record) {
    // The same texts a batch run puts into its copies of the document; showing a record is no
    // edit of the user's, so it is written past the undo stack, all fields at once.
    const RecordFieldTexts texts = RecordTexts(records_.state_, record, Document().SignatureKept);
    CertificateModel::FieldTexts writes;
    for (int field = 0; field < BindableFieldCount; ++field)
        if (texts[field]) writes.emplace_back(FieldOfBindable(static_cast<BindableField>(field)), *texts[field]);
    certificate_.Write(writes);
    records_.shown_ = record;
    records_.Notify();
}

void Session::ShowFirstRecord() {
    // The fields still bound after an import start again at its first record, as a first binding
    // does, so that no bound box goes on showing the earlier roster; a kept signature stays as it
    // is, as on every record step.
    RecordsState& records = records_.state_;
    const int count = RecordCount(records.Data);
    bool anyBound = false;
    // A sheet without records has no record 1: the heading stands in the box, as choosing the
    // column shows it.
    CertificateModel::FieldTexts headings;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const FieldDataSource& source = records.Fields[field];
        if (!source.IsBound) continue;
        anyBound = true;
        if (count == 0 && field != SignatureField)
            headings.emplace_back(FieldOfBindable(static_cast<BindableField>(field)),
                                  records.Data.ColumnNames.value(source.ColumnNumber - 1));
    }
    if (!headings.empty()) certificate_.Write(headings);
    records.CurrentRecord = 0;
    records_.stepping_ = anyBound && count > 0;
    ShowRecord(1);
}

void Session::ImportRoster(const QString& workbookPath, const QString& headerRowText) {
    if (workbookPath.isEmpty()) return;
    RecordsState& records = records_.state_;
    DataTable& data = records.Data;
    // A workbook that cannot be read leaves the earlier import whole, its sheet included, so that
    // the bound fields' values, the record count and the workbook's path still belong together.
    const DataTable earlier = data;
    std::shared_ptr<const LoadedSheet> earlierSheet = records.Sheet;
    data.WorkbookPath = workbookPath;
    data.HeaderRowText = headerRowText;
    data.ColumnNames.clear();

    QString reason;
    if (!OpenWorkbook(records, reason)) {
        const QString fileName = QFileInfo(data.WorkbookPath).fileName();
        data = earlier;
        records.Sheet = std::move(earlierSheet);
        Inform(QStringLiteral("无法导入表格文件“%1”：%2").arg(fileName, reason));
        records_.sourcesOffered_ = true;
        records_.Notify();
        return;
    }
    earlierSheet.reset();
    ReadTableShape(records);
    QStringList missing;
    if (designs_.RosterMissing) {
        // The design was opened without its roster: its fields wait, by heading, for this one.
        records.Fields = {};
        missing = BindByHeadings(records.Fields, data.ColumnNames, designs_.Saved.BoundHeadings);
        designs_.RosterMissing = false;
    } else {
        missing = RebindByHeading(records.Fields, earlier.ColumnNames, data.ColumnNames);
    }
    ReadBoundColumns(records);
    ShowFirstRecord();
    Inform(QStringLiteral("EXCEL导入完成"));
    if (!missing.isEmpty())
        Inform(QStringLiteral("新表格中没有以下列，已取消绑定：%1").arg(missing.join(QStringLiteral("、"))));
    records_.sourcesOffered_ = true;
    records_.batchOffered_ = true;
    records_.Notify();
    emit DesignChanged();
}

void Session::ChooseExternalData() {
    records_.externalData_ = true;
    records_.Notify();
}

void Session::ChooseNoDataSource() {
    RecordsState& records = records_.state_;
    for (FieldDataSource& source : records.Fields) source.IsBound = 0;
    ReleaseWorkbook(records);
    records_.externalData_ = false;
    records_.sourcesOffered_ = false;
    records_.stepping_ = false;
    records_.Notify();
    emit DesignChanged();
}

void Session::Bind(BindableField field, int column) {
    RecordsState& records = records_.state_;
    FieldDataSource& source = records.Fields[field];
    const CertificateField box = FieldOfBindable(field);
    source.IsBound = 1;
    if (field != SignatureField) certificate_.Write(box, records.Data.ColumnNames.value(column - 1));
    source.ColumnNumber = column;
    ReadBoundColumns(records);
    if (!source.Values.isEmpty()) {
        records_.stepping_ = true;
        certificate_.Write(box, source.Values.first());
    }
    records_.Notify();
    emit DesignChanged();
}

void Session::NextRecord() {
    RecordsState& records = records_.state_;
    if (records.CurrentRecord + 1 <= records_.Count()) {
        records.CurrentRecord += 1;
        ShowRecord(records.CurrentRecord);
    } else {
        Inform(QStringLiteral("已到最后一条数据！"));
    }
    records_.Notify();
}

void Session::PreviousRecord() {
    RecordsState& records = records_.state_;
    if (records.CurrentRecord - 1 >= 1) {
        records.CurrentRecord -= 1;
        ShowRecord(records.CurrentRecord);
    } else {
        Inform(QStringLiteral("已到第一条数据！"));
    }
    records_.Notify();
}

void Session::GoToRecord(int record) {
    if (record < 1 || record > records_.Count()) return;
    records_.state_.CurrentRecord = record;
    ShowRecord(record);
}

QString Session::HeadingsStillShown() const {
    const RecordsState& records = records_.state_;
    QStringList shown;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const FieldDataSource& source = records.Fields[field];
        if (!source.IsBound || source.ColumnNumber < 1 || source.ColumnNumber > records.Data.ColumnNames.size())
            continue;
        const QString heading = records.Data.ColumnNames[source.ColumnNumber - 1];
        if (heading.isEmpty()) continue;
        // A body piece may carry the space that evens its length.
        const QString text = certificate_.Text(FieldOfBindable(static_cast<BindableField>(field)));
        if (text == heading || text == heading + QLatin1Char(' '))
            shown << QStringLiteral("%1（“%2”）").arg(FieldCaption(static_cast<BindableField>(field)), heading);
    }
    return shown.join(QStringLiteral("、"));
}
