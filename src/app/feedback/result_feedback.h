#pragma once

#include "app_context.h"
#include "platform/result_sound_player.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tallivo {

// The sound and the screen tint that go with a result, so that the door hears and sees it from a
// metre away. Both switches are read from the store at every result: a change on the SETTINGS tab
// applies to the next one.
class ResultFeedback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page state")
public:
    explicit ResultFeedback(QObject *parent = nullptr);
    ~ResultFeedback() override;

    void setContext(AppContext *context);
    // Not owned. Without one, the first result makes the program's own player through the
    // context's media plug-in.
    void setSoundPlayer(ResultSoundPlayer *player);

    // Started without waiting: the result on screen never waits for its sound.
    void report(bool success);
    QCoro::Task<void> reportResult(bool success);

signals:
    // The view tints the screen behind its content, green on success, red on failure.
    void tintRequested(bool success);

private:
    // Null without a media plug-in (or without a context): the results stay silent.
    ResultSoundPlayer *player();

    QPointer<AppContext> m_context;
    ResultSoundPlayer *m_player = nullptr;
    std::unique_ptr<ResultSoundPlayer> m_ownPlayer;
    bool m_ownPlayerMade = false;
};

} // namespace tallivo
