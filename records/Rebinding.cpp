/*
 * Binds fields to table columns by heading text and moves them when the column names change.
 * ColumnOfHeading gives a 1-based column, 0 for none; BindByHeadings binds fields from wanted
 * headings, and RebindByHeading carries bound fields from the previous names to the current ones,
 * unbinding those whose heading is gone.
 */
#include "records/Rebinding.h"

// Matches after trimming both sides, and the first equal name wins: names {" A", "B"} and heading
// "B " give 2.
int ColumnOfHeading(const QStringList& names, const QString& heading) {
    const QString wanted = heading.trimmed();
    if (wanted.isEmpty()) return 0;
    for (qsizetype k = 0; k < names.size(); ++k)
        if (names[k].trimmed() == wanted) return static_cast<int>(k) + 1;
    return 0;
}

QStringList BindByHeadings(std::array<FieldDataSource, BindableFieldCount>& fields, const QStringList& names,
                           const std::array<QString, BindableFieldCount>& headings) {
    QStringList notFound;
    for (int field = 0; field < BindableFieldCount; ++field) {
        const QString& heading = headings[field];
        if (heading.isEmpty()) continue;
        const int column = ColumnOfHeading(names, heading);
        // An unmatched heading leaves the field's earlier binding untouched, and is reported only
        // once.
        if (column == 0) {
            if (!notFound.contains(heading)) notFound << heading;
            continue;
        }
        fields[field].IsBound = 1;
        fields[field].ColumnNumber = column;
    }
    return notFound;
}

QStringList RebindByHeading(std::array<FieldDataSource, BindableFieldCount>& fields, const QStringList& previous,
                            const QStringList& current) {
    QStringList missing;
    for (FieldDataSource& field : fields) {
        if (!field.IsBound) continue;
        // A column past the earlier names (none can be chosen there) has no heading either.
        const QString heading = previous.value(field.ColumnNumber - 1).trimmed();
        const int column = ColumnOfHeading(current, heading);
        if (column > 0) {
            field.ColumnNumber = column;
            continue;
        }
        // A heading-less column is named by its old number, so two such fields stay distinct in
        // the report.
        const QString named =
            heading.isEmpty() ? QStringLiteral("（原第 %1 列，无列名）").arg(field.ColumnNumber) : heading;
        if (!missing.contains(named)) missing << named;
        field.IsBound = 0;
        field.ColumnNumber = 0;
    }
    return missing;
}
