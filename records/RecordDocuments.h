#pragma once
// A record's certificate as a document: what each bound field takes from a record, the texts a
// batch run prints without going through the main window's boxes, and the cell texts a run
// names its files after.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "certificate/CertificateDocument.h"
#include "records/Records.h"

// What record i writes into each field, exactly as the data controls show it: every bound field
// that has an entry for the record, the signature only while it is not kept. A field without a
// value here keeps its text.
using RecordFieldTexts = std::array<std::optional<QString>, BindableFieldCount>;
RecordFieldTexts RecordTexts(const RecordsState& records, int record, bool signatureKept);

// The document with record i's texts put in, as the boxes hold them after showing it.
CertificateDocument DocumentForRecord(const CertificateDocument& document, const RecordsState& records, int record,
                                      bool signatureKept);

// The bound fields whose text for record i would be empty (blanks only counts as empty).
std::vector<BindableField> EmptyBoundFields(const RecordsState& records, int record, bool signatureKept);

// Whether every bound cell of record i is empty (blanks only count as empty): a blank line or a
// class list's trailing rows, which would print a certificate of the fixed wording alone. False
// when no field is bound.
bool BoundCellsAllEmpty(const RecordsState& records, int record);

// The text a cell of record i shows in the given column (1-based); empty when the workbook is no
// longer held or the cell lies outside the sheet.
QString RecordCellText(const RecordsState& records, int record, int column);
