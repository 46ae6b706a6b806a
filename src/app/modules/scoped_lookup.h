#pragma once

#include <QObject>
#include <QQuickItem>

namespace tallivo {

// Walks from an object up the visual item tree (falling back to QObject parents where an object is
// not an item, as for a popup's content) and returns the first ancestor of type T.
template <typename T> T *findEnclosing(const QObject *from) {
    const QObject *object = from;
    while (object) {
        if (auto *match = qobject_cast<T *>(const_cast<QObject *>(object)))
            return match;
        if (auto *item = qobject_cast<const QQuickItem *>(object); item && item->parentItem())
            object = item->parentItem();
        else
            object = object->parent();
    }
    return nullptr;
}

// Makes the calling script fail with a TypeError, as a lookup outside its scope must.
void throwScopeTypeError(const QObject *attachee, const QString &message);

} // namespace tallivo
