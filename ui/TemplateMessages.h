#pragma once
// What the template windows tell the user when the template database fails them.

#include <QString>

#include "templates/Database.h"

// Why the last step on `records` failed, the connection's own failure first when it is not open.
DatabaseFailure FailureOf(const DatabaseConnection& connection, const RecordSet& records);

// `message`, and on a second line why, where that is known.
QString WithReason(const QString& message, DatabaseFailure failure, const QString& databasePath);
// "模板保存失败！" with its reason.
QString SaveFailedMessage(DatabaseFailure failure, const QString& databasePath);

// Why a template cannot be saved under `name` (already the saved form of the typed name): it is
// empty, or another template has it; empty when it can. A file that cannot be read is no
// refusal here: the save that follows fails and says why.
QString RefusedTemplateName(RecordSet& records, const QString& name);

// The list of templates cannot be read because the file is damaged; nothing was changed in it.
QString DamagedTemplateFileMessage(const QString& databasePath);
