#pragma once
// The certificate the main window shows, as the one source of truth: the document and the text
// each of its boxes shows. The window's boxes are views of it. A write by the program (start-up,
// a record shown, a column bound) goes here and the model tells the views; an edit by the user
// (typing, a number stepped, a template applied, a picture imported) goes here too, as a step of
// the undo stack. Printing and every other output take a copy of Document().
//
// A write of the program's is final for the fields it writes: no undo or redo afterwards puts an
// older text into them, so the window never shows a certificate that belongs to no record (a
// pupil's results under another pupil's name). Steps that are left with nothing to change are
// passed over by Undo and Redo.

#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <array>
#include <utility>
#include <vector>

#include "certificate/CertificateDocument.h"
#include "certificate/CertificateFields.h"

class CertificateModel : public QObject, public CertificateFieldNames {
    Q_OBJECT
public:
    using Field = CertificateField;
    using FieldTexts = std::vector<std::pair<Field, QString>>;

    // Every field at its default (DefaultCertificateDocument).
    explicit CertificateModel(QObject* parent = nullptr);

    const CertificateDocument& Document() const { return document_; }
    // What the field's box shows.
    QString Text(Field field) const;

    // The program's own writes: no step of the undo stack (stepping records is no edit), and no
    // step already on it changes these fields any more.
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

    // 撤销 and 重做: the nearest step that still changes something. The texts name that step
    // ("输入抬头", "更换印章"); empty when there is none.
    void Undo();
    void Redo();
    bool CanUndo() const { return NextStep(-1) >= 0; }
    bool CanRedo() const { return NextStep(1) >= 0; }
    QString UndoText() const;
    QString RedoText() const;
    // Forgets every step (a design opened starts a new history).
    void ClearHistory();

    QUndoStack& UndoStack() { return undo_; }

signals:
    // A field's value changed: the view showing it brings itself up to date.
    void FieldChanged(CertificateModel::Field field);
    // After every write, edit, undo or redo that changed something, once, with what changed.
    void Changed(const QList<CertificateModel::Field>& fields);
    // What 撤销 and 重做 would do changed.
    void HistoryChanged();

private:
    friend class CertificateEditCommand;
    friend class PictureEditCommand;

    // Sets the fields without any undo step; tells the views and then Changed.
    void Apply(const FieldTexts& texts);
    void ApplyPicture(Field which, const CertificatePicture& picture);
    void Store(Field field, const QString& text);
    // No step of the stack changes these fields any more.
    void Forget(const QList<Field>& fields);
    // The stack position of the nearest step below (-1) or above (1) the current one that still
    // changes something; -1 when there is none.
    int NextStep(int direction) const;

    CertificateDocument document_;
    std::array<QString, TextFieldCount> numberTexts_;  // what a number's box shows
    QUndoStack undo_;
    // Grows with every write of the program: typing after one starts a step of its own.
    int typingRun_ = 0;
};

// Whether the field holds a number (its box's integer value).
bool IsNumberField(CertificateModel::Field field);
