#include "inputs/TimeSlice.h"

#include <QCoro/QCoroTimer>

TimeSlice::TimeSlice(std::chrono::milliseconds length) : m_length(length)
{
    m_clock.start();
}

bool TimeSlice::used() const
{
    return m_clock.elapsed() >= m_length.count();
}

QCoro::Task<> TimeSlice::yield()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    m_clock.restart();
}
