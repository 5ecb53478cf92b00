#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class ErrorTrap;

// Turns one input file into the page image the printer stage picks up:
// steps 146 to 166 of a conversion run.
class RasteriserStage
{
public:
    virtual ~RasteriserStage() = default;

    // Claims the staging files for a whole run. Returns "" when the run may
    // go on, otherwise the message that tells the user why it cannot.
    virtual QString beginRun() { return {}; }
    virtual void endRun() {}

    // Stages the input and waits for the rasterising script. Failures are
    // reported through the trap. Returns false when the entry is abandoned.
    virtual QCoro::Task<bool> rasterise(QString inputPath, ErrorTrap &trap) = 0;
};
