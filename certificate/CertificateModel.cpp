/*
 * Keeps the certificate's document, the text of each number box and an undo stack, and routes
 * every change through them. Program writes (Write, WritePicture) bump typingRun_, strip the
 * written fields out of every step already on the stack, then apply directly. User edits push a
 * CertificateEditCommand or PictureEditCommand, whose redo (run by QUndoStack::push) applies the
 * change. Undo and Redo jump to the nearest step that still changes something, so steps emptied by
 * program writes are passed over.
 */
#include "certificate/CertificateModel.h"

#include <QUndoCommand>
#include <algorithm>

// The range check comes first: the pictures and KeepSignature lie past the table FieldRowOf reads.
bool IsNumberField(CertificateModel::Field field) {
    return field >= 0 && field < CertificateModel::TextFieldCount && FieldRowOf(field).Kind == FieldKind::Number;
}

// A step of the certificate's history. A write of the program's takes fields out of every step
// (Forget); a step left with nothing to change is passed over.
class CertificateStep : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;
    virtual bool ChangesSomething() const = 0;
    virtual void Forget(const QList<CertificateModel::Field>& fields) = 0;
};

// One edit of texts: the values before and after for each field it changed. A run of typing in
// one box merges into one step.
class CertificateEditCommand final : public CertificateStep {
public:
    CertificateEditCommand(CertificateModel& model, CertificateModel::FieldTexts before,
                           CertificateModel::FieldTexts after, const QString& description, int typingRun)
        : CertificateStep(description),
          model_(model),
          before_(std::move(before)),
          after_(std::move(after)),
          typingRun_(typingRun) {}

    void undo() override { model_.Apply(before_); }
    void redo() override { model_.Apply(after_); }
    // Typing merges with typing in the same box, within one run (no program write between).
    int id() const override { return typingRun_ < 0 ? -1 : 1; }
    // QUndoStack offers a merge only between steps of equal id, and only typing steps have id 1.
    // The merged step keeps its own before_ and takes the newer after_: typing "a" then "ab" into
    // an empty 抬头 gives one step from "" to "ab".
    bool mergeWith(const QUndoCommand* other) override {
        const auto* typed = static_cast<const CertificateEditCommand*>(other);
        if (typed->typingRun_ != typingRun_ || typed->after_.size() != 1 || after_.size() != 1 ||
            typed->after_.front().first != after_.front().first)
            return false;
        after_ = typed->after_;
        // Typed back to where the run started: the step did nothing at all.
        if (after_ == before_) setObsolete(true);
        return true;
    }
    bool ChangesSomething() const override { return !after_.empty(); }
    // A step stripped of every field has an empty after_, so ChangesSomething is false and
    // NextStep skips it; later typing cannot merge into it either, because mergeWith needs exactly
    // one field.
    void Forget(const QList<CertificateModel::Field>& fields) override {
        auto written = [&fields](const auto& entry) { return fields.contains(entry.first); };
        before_.erase(std::remove_if(before_.begin(), before_.end(), written), before_.end());
        after_.erase(std::remove_if(after_.begin(), after_.end(), written), after_.end());
    }

private:
    CertificateModel& model_;
    CertificateModel::FieldTexts before_;
    CertificateModel::FieldTexts after_;
    int typingRun_;  // -1: no typing
};

class PictureEditCommand final : public CertificateStep {
public:
    PictureEditCommand(CertificateModel& model, CertificateModel::Field which, CertificatePicture before,
                       CertificatePicture after, const QString& description)
        : CertificateStep(description),
          model_(model),
          which_(which),
          before_(std::move(before)),
          after_(std::move(after)) {}
    // The step holds a single field, so once that field is forgotten both directions do nothing.
    void undo() override {
        if (!forgotten_) model_.ApplyPicture(which_, before_);
    }
    void redo() override {
        if (!forgotten_) model_.ApplyPicture(which_, after_);
    }
    bool ChangesSomething() const override { return !forgotten_; }
    void Forget(const QList<CertificateModel::Field>& fields) override { forgotten_ |= fields.contains(which_); }

private:
    CertificateModel& model_;
    CertificateModel::Field which_;
    CertificatePicture before_;
    CertificatePicture after_;
    bool forgotten_ = false;
};

// Each number field's box text starts as the plain form of its default, so Text has something to
// return before any write.
CertificateModel::CertificateModel(QObject* parent) : QObject(parent), document_(DefaultCertificateDocument()) {
    for (const FieldRow& row : CertificateFields())
        if (row.Kind == FieldKind::Number) numberTexts_[row.Field] = FieldText(document_, row.Field);
    connect(&undo_, &QUndoStack::indexChanged, this, &CertificateModel::HistoryChanged);
}

QString CertificateModel::Text(Field field) const {
    if (field < 0 || field >= TextFieldCount) return {};
    // A number returns the box's own text, not its integer, so text the integer cannot reproduce
    // comes back unchanged.
    if (FieldRowOf(field).Kind == FieldKind::Number) return numberTexts_[field];
    return FieldText(document_, field);
}

void CertificateModel::Store(Field field, const QString& text) {
    // The box text is kept before StoreFieldText turns it into the integer.
    if (FieldRowOf(field).Kind == FieldKind::Number) numberTexts_[field] = text;
    StoreFieldText(document_, field, text);
}

// Fields out of range or already showing the text are skipped. The views get one FieldChanged per
// changed field, then a single Changed, and only if something changed.
void CertificateModel::Apply(const FieldTexts& texts) {
    QList<Field> changed;
    for (const auto& [field, text] : texts) {
        if (field < 0 || field >= TextFieldCount || Text(field) == text) continue;
        Store(field, text);
        changed << field;
        emit FieldChanged(field);
    }
    if (!changed.isEmpty()) emit Changed(changed);
}

// Any field other than SealPicture writes the background, and the signals go out without comparing
// the pictures.
void CertificateModel::ApplyPicture(Field which, const CertificatePicture& picture) {
    (which == SealPicture ? document_.SealImage : document_.BackgroundImage) = picture;
    emit FieldChanged(which);
    emit Changed({which});
}

void CertificateModel::Forget(const QList<Field>& fields) {
    // The early return spares the views a HistoryChanged when nothing could be forgotten.
    if (fields.isEmpty() || undo_.count() == 0) return;
    // command() gives const access, hence the const_cast. The dynamic_cast skips commands that are
    // not CertificateSteps, which could have been pushed through UndoStack().
    for (int i = 0; i < undo_.count(); ++i)
        if (auto* step = dynamic_cast<CertificateStep*>(const_cast<QUndoCommand*>(undo_.command(i))))
            step->Forget(fields);
    emit HistoryChanged();
}

void CertificateModel::Write(Field field, const QString& text) {
    Write(FieldTexts{{field, text}});
}

void CertificateModel::Write(const FieldTexts& texts) {
    // A new run means the next keystroke cannot merge into a step typed before this write. Forget
    // then runs before Apply, so no later undo or redo brings an older text back into these
    // fields.
    ++typingRun_;
    QList<Field> written;
    for (const auto& entry : texts) written << entry.first;
    Forget(written);
    Apply(texts);
}

void CertificateModel::WritePicture(Field which, const CertificatePicture& picture) {
    ++typingRun_;
    Forget({which});
    ApplyPicture(which, picture);
}

// No step is pushed and nothing is forgotten, and an unchanged flag emits nothing.
void CertificateModel::WriteSignatureKept(bool kept) {
    if (document_.SignatureKept == kept) return;
    document_.SignatureKept = kept;
    emit FieldChanged(KeepSignature);
    emit Changed({KeepSignature});
}

void CertificateModel::Type(Field field, const QString& text) {
    // Each keystroke's before is the current text; when steps merge, only the first before
    // survives.
    if (field < 0 || field >= TextFieldCount || Text(field) == text) return;
    undo_.push(new CertificateEditCommand(*this, {{field, Text(field)}}, {{field, text}},
                                          QStringLiteral("输入") + FieldCaptionText(field), typingRun_));
}

// All changed fields become one step with run -1, which gives id -1, so it never merges.
void CertificateModel::Edit(const FieldTexts& texts, const QString& description) {
    ++typingRun_;
    FieldTexts before;
    FieldTexts after;
    for (const auto& [field, text] : texts) {
        if (field < 0 || field >= TextFieldCount || Text(field) == text) continue;
        before.emplace_back(field, Text(field));
        after.emplace_back(field, text);
    }
    if (after.empty()) return;
    undo_.push(new CertificateEditCommand(*this, std::move(before), std::move(after), description, -1));
}

void CertificateModel::SetSealImage(const CertificatePicture& picture) {
    ++typingRun_;
    if (picture == document_.SealImage) {
        // Existing comment covers this case.
        emit Changed({SealPicture});  // the same picture again: drawn again, no step to undo
        return;
    }
    undo_.push(new PictureEditCommand(*this, SealPicture, document_.SealImage, picture, QStringLiteral("更换印章")));
}

void CertificateModel::SetBackgroundImage(const CertificatePicture& picture) {
    ++typingRun_;
    if (picture == document_.BackgroundImage) {
        emit Changed({BackgroundPicture});
        return;
    }
    undo_.push(new PictureEditCommand(*this, BackgroundPicture, document_.BackgroundImage, picture,
                                      QStringLiteral("更换证书样图")));
}

// index() counts the steps applied. With count 3 and index 3, if step 2 was emptied and step 1
// still changes something, NextStep(-1) returns 1.
int CertificateModel::NextStep(int direction) const {
    auto changes = [this](int i) {
        const auto* step = dynamic_cast<const CertificateStep*>(undo_.command(i));
        return step && step->ChangesSomething();
    };
    if (direction < 0) {
        for (int i = undo_.index() - 1; i >= 0; --i)
            if (changes(i)) return i;
    } else {
        for (int i = undo_.index(); i < undo_.count(); ++i)
            if (changes(i)) return i;
    }
    return -1;
}

void CertificateModel::Undo() {
    const int step = NextStep(-1);
    if (step < 0) return;
    ++typingRun_;
    // The steps passed over on the way change nothing.
    undo_.setIndex(step);
}

void CertificateModel::Redo() {
    const int step = NextStep(1);
    if (step < 0) return;
    ++typingRun_;
    // step + 1 also redoes any emptied steps before it, which likewise change nothing.
    undo_.setIndex(step + 1);
}

QString CertificateModel::UndoText() const {
    const int step = NextStep(-1);
    return step < 0 ? QString() : undo_.command(step)->text();
}

QString CertificateModel::RedoText() const {
    const int step = NextStep(1);
    return step < 0 ? QString() : undo_.command(step)->text();
}

void CertificateModel::ClearHistory() {
    ++typingRun_;
    // Bumping typingRun_ first keeps the next typing step from merging with anything typed before
    // the clear.
    undo_.clear();
    emit HistoryChanged();
}
