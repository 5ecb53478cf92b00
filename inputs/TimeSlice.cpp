#include "inputs/TimeSlice.h"

#include <QCoro/QCoroTimer>

TimeSlice::TimeSlice(std::chrono::milliseconds length) : m_length(length), m_deadline(length) {}

QCoro::Task<> TimeSlice::yield()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    m_deadline.setRemainingTime(m_length);
}
