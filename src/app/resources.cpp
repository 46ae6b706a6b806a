#include "resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>

namespace tallivo {

namespace {

// A font stored uncompressed in the binary is handed over in place; a copy would stay on the heap
// for as long as the program runs.
QByteArray fontData(const QString &path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                       resource.size());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QStringList loadBundledFonts() {
    static const char *const files[] = {
        ":/fonts/RobotoCondensed-Regular.ttf",
        ":/fonts/RobotoCondensed-Medium.ttf",
        ":/fonts/RobotoCondensed-Bold.ttf",
        ":/fonts/RobotoSlab-Regular.otf",
    };
    QStringList failed;
    for (const char *file : files) {
        const QString path = QString::fromLatin1(file);
        if (QFontDatabase::addApplicationFontFromData(fontData(path)) < 0)
            failed << path;
    }
    return failed;
}

} // namespace tallivo
