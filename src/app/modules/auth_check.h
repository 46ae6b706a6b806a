#pragma once

#include "auth_check_state.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

class AuthCheckAttached;

// The gate: shows `menuPage` while the session holder says a session is open, else `loginPage`.
// The chosen page is made when the verdict changes and discarded (with all its state) when the
// other one replaces it. Items below reach the session holder through `AuthCheck.of`.
class AuthCheck : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tallivo::AuthCheckAttached)
    Q_PROPERTY(tallivo::AuthCheckState *authCheckState READ authCheckState CONSTANT)
    Q_PROPERTY(QQmlComponent *loginPage READ loginPage WRITE setLoginPage NOTIFY loginPageChanged)
    Q_PROPERTY(QQmlComponent *menuPage READ menuPage WRITE setMenuPage NOTIFY menuPageChanged)
    Q_PROPERTY(QQuickItem *currentPage READ currentPage NOTIFY currentPageChanged)
public:
    explicit AuthCheck(QQuickItem *parent = nullptr);
    ~AuthCheck() override;

    AuthCheckState *authCheckState() const { return m_state; }
    QQmlComponent *loginPage() const { return m_loginPage; }
    void setLoginPage(QQmlComponent *component);
    QQmlComponent *menuPage() const { return m_menuPage; }
    void setMenuPage(QQmlComponent *component);
    QQuickItem *currentPage() const { return m_page; }

    static AuthCheckAttached *qmlAttachedProperties(QObject *object);

signals:
    void loginPageChanged();
    void menuPageChanged();
    void currentPageChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void showChosenPage();

    AuthCheckState *m_state;
    QPointer<QQmlComponent> m_loginPage;
    QPointer<QQmlComponent> m_menuPage;
    QPointer<QQmlComponent> m_shownComponent;
    QPointer<QQuickItem> m_page;
};

// `AuthCheck.of`: the session holder of the nearest enclosing gate. Read outside a gate it throws a
// TypeError into the calling script.
class AuthCheckAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tallivo::AuthCheckState *of READ of CONSTANT)
public:
    explicit AuthCheckAttached(QObject *attachee);
    AuthCheckState *of() const;
};

// The nearest enclosing gate's session holder, or null.
AuthCheckState *findAuthCheckState(const QObject *from);

} // namespace tallivo
