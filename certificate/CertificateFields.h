#pragma once
// The certificate's fields, listed once. Every place that goes through the fields - the model's
// storage, a record filling a certificate, designs read and written, templates, the bindings, the
// main window's boxes - reads this table instead of naming the fields again, so a field added here
// is stored, saved, bound, templated and shown everywhere alike.

#include <QString>
#include <array>
#include <optional>

struct CertificateDocument;

// What a field holds. A text is the box's text; a number is an integer of the document whose box
// may show any text (the box's text is kept beside the value, so it comes back exactly); a flag
// is a check box's state.
enum class FieldKind { Text, Number, Flag };

// The fields by name. CertificateModel takes them over, so they read CertificateModel::TypeSize.
struct CertificateFieldNames {
    enum Field {
        Typeface,
        ContentWidth,
        TypeSize,
        TopOffset,
        LeftOffset,
        SignatureDown,
        SignatureAcross,
        SealDown,
        SealAcross,
        SealDiameter,
        SalutationName,
        SalutationSuffix,
        Signature,
        Date,
        Body1,
        Body2,
        Body3,
        Body4,
        Body5,
        PaperWidth,
        PaperHeight,
        LineBreakRules,  // 标点避头尾
        PaperKind,       // the customary paper named in 证书纸型; not printed
        TextFieldCount,
        // Not in the table: the pictures and 落款保持不变, which are no box's text.
        SealPicture = TextFieldCount,
        BackgroundPicture,
        KeepSignature,
    };
};
using CertificateField = CertificateFieldNames::Field;

// The seven fields a roster column can fill, in the order every data routine visits them.
enum BindableField { SalutationNameField, SignatureField, Body1Field, Body2Field, Body3Field, Body4Field, Body5Field };
constexpr int BindableFieldCount = 7;

struct FieldRow {
    CertificateField Field;
    FieldKind Kind;
    // Where the design file keeps it: an object of design.json ("settings", "texts", "paper") and
    // the key in it; a body piece is entry BodyIndex of texts.body. No section: not kept.
    const char* DesignSection;
    const char* DesignKey;
    int BodyIndex;
    int Bindable;                // the BindableField that writes it, or -1
    int TemplateColumn;          // its column among a template's seven texts, or -1
    const char16_t* ObjectName;  // the control that shows it
    const char16_t* Caption;     // as the undo menu names it: 撤销输入抬头
    // The document's value: the one of these that Kind says.
    QString* (*Text)(CertificateDocument&);
    int* (*Number)(CertificateDocument&);
    bool* (*Flag)(CertificateDocument&);
};

const std::array<FieldRow, CertificateFieldNames::TextFieldCount>& CertificateFields();
const FieldRow& FieldRowOf(CertificateField field);
inline QString FieldObjectName(CertificateField field) {
    return QString::fromUtf16(FieldRowOf(field).ObjectName);
}
inline QString FieldCaptionText(CertificateField field) {
    return QString::fromUtf16(FieldRowOf(field).Caption);
}

// The field a bindable field writes, and the field a template column writes.
CertificateField FieldOfBindable(BindableField field);
CertificateField FieldOfTemplateColumn(int column);
std::optional<BindableField> BindableOf(CertificateField field);

// The document's value of a field as a box shows it when nothing else is known (numbers in their
// plain form, flags as "1"/"0").
QString FieldText(const CertificateDocument& document, CertificateField field);
// Stores a box's text into the document: a number as the box's integer value, a flag as on
// unless "0".
void StoreFieldText(CertificateDocument& document, CertificateField field, const QString& text);

// The field's name as the text panel labels it: "抬头称呼", "落款署名", "主体1" …
QString FieldCaption(BindableField field);
