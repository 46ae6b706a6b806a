// The media plug-in: Qt Multimedia and ZXing-cpp behind MediaPlugin.
#include "media_plugin.h"
#include "qt_media.h"

#include <QObject>

namespace tallivo {

class QtMediaPlugin : public QObject, public QtMedia {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TallivoMediaPlugin_iid)
    Q_INTERFACES(tallivo::MediaPlugin)
};

} // namespace tallivo

#include "qt_media_plugin.moc"
