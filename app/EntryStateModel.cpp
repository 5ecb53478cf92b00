// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/EntryStateModel.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Small drawn marks that read on a light list and on a dark one: a hollow
// ring waiting, a blue dot converting, a green tick, a red cross.
QIcon mark(EntryStateModel::State state)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        switch (state) {
        case EntryStateModel::State::Waiting:
            painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
            painter.drawEllipse(QRectF(4, 4, 8, 8));
            break;
        case EntryStateModel::State::Converting:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x1e, 0x78, 0xd2));
            painter.drawEllipse(QRectF(3, 3, 10, 10));
            break;
        case EntryStateModel::State::Converted: {
            QPainterPath tick;
            tick.moveTo(3, 8.5);
            tick.lineTo(6.5, 12);
            tick.lineTo(13, 4);
            painter.setPen(
                QPen(QColor(0x2e, 0x9d, 0x3a), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(tick);
            break;
        }
        case EntryStateModel::State::Failed:
            painter.setPen(QPen(QColor(0xd9, 0x30, 0x25), 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(4, 4), QPointF(12, 12));
            painter.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case EntryStateModel::State::None:
            break;
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

EntryStateModel::EntryStateModel(QObject *parent)
    : QIdentityProxyModel(parent), m_marks{QIcon(), mark(State::Waiting), mark(State::Converting),
                                           mark(State::Converted), mark(State::Failed)}
{}

void EntryStateModel::setSourceModel(QAbstractItemModel *source)
{
    QIdentityProxyModel::setSourceModel(source);
    m_entries.assign(size_t(source->rowCount()), {});
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // Files added after a run begin a new batch: the old marks
                // would only confuse it.
                if (!m_running)
                    for (Entry &entry : m_entries)
                        entry = {};
                m_entries.insert(m_entries.begin() + first, size_t(last - first + 1), {});
                if (!m_running && rowCount() > 0)
                    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
            });
    connect(source, &QAbstractItemModel::modelReset, this,
            [this] { m_entries.assign(size_t(sourceModel()->rowCount()), {}); });
}

void EntryStateModel::changed(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, 0),
                       {Qt::DecorationRole, Qt::ToolTipRole, StateRole});
}

void EntryStateModel::runStarted(int count)
{
    m_running = true;
    for (size_t row = 0; row < m_entries.size(); ++row)
        m_entries[row] = {int(row) < count ? State::Waiting : State::None, {}};
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void EntryStateModel::entryStarted(int position)
{
    const int row = position - 1;
    if (row < 0 || row >= int(m_entries.size()))
        return;
    m_entries[size_t(row)] = {State::Converting, {}};
    changed(row);
}

void EntryStateModel::entryFinished(bool converted, const QString &reason)
{
    // The row is found by its state, not by the run's position: rows removed
    // while it converted have moved it up.
    const QList<int> converting = rows(State::Converting);
    if (converting.isEmpty())
        return;
    const int row = converting.first();
    m_entries[size_t(row)] = {converted ? State::Converted : State::Failed,
                              converted ? QString() : reason};
    changed(row);
}

void EntryStateModel::runFinished()
{
    m_running = false;
    for (size_t row = 0; row < m_entries.size(); ++row) {
        Entry &entry = m_entries[row];
        if (entry.state == State::Waiting || entry.state == State::Converting) {
            entry = {};
            changed(int(row));
        }
    }
}

EntryStateModel::State EntryStateModel::state(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].state : State::None;
}

QString EntryStateModel::reason(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].reason : QString();
}

QList<int> EntryStateModel::rows(State state) const
{
    QList<int> found;
    for (size_t row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].state == state)
            found.append(int(row));
    return found;
}

QVariant EntryStateModel::data(const QModelIndex &index, int role) const
{
    const State shown = state(index.row());
    switch (role) {
    case Qt::DecorationRole: {
        if (shown == State::None)
            return {};
        return m_marks[size_t(shown)];
    }
    case Qt::ToolTipRole:
        switch (shown) {
        case State::None:
            return {};
        case State::Waiting:
            return u"Waiting"_s;
        case State::Converting:
            return u"Converting"_s;
        case State::Converted:
            return u"Converted"_s;
        case State::Failed:
            return reason(index.row());
        }
        return {};
    case StateRole:
        return int(shown);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
