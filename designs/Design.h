#pragma once
// A certificate design: everything the clerk set up, as it is kept between sessions - the text of
// every box of the certificate (the typeface by family name), the paper, 落款保持不变, the seal and
// certificate pictures as the user's files, and the roster with its header row and each field's
// binding by column heading. What a record shows is not part of it: a bound field takes its text
// from the roster again when the design is opened.

#include <QDate>
#include <QString>
#include <array>

#include "certificate/CertificateModel.h"
#include "records/Records.h"

struct Design {
    std::array<QString, CertificateModel::TextFieldCount> Texts;  // as the boxes show them
    CertificatePicture Seal;
    CertificatePicture Background;
    bool SignatureKept = true;
    QString RosterPath;     // absolute; empty when the design has no roster
    QString HeaderRowText;  // the header row box's text of the roster's import
    // The heading of the column each field is bound to; empty for a field that is not bound.
    std::array<QString, BindableFieldCount> BoundHeadings;
    // The day it was saved: a date box that held that day's date then holds today's when the
    // design is opened again. Invalid for a design saved before this was kept.
    QDate SavedOn;
};

// The design the model and records make up now.
Design DesignOf(const CertificateModel& model, const RecordsState& records);

// The model's texts and pictures of the design, for CertificateModel::Write.
CertificateModel::FieldTexts DesignTexts(const Design& design);

// A design's date box as it opens on `today`: the date of the day it was saved, in any of the
// forms the date box offers, becomes today's in the same form; a date typed by hand stays.
QString DateWhenOpened(const Design& design, QDate today);

// Whether two designs keep the same work: every setting, text and picture, the roster and the
// bindings. The texts of fields bound in both are left out: stepping records changes no design.
bool SameWork(const Design& a, const Design& b);
