#pragma once
// Pumps between files and pipes.

#include "Pump.h"

#include "File.h"

#include <memory>

// Reads the bytes [start, end) of its source into output 0.
class CReadPump : public CPump {
public:
    // Takes ownership of the source.
    CReadPump(NObj::CBaseFile* source, int start, int end);
    void Start() override;
    TPumpStepResult Step() override;

private:
    std::unique_ptr<NObj::CBaseFile> m_source;
    int m_start;
    int m_end;
    int m_position;
    // A read ended inside a unit: nothing more comes, and the run does not finish.
    bool m_endOfData = false;
};

// Writes the bytes of a buffer, which it does not own, into output 0 in
// whole units of the section, then finishes; a last part unit is not sent.
class CFromBufPump : public CPump {
public:
    CFromBufPump(const uint8_t* data, int length);
    void Start() override;
    TPumpStepResult Step() override;

private:
    const uint8_t* m_data;
    int m_length;
    int m_position = 0;
};

// Writes input 0 to its destination, which it does not own.
class CWritePump : public CPump {
public:
    explicit CWritePump(NObj::CBaseFile* destination);
    TPumpStepResult Step() override;

private:
    NObj::CBaseFile* m_destination;
};
