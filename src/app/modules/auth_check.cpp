/*
 * Shows either a login or a menu page inside a gate item, following the session holder's verdict.
 * Completion, a changed page component and sessionChanged all lead to showChosenPage, which keeps
 * the present page while the choice stays the same. Items below reach the holder through a lookup
 * for the enclosing gate, which the attached object turns into a script error when it finds none.
 */
#include "auth_check.h"

#include "scoped_lookup.h"
#include "services/logging.h"

#include <QJSEngine>
#include <QQmlContext>
#include <QQmlEngine>

namespace tallivo {

void throwScopeTypeError(const QObject *attachee, const QString &message) {
    // throwError only marks the error in the engine and returns here, so the caller must still
    // return a value, as of() does with null.
    if (QJSEngine *engine = qjsEngine(attachee))
        engine->throwError(QJSValue::TypeError, message);
    else
        qCWarning(lcSession).noquote() << message;
}

AuthCheck::AuthCheck(QQuickItem *parent)
    : QQuickItem(parent)
    , m_state(new AuthCheckState(this)) {
    connect(m_state, &AuthCheckState::sessionChanged, this, &AuthCheck::showChosenPage);
}

AuthCheck::~AuthCheck() = default;

void AuthCheck::setLoginPage(QQmlComponent *component) {
    if (m_loginPage == component)
        return;
    m_loginPage = component;
    emit loginPageChanged();
    // Until completion the other page or the context may still be unset, so the first build is
    // left to componentComplete.
    if (isComponentComplete())
        showChosenPage();
}

void AuthCheck::setMenuPage(QQmlComponent *component) {
    if (m_menuPage == component)
        return;
    m_menuPage = component;
    emit menuPageChanged();
    if (isComponentComplete())
        showChosenPage();
}

AuthCheckAttached *AuthCheck::qmlAttachedProperties(QObject *object) {
    return new AuthCheckAttached(object);
}

void AuthCheck::componentComplete() {
    QQuickItem::componentComplete();
    showChosenPage();
    // The first build happens with no token loaded; the load decides the screen when it completes.
    m_state->startGetAuthTokenFromLocalStorage();
}

void AuthCheck::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_page)
        m_page->setSize(newGeometry.size());
}

void AuthCheck::showChosenPage() {
    QQmlComponent *chosen = m_state->loggedIn() ? m_menuPage.data() : m_loginPage.data();
    // A token reload with the same verdict keeps the page and its state. If the page was destroyed
    // elsewhere, its QPointer is null and it is built again.
    if (chosen == m_shownComponent && m_page)
        return;

    if (QQuickItem *old = m_page) {
        // Deleted later: the switch may be the end of a call that the old page itself started.
        old->setVisible(false);
        old->setEnabled(false);
        old->setParentItem(nullptr);
        old->deleteLater();
        m_page = nullptr;
    }
    m_shownComponent = chosen;
    if (chosen) {
        QQmlContext *context = qmlContext(this);
        QObject *object = chosen->beginCreate(context ? context : qmlEngine(this)->rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item) {
            // Parent before the bindings run, so that scoped lookups inside the page find this
            // gate.
            item->setParent(this);
            // The object parent set above owns the page; the item parent places it in the scene.
            item->setParentItem(this);
            item->setSize(size());
        }
        chosen->completeCreate();
        // Also reached with a null object when creation failed: the delete then does nothing,
        // m_page stays null, and the next call tries again.
        if (!item) {
            qCWarning(lcSession) << "The gate's page is not an item:" << chosen->errorString();
            delete object;
        }
        m_page = item;
    }
    emit currentPageChanged();
}

AuthCheckAttached::AuthCheckAttached(QObject *attachee)
    : QObject(attachee) {}

AuthCheckState *AuthCheckAttached::of() const {
    if (AuthCheckState *state = findAuthCheckState(parent()))
        return state;
    throwScopeTypeError(parent(), QStringLiteral("AuthCheck.of used outside an AuthCheck"));
    return nullptr;
}

AuthCheckState *findAuthCheckState(const QObject *from) {
    if (AuthCheck *gate = findEnclosing<AuthCheck>(from))
        return gate->authCheckState();
    return nullptr;
}

} // namespace tallivo
