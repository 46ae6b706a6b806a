#pragma once

#include "result_feedback.h"

#include <QObject>
#include <QStringList>

namespace tallivo::testing {

// Takes the place of a screen's sound player and records the sounds and tints of its results:
// "success"/"failure" and "green"/"red", in order.
class FeedbackRecorder : public ResultSoundPlayer {
public:
    explicit FeedbackRecorder(ResultFeedback *feedback) {
        feedback->setSoundPlayer(this);
        QObject::connect(feedback, &ResultFeedback::tintRequested, &m_context,
                         [this](bool success) { tints.append(success ? "green" : "red"); });
    }
    void play(bool success) override { sounds.append(success ? "success" : "failure"); }

    QStringList sounds;
    QStringList tints;

private:
    QObject m_context;
};

} // namespace tallivo::testing
