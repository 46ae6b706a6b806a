#include "repeat_guard.h"

namespace tallivo {

const QString RepeatGuard::justProcessedText =
    QStringLiteral("Dieses Ticket wurde gerade bearbeitet und wird nicht nochmal gesendet.");
const QString RepeatGuard::beingProcessedText =
    QStringLiteral("Dieses Ticket wird gerade bearbeitet und wird nicht nochmal gesendet.");

RepeatGuard::RepeatGuard() {
    m_monotonic.start();
    m_now = [this] { return m_monotonic.elapsed(); };
}

void RepeatGuard::forgetIfIdle(QHash<QString, Recent>::iterator entry) {
    if (entry->completedAt < 0 && entry->pending == 0 && entry->lookups == 0)
        m_recent.erase(entry);
}

void RepeatGuard::lookupSent(const QString &code) {
    Recent &recent = m_recent[code];
    recent.sentAt = m_now();
    ++recent.lookups;
}

void RepeatGuard::lookupFinished(const QString &code) {
    const auto it = m_recent.find(code);
    if (it == m_recent.end())
        return;
    it->lookups = qMax(0, it->lookups - 1);
    forgetIfIdle(it);
}

void RepeatGuard::checkInOutSent(const QString &code) {
    Recent &recent = m_recent[code];
    recent.sentAt = m_now();
    ++recent.pending;
}

void RepeatGuard::checkInOutFinished(const QString &code, bool succeeded) {
    const auto it = m_recent.find(code);
    if (it == m_recent.end())
        return;
    it->pending = qMax(0, it->pending - 1);
    // After a failure the door must be able to try again at once: whatever the server made of
    // an earlier read, this last answer is what it knows.
    it->completedAt = succeeded ? m_now() : -1;
    forgetIfIdle(it);
}

QString RepeatGuard::holdBack(const QString &code, int guardSeconds) {
    const qint64 now = m_now();
    const qint64 window = qint64(guardSeconds) * 1000;
    // Forget what no guard time can reach any more; a request on its way stays until it ends.
    static constexpr qint64 longestWindow = 10'000;
    m_recent.removeIf([now](QHash<QString, Recent>::iterator entry) {
        return entry->pending == 0 && entry->lookups == 0 &&
               now - entry->completedAt >= longestWindow;
    });
    if (code.isEmpty() || window <= 0)
        return {};
    const auto it = m_recent.constFind(code);
    if (it == m_recent.cend())
        return {};
    if ((it->pending > 0 || it->lookups > 0) && now - it->sentAt < window)
        return beingProcessedText;
    if (it->completedAt >= 0 && now - it->completedAt < window)
        return justProcessedText;
    return {};
}

} // namespace tallivo
