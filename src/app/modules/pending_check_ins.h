#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace tallivo {

// The check-ins/outs of one screen's guest rows that are on their way, by guest id. The rows of a
// screen share it: a row made anew for a guest while the row before it still waits for an answer
// (a new search, the way back from an outcome) shows that request as pending and sends nothing
// while it is, as the row that sent it does.
class PendingCheckIns : public QObject {
    Q_OBJECT
public:
    struct Request {
        int action = 0;                  // the button that sent it (GuestDropdownState::Action)
        bool slow = false;               // still unanswered after the screen's patience ran out
        const QObject *sender = nullptr; // the row that waits for the answer
    };

    // The request on its way for the guest; none when there is none.
    const Request *find(const QString &guestId) const {
        const auto it = m_requests.constFind(guestId);
        return it == m_requests.cend() ? nullptr : &*it;
    }

    // False, and nothing changes, while another request of the guest is on its way.
    bool begin(const QString &guestId, int action, const QObject *sender) {
        if (m_requests.contains(guestId))
            return false;
        m_requests.insert(guestId, Request{action, false, sender});
        emit changed(guestId);
        return true;
    }

    void markSlow(const QString &guestId, const QObject *sender) {
        const auto it = m_requests.find(guestId);
        if (it == m_requests.end() || it->sender != sender || it->slow)
            return;
        it->slow = true;
        emit changed(guestId);
    }

    // Only the row that sent a request ends it.
    void end(const QString &guestId, const QObject *sender) {
        const auto it = m_requests.find(guestId);
        if (it == m_requests.end() || it->sender != sender)
            return;
        m_requests.erase(it);
        emit changed(guestId);
    }

signals:
    void changed(const QString &guestId);

private:
    QHash<QString, Request> m_requests;
};

} // namespace tallivo
