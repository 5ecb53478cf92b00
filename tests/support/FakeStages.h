// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/PrinterStage.h"
#include "convert/RasteriserStage.h"
#include "support/Gate.h"

#include <functional>
#include <QStringList>

class FakeRasteriser : public RasteriserStage
{
public:
    QString beginRun() override { return refusal; }
    void endRun() override { ++runsEnded; }
    // A page named after the input when the behaviour (if any) says true.
    QCoro::Task<std::optional<RenderedPage>> rasterise(QString inputPath, ErrorTrap &trap) override;
    // Gives up the held entry: rasterise() returns nothing without a word.
    void cancel() override;

    QStringList inputs;
    int cancels = 0;
    QString refusal;
    int runsEnded = 0;
    Gate gate;
    // Where the page is said to lie; beside the input when empty.
    QString pagePath;
    // Lets a test fail a step of the stage, or decide per input.
    std::function<QCoro::Task<bool>(QString, ErrorTrap &)> behaviour;

private:
    bool m_cancelled = false;
};

class FakePrinter : public PrinterStage
{
public:
    QString checkOutputFolder(QString) const override { return folderRefusal; }
    QCoro::Task<> handshake(QString outputPath, ErrorTrap &trap) override;
    QCoro::Task<Outcome> print(QString outputPath, RenderedPage page, ErrorTrap &trap) override;
    void cancel() override { ++cancels; }

    QStringList handshakes;
    int cancels = 0;
    QStringList printed;
    QList<RenderedPage> pages;
    Outcome outcome = Outcome::Printed;
    QString folderRefusal;
};
