#pragma once
// A new import keeps each field on the column of the same heading, not the same position: a
// roster of the same kind with its columns in another order still fills the same fields, and a
// field whose heading the new sheet lacks is unbound instead of reading whatever column now
// stands where its own stood.

#include <QString>
#include <QStringList>
#include <array>

#include "records/Records.h"

// The first column (1-based) of `names` whose text is `heading`, blanks at both ends of either
// left out; 0 when there is none. A blank heading names no column: blank header cells say
// nothing about what their columns hold.
int ColumnOfHeading(const QStringList& names, const QString& heading);

// Binds each field whose heading is given to the first column of `names` with that heading.
// Fields whose heading is empty are left as they are; the headings not found are returned, each
// once, in field order, and their fields left as they are.
QStringList BindByHeadings(std::array<FieldDataSource, BindableFieldCount>& fields, const QStringList& names,
                           const std::array<QString, BindableFieldCount>& headings);

// Moves every bound field to the column of `current` that has the heading its column had in
// `previous` (the header names of the import it was bound in). A field whose heading is not found
// is unbound with ColumnNumber 0, so that no later read fills it again. Returns the headings not
// found, in field order, each once, as the user is told of them; a blank heading as
// "（原第 k 列，无列名）". Fields that are not bound are left as they are.
QStringList RebindByHeading(std::array<FieldDataSource, BindableFieldCount>& fields, const QStringList& previous,
                            const QStringList& current);
