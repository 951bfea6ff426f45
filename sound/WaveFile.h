// A PCM WAV file read into memory as mono 16-bit samples.
#pragma once

#include <QString>
#include <vector>

class WaveFile
{
public:
    // Reads RIFF/WAVE with 8-bit unsigned or 16-bit signed PCM, mixing channels to mono.
    // Returns false, with the reason, for anything else.
    bool read(const QString &path, QString *error = nullptr);

    std::vector<qint16> samples;
    int sampleRate = 0;
};
