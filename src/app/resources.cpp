#include "resources.h"

#include <QFontDatabase>

namespace tallivo {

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
        if (QFontDatabase::addApplicationFont(path) < 0)
            failed << path;
    }
    return failed;
}

} // namespace tallivo
