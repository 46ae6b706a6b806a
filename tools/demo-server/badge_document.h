#pragma once

#include <QByteArray>
#include <QString>

namespace tallivo::demo {

struct BadgeContent {
    QString name;
    QString company;
    QString eventName;
    QString ticketCode;
};

// An A6 name badge as PDF. Drawn with QPdfWriter when a QGuiApplication exists; otherwise a
// minimal hand-written PDF, so that servers inside GUI-less test programs still answer.
QByteArray badgePdf(const BadgeContent &content);

// The page a server sends where it has no badge to give.
QByteArray noBadgePage();
// A page like it whose document type is written in capitals only (no lower-case "doctype").
QByteArray upperCasePage();
// Bytes sent as a PDF that no PDF reader opens, without the word "doctype".
QByteArray notAPdf();

} // namespace tallivo::demo
