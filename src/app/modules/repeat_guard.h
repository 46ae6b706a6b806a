#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>

namespace tallivo {

// Holds back a ticket whose check-in/out has just completed, or whose lookup or check-in/out is
// still on its way, for the guard time chosen on the SETTINGS tab: a trigger pressed twice, or a
// ticket held up twice, must not check the guest in and at once out again.
class RepeatGuard {
public:
    // Grey banners of a scan that the guard holds back.
    static const QString justProcessedText;
    static const QString beingProcessedText;

    RepeatGuard();

    // Milliseconds on a monotonic clock; tests put in their own.
    void setClock(std::function<qint64()> nowMilliseconds) { m_now = std::move(nowMilliseconds); }

    void lookupSent(const QString &code);
    void lookupFinished(const QString &code);
    void checkInOutSent(const QString &code);
    void checkInOutFinished(const QString &code, bool succeeded);

    // The banner text when a scan of the code is held back; empty when it goes through.
    QString holdBack(const QString &code, int guardSeconds);

private:
    // What the guard remembers of one ticket code.
    struct Recent {
        qint64 completedAt = -1; // the last success; -1 when none counts
        qint64 sentAt = -1;      // the last request sent
        int pending = 0;         // check-ins/outs still on their way
        // Lookups on their way: the same ticket again meanwhile would check in or out twice,
        // once for each scan, as an overtaken lookup goes on to its check-in/out.
        int lookups = 0;
    };
    void forgetIfIdle(QHash<QString, Recent>::iterator entry);

    QElapsedTimer m_monotonic;
    std::function<qint64()> m_now;
    QHash<QString, Recent> m_recent;
};

} // namespace tallivo
