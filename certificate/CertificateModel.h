#pragma once
// The certificate the main window shows, as the one source of truth: the document and the text
// each of its boxes shows. The window's boxes are views of it. A write by the program (start-up,
// a record shown, a column bound) goes here and the model tells the views; an edit by the user
// (typing, a number stepped, a template applied, a picture imported) goes here too, as a step of
// the undo stack. Printing and every other output take a copy of Document().

#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <array>
#include <utility>
#include <vector>

#include "certificate/CertificateDocument.h"

class CertificateModel : public QObject {
    Q_OBJECT
public:
    // Everything of the document that a control shows. The text fields hold exactly what their
    // box shows; the document takes numbers from them as the boxes' integer values.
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
        LineBreakRules,  // 标点避头尾: "1" on, "0" off
        TextFieldCount,
        // Not texts:
        SealPicture = TextFieldCount,
        BackgroundPicture,
        KeepSignature,
    };
    Q_ENUM(Field)
    using FieldTexts = std::vector<std::pair<Field, QString>>;

    // Every field at its default (DefaultCertificateDocument).
    explicit CertificateModel(QObject* parent = nullptr);

    const CertificateDocument& Document() const { return document_; }
    const QString& Text(Field field) const { return texts_[field]; }

    // The program's own writes: no step of the undo stack (stepping records is no edit).
    void Write(Field field, const QString& text);
    void Write(const FieldTexts& texts);
    void WritePicture(Field which, const CertificatePicture& picture);  // SealPicture or BackgroundPicture
    void WriteSignatureKept(bool kept);

    // The user's edits, each one step of the undo stack. Typing: the steps of one run of typing
    // in one box are one step, until something else is done.
    void Type(Field field, const QString& text);
    // A change of one or more fields as one step (a number stepped, a paper picked, a template).
    void Edit(const FieldTexts& texts, const QString& description);
    void SetSealImage(const CertificatePicture& picture);
    void SetBackgroundImage(const CertificatePicture& picture);

    QUndoStack& UndoStack() { return undo_; }

signals:
    // A field's value changed: the view showing it brings itself up to date.
    void FieldChanged(CertificateModel::Field field);
    // After every write, edit, undo or redo that changed something, once, with what changed.
    void Changed(const QList<CertificateModel::Field>& fields);

private:
    friend class CertificateEditCommand;
    friend class PictureEditCommand;

    // Sets the fields without any undo step; tells the views and then Changed.
    void Apply(const FieldTexts& texts);
    void ApplyPicture(Field which, const CertificatePicture& picture);
    void Store(Field field, const QString& text);

    CertificateDocument document_;
    std::array<QString, TextFieldCount> texts_;
    QUndoStack undo_;
    // Grows with every write of the program: typing after one starts a step of its own.
    int typingRun_ = 0;
};

// The integer a box's text stands for in the document, for the fields that hold numbers.
bool IsNumberField(CertificateModel::Field field);
