// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/RunStages.h"

namespace {

// Hands back the stages it was given, unchanged; error() is always empty, so every run over it may
// begin.
class BorrowedStages : public RunStages
{
public:
    explicit BorrowedStages(ConversionStages stages) : m_stages(stages) {}
    QString error() const override { return {}; }
    ConversionStages stages() const override { return m_stages; }

private:
    ConversionStages m_stages;
};

} // namespace

RunStagesSource sameStagesEveryRun(ConversionStages stages)
{
    // The lambda keeps its own copy of `stages` and makes a new wrapper for each run it is asked
    // for.
    return [stages] { return std::make_unique<BorrowedStages>(stages); };
}
