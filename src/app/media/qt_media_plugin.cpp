// The media plug-in: Qt Multimedia and ZXing-cpp behind MediaPlugin.
#include "media/qt_media.h"
#include "platform/media_plugin.h"

#include <QObject>

namespace tallivo {

class QtMediaPlugin : public QObject, public QtMedia {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TallivoMediaPlugin_iid)
    Q_INTERFACES(tallivo::MediaPlugin)
};

} // namespace tallivo

#include "qt_media_plugin.moc"
