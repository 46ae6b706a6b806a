#pragma once

namespace tallivo {

// Plays the sound of a result. The program plays through the media plug-in; tests record instead.
class ResultSoundPlayer {
public:
    virtual ~ResultSoundPlayer() = default;
    virtual void play(bool success) = 0;
};

} // namespace tallivo
