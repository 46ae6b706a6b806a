#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

// State of the banner host. Holds nothing the banners depend on; the view (SnackbarManager.qml)
// listens to bannerRequested and lays each banner over the whole window.
class SnackbarManagerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SnackbarManagerState(QObject *parent = nullptr);

    // Shows one banner at once: red for errors, grey otherwise. No queue: newer on top.
    Q_INVOKABLE void showSnackBar(const QString &message, bool isError = false);

signals:
    void bannerRequested(const QString &message, bool isError);
};

} // namespace tallivo
