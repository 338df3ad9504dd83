#include "certificate/CertificateModel.h"

#include <QUndoCommand>

#include "certificate/Numbers.h"

namespace {
using Field = CertificateModel::Field;

// Where a field lives in the document.
int CertificateSettings::*NumberSetting(Field field) {
    switch (field) {
        case CertificateModel::ContentWidth:
            return &CertificateSettings::ContentWidth;
        case CertificateModel::TypeSize:
            return &CertificateSettings::TypeSize;
        case CertificateModel::TopOffset:
            return &CertificateSettings::TopOffset;
        case CertificateModel::LeftOffset:
            return &CertificateSettings::LeftOffset;
        case CertificateModel::SignatureDown:
            return &CertificateSettings::SignatureDown;
        case CertificateModel::SignatureAcross:
            return &CertificateSettings::SignatureAcross;
        case CertificateModel::SealDown:
            return &CertificateSettings::SealDown;
        case CertificateModel::SealAcross:
            return &CertificateSettings::SealAcross;
        default:
            return nullptr;
    }
}

QString* TextSetting(CertificateSettings& settings, Field field) {
    switch (field) {
        case CertificateModel::Typeface:
            return &settings.Typeface;
        case CertificateModel::SalutationName:
            return &settings.SalutationName;
        case CertificateModel::SalutationSuffix:
            return &settings.SalutationSuffix;
        case CertificateModel::Signature:
            return &settings.SignatureText;
        case CertificateModel::Date:
            return &settings.DateText;
        case CertificateModel::Body1:
        case CertificateModel::Body2:
        case CertificateModel::Body3:
        case CertificateModel::Body4:
        case CertificateModel::Body5:
            return &settings.BodyPieces[field - CertificateModel::Body1];
        default:
            return nullptr;
    }
}
}  // namespace

bool IsNumberField(CertificateModel::Field field) {
    return NumberSetting(field) || field == CertificateModel::SealDiameter || field == CertificateModel::PaperWidth ||
           field == CertificateModel::PaperHeight;
}

// One edit of texts: the values before and after for each field it changed. A run of typing in
// one box merges into one step.
class CertificateEditCommand final : public QUndoCommand {
public:
    CertificateEditCommand(CertificateModel& model, CertificateModel::FieldTexts before,
                           CertificateModel::FieldTexts after, const QString& description, int typingRun)
        : QUndoCommand(description),
          model_(model),
          before_(std::move(before)),
          after_(std::move(after)),
          typingRun_(typingRun) {}

    void undo() override { model_.Apply(before_); }
    void redo() override { model_.Apply(after_); }
    // Typing merges with typing in the same box, within one run (no program write between).
    int id() const override { return typingRun_ < 0 ? -1 : 1; }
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

private:
    CertificateModel& model_;
    CertificateModel::FieldTexts before_;
    CertificateModel::FieldTexts after_;
    int typingRun_;  // -1: no typing
};

class PictureEditCommand final : public QUndoCommand {
public:
    PictureEditCommand(CertificateModel& model, Field which, CertificatePicture before, CertificatePicture after,
                       const QString& description)
        : QUndoCommand(description),
          model_(model),
          which_(which),
          before_(std::move(before)),
          after_(std::move(after)) {}
    void undo() override { model_.ApplyPicture(which_, before_); }
    void redo() override { model_.ApplyPicture(which_, after_); }

private:
    CertificateModel& model_;
    Field which_;
    CertificatePicture before_;
    CertificatePicture after_;
};

CertificateModel::CertificateModel(QObject* parent) : QObject(parent), document_(DefaultCertificateDocument()) {
    const CertificateSettings& s = document_.Settings;
    texts_[Typeface] = s.Typeface;
    for (int field = ContentWidth; field <= SealAcross; ++field)
        texts_[field] = QString::number(s.*NumberSetting(static_cast<Field>(field)));
    texts_[SealDiameter] = QString::number(document_.SealDiameter);
    texts_[SalutationName] = s.SalutationName;
    texts_[SalutationSuffix] = s.SalutationSuffix;
    texts_[Signature] = s.SignatureText;
    texts_[Date] = s.DateText;
    for (int piece = 0; piece < 5; ++piece) texts_[Body1 + piece] = s.BodyPieces[piece];
    texts_[PaperWidth] = QString::number(document_.PaperWidthMm);
    texts_[PaperHeight] = QString::number(document_.PaperHeightMm);
    texts_[LineBreakRules] = s.LineBreakRules ? QStringLiteral("1") : QStringLiteral("0");
}

void CertificateModel::Store(Field field, const QString& text) {
    texts_[field] = text;
    CertificateSettings& settings = document_.Settings;
    if (QString* setting = TextSetting(settings, field)) {
        *setting = text;
        return;
    }
    if (field == LineBreakRules) {
        settings.LineBreakRules = text != QLatin1String("0");
        return;
    }
    const int value = Numbers::IntegerValue(text);
    if (auto member = NumberSetting(field))
        settings.*member = value;
    else if (field == SealDiameter)
        document_.SealDiameter = value;
    else if (field == PaperWidth)
        document_.PaperWidthMm = value;
    else if (field == PaperHeight)
        document_.PaperHeightMm = value;
}

void CertificateModel::Apply(const FieldTexts& texts) {
    QList<Field> changed;
    for (const auto& [field, text] : texts) {
        if (field < 0 || field >= TextFieldCount || texts_[field] == text) continue;
        Store(field, text);
        changed << field;
        emit FieldChanged(field);
    }
    if (!changed.isEmpty()) emit Changed(changed);
}

void CertificateModel::ApplyPicture(Field which, const CertificatePicture& picture) {
    (which == SealPicture ? document_.SealImage : document_.BackgroundImage) = picture;
    emit FieldChanged(which);
    emit Changed({which});
}

void CertificateModel::Write(Field field, const QString& text) {
    Write(FieldTexts{{field, text}});
}

void CertificateModel::Write(const FieldTexts& texts) {
    ++typingRun_;
    Apply(texts);
}

void CertificateModel::WritePicture(Field which, const CertificatePicture& picture) {
    ++typingRun_;
    ApplyPicture(which, picture);
}

void CertificateModel::WriteSignatureKept(bool kept) {
    if (document_.SignatureKept == kept) return;
    document_.SignatureKept = kept;
    emit FieldChanged(KeepSignature);
    emit Changed({KeepSignature});
}

void CertificateModel::Type(Field field, const QString& text) {
    if (field < 0 || field >= TextFieldCount || texts_[field] == text) return;
    undo_.push(new CertificateEditCommand(*this, {{field, texts_[field]}}, {{field, text}}, QStringLiteral("输入"),
                                          typingRun_));
}

void CertificateModel::Edit(const FieldTexts& texts, const QString& description) {
    ++typingRun_;
    FieldTexts before;
    FieldTexts after;
    for (const auto& [field, text] : texts) {
        if (field < 0 || field >= TextFieldCount || texts_[field] == text) continue;
        before.emplace_back(field, texts_[field]);
        after.emplace_back(field, text);
    }
    if (after.empty()) return;
    undo_.push(new CertificateEditCommand(*this, std::move(before), std::move(after), description, -1));
}

void CertificateModel::SetSealImage(const CertificatePicture& picture) {
    ++typingRun_;
    if (picture == document_.SealImage) {
        emit Changed({SealPicture});  // the same picture again: drawn again, no step to undo
        return;
    }
    undo_.push(new PictureEditCommand(*this, SealPicture, document_.SealImage, picture, QStringLiteral("导入印章")));
}

void CertificateModel::SetBackgroundImage(const CertificatePicture& picture) {
    ++typingRun_;
    if (picture == document_.BackgroundImage) {
        emit Changed({BackgroundPicture});
        return;
    }
    undo_.push(new PictureEditCommand(*this, BackgroundPicture, document_.BackgroundImage, picture,
                                      QStringLiteral("导入证书样图")));
}
