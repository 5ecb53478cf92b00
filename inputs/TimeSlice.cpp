// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/TimeSlice.h"

#include <QCoro/QCoroTimer>
#include <utility>

namespace {

// Read only when a TimeSlice is made, so a change reaches slices made afterwards, not ones already
// running.
std::chrono::milliseconds defaultLength{8};

} // namespace

TimeSlice::TimeSlice() : m_length(defaultLength), m_deadline(m_length) {}

QCoro::Task<> TimeSlice::yield()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The deadline restarts only once the loop has handed control back, so time spent handling
    // events is not charged to the new slice.
    m_deadline.setRemainingTime(m_length);
}

std::chrono::milliseconds TimeSlice::setDefaultLength(std::chrono::milliseconds length)
{
    return std::exchange(defaultLength, length);
}
