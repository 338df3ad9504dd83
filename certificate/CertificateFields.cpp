/*
 * Describes each certificate field in one table row: its kind, a group and key string, a body
 * index, a bindable field, a template column, two Chinese names and an accessor. The accessor
 * returns a pointer to the field's member of a document, and a row has one for text, number or
 * flag. FieldText and StoreFieldText convert between that member and a string according to the
 * row's kind. The other lookups either search the table or index it directly by field value, so
 * the rows must stay in CertificateField order.
 */
#include "certificate/CertificateFields.h"

#include "certificate/CertificateDocument.h"
#include "certificate/Numbers.h"

namespace {
using F = CertificateFieldNames;
using D = CertificateDocument;

// Null accessors fill the two unused slots of each row; the functions here only call the slot that
// matches the row's kind.
constexpr QString* (*NoText)(D&) = nullptr;
constexpr int* (*NoNumber)(D&) = nullptr;
constexpr bool* (*NoFlag)(D&) = nullptr;

// Each macro fills all three accessor slots of a row: a lambda returning the member's address in
// the given document, and nulls in the other two slots.
#define TEXT(member) [](D& d) -> QString* { return &d.member; }, NoNumber, NoFlag
#define NUMBER(member) NoText, [](D& d) -> int* { return &d.member; }, NoFlag
#define FLAG(member) NoText, NoNumber, [](D& d) -> bool* { return &d.member; }

// A -1 means no body index, bindable field or template column. Body1 to Body5 share the key body
// and are told apart by indices 0 to 4.
const std::array<FieldRow, F::TextFieldCount> Rows{{
    {F::Typeface, FieldKind::Text, "settings", "typeface", -1, -1, -1, u"组合框_字体", u"字体",
     TEXT(Settings.Typeface)},
    {F::ContentWidth, FieldKind::Number, "settings", "contentWidth", -1, -1, -1, u"编辑框_内容宽度", u"内容宽度",
     NUMBER(Settings.ContentWidth)},
    {F::TypeSize, FieldKind::Number, "settings", "typeSize", -1, -1, -1, u"编辑框_字号", u"字号",
     NUMBER(Settings.TypeSize)},
    {F::TopOffset, FieldKind::Number, "settings", "topOffset", -1, -1, -1, u"编辑框_上边距", u"上边距",
     NUMBER(Settings.TopOffset)},
    {F::LeftOffset, FieldKind::Number, "settings", "leftOffset", -1, -1, -1, u"编辑框_左边距", u"左边距",
     NUMBER(Settings.LeftOffset)},
    {F::SignatureDown, FieldKind::Number, "settings", "signatureDown", -1, -1, -1, u"编辑框_落款竖位", u"落款竖位",
     NUMBER(Settings.SignatureDown)},
    {F::SignatureAcross, FieldKind::Number, "settings", "signatureAcross", -1, -1, -1, u"编辑框_落款横位", u"落款横位",
     NUMBER(Settings.SignatureAcross)},
    {F::SealDown, FieldKind::Number, "settings", "sealDown", -1, -1, -1, u"编辑框_印章竖位", u"印章竖位",
     NUMBER(Settings.SealDown)},
    {F::SealAcross, FieldKind::Number, "settings", "sealAcross", -1, -1, -1, u"编辑框_印章横位", u"印章横位",
     NUMBER(Settings.SealAcross)},
    {F::SealDiameter, FieldKind::Number, "settings", "sealDiameter", -1, -1, -1, u"编辑框_印章直径", u"印章直径",
     NUMBER(SealDiameter)},
    {F::SalutationName, FieldKind::Text, "texts", "salutationName", -1, SalutationNameField, -1, u"编辑框_抬头1",
     u"抬头", TEXT(Settings.SalutationName)},
    {F::SalutationSuffix, FieldKind::Text, "texts", "salutationSuffix", -1, -1, 0, u"编辑框_抬头2", u"抬头称谓",
     TEXT(Settings.SalutationSuffix)},
    {F::Signature, FieldKind::Text, "texts", "signature", -1, SignatureField, 1, u"编辑框_署名", u"落款署名",
     TEXT(Settings.SignatureText)},
    {F::Date, FieldKind::Text, "texts", "date", -1, -1, -1, u"编辑框_日期", u"落款日期", TEXT(Settings.DateText)},
    {F::Body1, FieldKind::Text, "texts", "body", 0, Body1Field, 2, u"编辑框_主体1", u"主体1",
     TEXT(Settings.BodyPieces[0])},
    {F::Body2, FieldKind::Text, "texts", "body", 1, Body2Field, 3, u"编辑框_主体2", u"主体2",
     TEXT(Settings.BodyPieces[1])},
    {F::Body3, FieldKind::Text, "texts", "body", 2, Body3Field, 4, u"编辑框_主体3", u"主体3",
     TEXT(Settings.BodyPieces[2])},
    {F::Body4, FieldKind::Text, "texts", "body", 3, Body4Field, 5, u"编辑框_主体4", u"主体4",
     TEXT(Settings.BodyPieces[3])},
    {F::Body5, FieldKind::Text, "texts", "body", 4, Body5Field, 6, u"编辑框_主体5", u"主体5",
     TEXT(Settings.BodyPieces[4])},
    {F::PaperWidth, FieldKind::Number, "paper", "widthMm", -1, -1, -1, u"编辑框_证书宽", u"证书宽",
     NUMBER(PaperWidthMm)},
    {F::PaperHeight, FieldKind::Number, "paper", "heightMm", -1, -1, -1, u"编辑框_证书高", u"证书高",
     NUMBER(PaperHeightMm)},
    {F::LineBreakRules, FieldKind::Flag, "settings", "lineBreakRules", -1, -1, -1, u"选择框_标点避头尾", u"标点避头尾",
     FLAG(Settings.LineBreakRules)},
    {F::PaperKind, FieldKind::Text, "paper", "kind", -1, -1, -1, u"组合框_证书纸型", u"证书纸型", TEXT(PaperKind)},
}};

#undef TEXT
#undef NUMBER
#undef FLAG

// This is true when row i describes field i, which FieldRowOf, BindableOf and FieldText rely on
// when they index Rows by a field's value.
constexpr bool RowsInFieldOrder() {
    for (int i = 0; i < F::TextFieldCount; ++i)
        if (Rows[i].Field != i) return false;
    return true;
}
}  // namespace

const std::array<FieldRow, CertificateFieldNames::TextFieldCount>& CertificateFields() {
    // The count is pinned at 23, the number of rows listed, so any change to the field count stops
    // the build until the table is brought into line.
    static_assert(F::TextFieldCount == 23);
    Q_ASSERT(RowsInFieldOrder());
    return Rows;
}

const FieldRow& FieldRowOf(CertificateField field) {
    // There is no range check here: field must lie between 0 and 22.
    return Rows[static_cast<std::size_t>(field)];
}

CertificateField FieldOfBindable(BindableField field) {
    // Returns the first row whose bindable field matches; a value found in no row falls back to
    // SalutationName.
    for (const FieldRow& row : Rows)
        if (row.Bindable == field) return row.Field;
    return F::SalutationName;
}

CertificateField FieldOfTemplateColumn(int column) {
    // Column 0 is SalutationSuffix, column 1 is Signature, and columns 2 to 6 are Body1 to Body5.
    // An unmatched column returns SalutationSuffix, the same result as column 0.
    for (const FieldRow& row : Rows)
        if (row.TemplateColumn == column) return row.Field;
    return F::SalutationSuffix;
}

std::optional<BindableField> BindableOf(CertificateField field) {
    // Unlike FieldRowOf, this checks the range. An out-of-range field gives nullopt, as does a
    // field whose row holds -1.
    if (field < 0 || field >= F::TextFieldCount || Rows[field].Bindable < 0) return std::nullopt;
    return static_cast<BindableField>(Rows[field].Bindable);
}

QString FieldText(const CertificateDocument& document, CertificateField field) {
    const FieldRow& row = FieldRowOf(field);
    // Every branch only reads through the returned pointer; the cast exists only because the
    // accessors take a non-const document.
    auto& writable = const_cast<CertificateDocument&>(document);
    switch (row.Kind) {
        case FieldKind::Text:
            return *row.Text(writable);
        case FieldKind::Number:
            return QString::number(*row.Number(writable));
        case FieldKind::Flag:
            // Flags are written as 1 or 0, which StoreFieldText reads back to the same value.
            return *row.Flag(writable) ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

void StoreFieldText(CertificateDocument& document, CertificateField field, const QString& text) {
    const FieldRow& row = FieldRowOf(field);
    switch (row.Kind) {
        case FieldKind::Text:
            *row.Text(document) = text;
            break;
        case FieldKind::Number:
            *row.Number(document) = Numbers::IntegerValue(text);
            break;
        case FieldKind::Flag:
            *row.Flag(document) = text != QLatin1String("0");
            break;
    }
}

QString FieldCaption(BindableField field) {
    switch (field) {
        case SalutationNameField:
            return QStringLiteral("抬头称呼");
        case SignatureField:
            return QStringLiteral("落款署名");
        default:
            // Every other value is taken to be a body field and numbered from Body1Field, so
            // Body1Field gives 主体1.
            return QStringLiteral("主体%1").arg(field - Body1Field + 1);
    }
}
