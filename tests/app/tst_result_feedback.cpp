#include "result_feedback.h"
#include "sound_effect_player.h"
#include "support/feedback_recorder.h"

#include <QFile>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>

using namespace tallivo;

// The result sounds as the program plays them, on a machine that may have no audio device.
class TestResultFeedback : public QObject {
    Q_OBJECT

private slots:
    void soundsAreShortDistinctPcm_data() {
        QTest::addColumn<QUrl>("sound");
        QTest::newRow("success") << SoundEffectPlayer::successSound;
        QTest::newRow("failure") << SoundEffectPlayer::failureSound;
    }

    void soundsAreShortDistinctPcm() {
        QFETCH(QUrl, sound);
        QFile file(QLatin1Char(':') + sound.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // RIFF/WAVE with a plain PCM "fmt " chunk: mono, 16 bit, 22050 Hz.
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        auto u16 = [&wav](int at) { return quint16(uchar(wav[at]) | uchar(wav[at + 1]) << 8); };
        auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
        QCOMPARE(u16(20), quint16(1)); // PCM
        QCOMPARE(u16(22), quint16(1));
        QCOMPARE(u32(24), quint32(22050));
        QCOMPARE(u16(34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        const quint32 samples = u32(40) / 2;
        QVERIFY(samples > 22050 / 10); // at least 0.1 s
        QVERIFY(samples < 22050 / 2);  // under half a second
    }

    void playsWithOrWithoutAudioDevice() {
        // Offscreen test machines usually have no audio output: nothing may crash, hang or throw,
        // and a result right after another cuts the first sound off.
        SoundEffectPlayer player;
        for (bool success : {true, false, true, false})
            player.play(success);
        const QList<QSoundEffect *> effects = player.findChildren<QSoundEffect *>();
        QCOMPARE(effects.size(), 2);
        for (QSoundEffect *effect : effects) {
            QTRY_VERIFY(effect->status() == QSoundEffect::Ready ||
                        effect->status() == QSoundEffect::Error);
        }
        // The player goes while a sound may still be playing.
    }

    void withoutContextBothAreOn() {
        ResultFeedback feedback;
        testing::FeedbackRecorder recorder(&feedback);
        feedback.report(true);
        feedback.report(false);
        QTRY_COMPARE(recorder.tints.size(), 2);
        QCOMPARE(recorder.sounds, (QStringList{"success", "failure"}));
        QCOMPARE(recorder.tints, (QStringList{"green", "red"}));
    }
};

QTEST_MAIN(TestResultFeedback)
#include "tst_result_feedback.moc"
