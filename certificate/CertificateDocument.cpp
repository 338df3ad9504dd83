/*
 * Builds the sample document the main window opens with: sample salutation, body, signature and
 * date texts, 18-point type, a 120-pixel seal and 245 by 170 mm paper.
 */
#include "certificate/CertificateDocument.h"

CertificateDocument DefaultCertificateDocument() {
    CertificateDocument document;
    CertificateSettings& s = document.Settings;
    s.Typeface = QStringLiteral("宋体");
    s.TypeSize = 18;
    // Settings not set here, such as the signature and seal positions, keep their zero defaults
    // from the struct.
    s.TopOffset = 10;
    s.LeftOffset = 0;
    s.ContentWidth = 500;
    s.SalutationName = QStringLiteral("张三");
    s.SalutationSuffix = QStringLiteral("同学：");
    s.BodyPieces[0] = QStringLiteral("你在");
    s.BodyPieces[1] = QStringLiteral("2014届校运会中荣获");
    s.BodyPieces[2] = QStringLiteral("男子跳绳");
    s.BodyPieces[3] = QStringLiteral("第一名");
    s.BodyPieces[4] = QStringLiteral("，特发此证，以资鼓励。");
    s.SignatureText = QStringLiteral("某县某镇初级中学");
    s.DateText = QStringLiteral("2014年12月4日");
    document.SealDiameter = 120;
    // These two numbers are what prints, so they must match the size named in PaperKind.
    document.PaperWidthMm = 245;
    document.PaperHeightMm = 170;
    document.PaperKind = QStringLiteral("32开 245*170 mm");
    return document;
}
