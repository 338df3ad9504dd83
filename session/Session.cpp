#include "session/Session.h"

#include "certificate/CertificatePicture.h"
#include "certificate/DateTexts.h"
#include "designs/RecentDesigns.h"
#include "session/Clock.h"
#include "session/MessageBoxes.h"

Session::Session(const SessionServices& services, QObject* parent)
    : QObject(parent), services_(services), records_(this) {
    // Any change of the certificate makes the next layout anew; nothing else does.
    connect(&certificate_, &CertificateModel::Changed, this, [this] { layout_.reset(); });
    if (!services_.TemplateDatabase.isEmpty())
        designs_.Recent = ReadRecentDesigns(RecentDesignsFile(services_.TemplateDatabase));
}

Session::~Session() {
    ReleaseWorkbook(records_.state_);
}

QDate Session::Today() const {
    return services_.Today ? services_.Today->Today() : QDate::currentDate();
}

void Session::Inform(const QString& text) {
    if (services_.Messages) services_.Messages->Information(dialogParent_, text);
}

const CertificateLayout& Session::CurrentLayout() {
    if (!layout_) {
        layout_ = LayOutCertificate(certificate_.Document());
        ++layoutsMade_;
    }
    return *layout_;
}

void Session::StartUp(const QByteArray& defaultBackground) {
    certificate_.Write(CertificateModel::Date, DateTexts::InFigures(Today()));
    const CertificatePicture picture(defaultBackground);
    if (picture.Problem().isEmpty()) certificate_.WritePicture(CertificateModel::BackgroundPicture, picture);
}

QString Session::SetBackgroundPicture(const QByteArray& bytes) {
    // The file's own bytes become the certificate picture; the preview and every page draw them
    // at the resolution each needs. A file that is not a usable picture keeps the previous one.
    const CertificatePicture picture(bytes);
    const QString problem = picture.Problem();
    if (problem.isEmpty()) certificate_.SetBackgroundImage(picture);
    return problem;
}

QString Session::SetSealPicture(const QByteArray& bytes) {
    const CertificatePicture picture(bytes);
    const QString problem = bytes.isEmpty() ? QString() : picture.Problem();
    if (problem.isEmpty()) certificate_.SetSealImage(picture);
    return problem;
}

TemplateTexts Session::CurrentTemplateTexts() const {
    TemplateTexts texts;
    for (int column = 0; column < TemplateTextCount; ++column)
        texts[column] = certificate_.Text(FieldOfTemplateColumn(column));
    return texts;
}

void Session::ApplyTemplate(const TemplateTexts& texts) {
    // One edit: a single undo takes the whole template back.
    CertificateModel::FieldTexts writes;
    for (int column = 0; column < TemplateTextCount; ++column)
        writes.emplace_back(FieldOfTemplateColumn(column), texts[column]);
    certificate_.Edit(writes, QStringLiteral("应用模板"));
}
