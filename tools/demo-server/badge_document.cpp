/*
 * Makes the demo server's badge documents: a real PDF of one page, and three answers that are not
 * a readable badge. badgePdf() chooses between drawing the page with Qt and assembling the PDF
 * bytes by hand, depending on the kind of application object that is running. Both ways place the
 * event, name, company and ticket code of the same BadgeContent. The other functions return fixed
 * bytes and take no input.
 */
#include "badge_document.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringEncoder>

namespace tallivo::demo {

namespace {

QByteArray drawnPdf(const BadgeContent &content) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter first and then the writer, which completes the PDF in the
        // buffer; reading the buffer before that would give an unfinished file. Page size, margins
        // and resolution are set before the painter opens the page.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A6));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Namensschild ") + content.name);
        writer.setCreator(QStringLiteral("Tallivo Demo Server"));
        QPainter painter(&writer);
        // The area inside the margins, in dots: 148 by 105 mm less 6 mm on each side is 136 by 93
        // mm, about 1606 by 1098 at 300 dpi. The text boxes are fractions of it; the name's box
        // ends at 1/4 + 1/3 = 7/12 of the height, where the company's begins.
        const QRect page = painter.viewport();
        QFont font(QStringLiteral("Roboto"));
        font.setPointSizeF(9);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, page.width(), page.height() / 6), Qt::AlignLeft | Qt::AlignTop,
                         content.eventName);
        font.setPointSizeF(24);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(0, page.height() / 4, page.width(), page.height() / 3),
                         Qt::AlignCenter | Qt::TextWordWrap, content.name);
        font.setPointSizeF(13);
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(QRect(0, page.height() * 7 / 12, page.width(), page.height() / 6),
                         Qt::AlignCenter, content.company);
        font.setPointSizeF(8);
        painter.setFont(font);
        painter.drawText(QRect(0, page.height() * 5 / 6, page.width(), page.height() / 6),
                         Qt::AlignRight | Qt::AlignBottom, content.ticketCode);
    }
    return buffer.data();
}

// Writes a PDF literal string. Parentheses and backslashes have a meaning there and get a
// backslash in front, so A(B) becomes (A\(B\)). Latin-1 agrees with the font's WinAnsiEncoding on
// letters such as ü.
QByteArray pdfString(const QString &text) {
    QStringEncoder latin1(QStringEncoder::Latin1);
    QByteArray bytes = latin1.encode(text);
    QByteArray escaped;
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            escaped.append('\\');
        escaped.append(c);
    }
    return '(' + escaped + ')';
}

// One page, three lines of Helvetica; enough for a viewer and a print dialog.
QByteArray handWrittenPdf(const BadgeContent &content) {
    // Every BT starts again from the page's origin at the lower left, so each Td is an absolute
    // position in points: 270 lies near the top of the 298-point page, 20 near the bottom.
    const QByteArray stream = "BT /F1 9 Tf 20 270 Td " + pdfString(content.eventName) +
                              " Tj ET\nBT /F1 22 Tf 20 160 Td " + pdfString(content.name) +
                              " Tj ET\nBT /F1 13 Tf 20 130 Td " + pdfString(content.company) +
                              " Tj ET\nBT /F1 8 Tf 300 20 Td " + pdfString(content.ticketCode) +
                              " Tj ET\n";
    // The position in this list sets the object number, index 0 becoming object 1, and references
    // such as "4 0 R" rely on it. A changed order needs changed references.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 298] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position of each object; the first is at 9, the
        // length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the required free entry, so five objects make a table of 6, and /Size below
    // repeats that number.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QByteArray badgePdf(const BadgeContent &content) {
    // Drawing text needs the fonts of a QGuiApplication. With a plain QCoreApplication, or none,
    // the cast gives null and the hand-made PDF is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return drawnPdf(content);
    return handWrittenPdf(content);
}

QByteArray noBadgePage() {
    return QByteArrayLiteral("<!doctype html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\">"
                             "<title>Namensschild</title></head>\n<body><p>F\xc3\xbcr diesen Gast "
                             "ist kein Namensschild hinterlegt.</p></body>\n</html>\n");
}

// The tags are in capitals, unlike those of noBadgePage(), so a check for HTML that minds the case
// would miss this page.
QByteArray upperCasePage() {
    return QByteArrayLiteral(
        "<!DOCTYPE html>\n<HTML LANG=\"de\">\n<HEAD><TITLE>Fehler</TITLE></HEAD>\n"
        "<BODY><P>Das Namensschild wird gerade erstellt.</P></BODY>\n"
        "</HTML>\n");
}

QByteArray notAPdf() {
    // QByteArrayLiteral takes the length from the literal, so the zero byte and what follows it
    // are kept. The end marker is that of a PDF, but the first bytes are not.
    return QByteArrayLiteral("%PDX-0.0\n\x89\x01\x02 Namensschild nicht lesbar \xff\xfe\x00\x13"
                             "\n%%EOF\n");
}

} // namespace tallivo::demo
