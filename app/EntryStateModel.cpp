// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/EntryStateModel.h"

#include "inputs/InputList.h"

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
    // Each icon gets a 16 and a 32 pixel image, drawn in a 16-unit square scaled by size/16 (2 at
    // 32 pixels); State::None leaves both transparent.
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
        // The painter is ended before the pixmap goes to the icon, so the drawing is complete in
        // it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Below this an entry is simply converting: most take a second or two.
constexpr int ShownAfterSeconds = 3;
constexpr double SecondsADay = 24 * 60 * 60;

} // namespace

// m_marks follows the order of State, so m_marks[size_t(state)] finds its icon; None gets an empty
// icon.
EntryStateModel::EntryStateModel(std::function<double()> now, QObject *parent)
    : QIdentityProxyModel(parent), m_marks{QIcon(), mark(State::Waiting), mark(State::Converting),
                                           mark(State::Converted), mark(State::Failed)},
      m_now(std::move(now))
{}

void EntryStateModel::setSourceModel(QAbstractItemModel *source)
{
    QIdentityProxyModel::setSourceModel(source);
    // Marks from a previous source name entries of that list, so they are dropped.
    m_entries.clear();
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        // Files added after a run begin a new batch: the old marks would
        // only confuse it. During a run they wait for the next one.
        if (m_running || m_entries.isEmpty())
            return;
        m_entries.clear();
        changedAll();
    });
}

EntryId EntryStateModel::idAt(int row) const
{
    // With no source or a row out of range the id is 0; the identity proxy's row equals the source
    // row, so the source index is taken directly.
    if (!sourceModel() || row < 0 || row >= rowCount())
        return 0;
    return sourceModel()->index(row, 0).data(InputList::EntryIdRole).value<EntryId>();
}

void EntryStateModel::changed(EntryId entry)
{
    const auto *list = qobject_cast<const InputList *>(sourceModel());
    // positionOf is 1-based with 0 for an entry gone from the list, so the row repainted is
    // position − 1 and a removed entry repaints nothing.
    const int position = list ? list->positionOf(entry) : 0;
    if (position > 0)
        Q_EMIT dataChanged(index(position - 1, 0), index(position - 1, 0),
                           {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, StateRole});
}

void EntryStateModel::changedAll()
{
    // An empty list emits nothing, since index(-1, 0) would be invalid.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0),
                           {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, StateRole});
}

void EntryStateModel::runStarted(const QList<EntryId> &entries)
{
    m_running = true;
    m_entries.clear();
    // Every entry of the run starts Waiting; entries not in this list have no mark.
    for (const EntryId entry : entries)
        m_entries.insert(entry, {State::Waiting, {}});
    changedAll();
}

void EntryStateModel::entryStarted(EntryId entry)
{
    // Only entries of the current run are marked; the start time comes from m_now, and
    // m_converting lets tick find the row.
    if (const auto found = m_entries.find(entry); found != m_entries.end()) {
        *found = {State::Converting, {}, m_now()};
        m_converting = entry;
        changed(entry);
    }
}

void EntryStateModel::entryFinished(EntryId entry, bool converted, const QString &reason)
{
    // The reason is kept only for a failure, and started goes back to 0.
    if (const auto found = m_entries.find(entry); found != m_entries.end()) {
        *found = {converted ? State::Converted : State::Failed, converted ? QString() : reason, 0};
        if (m_converting == entry)
            m_converting = 0;
        changed(entry);
    }
}

void EntryStateModel::tick()
{
    // Repainting the converting row makes data() compute its elapsed seconds again.
    if (m_converting != 0)
        changed(m_converting);
}

int EntryStateModel::secondsConverting(const Entry &entry) const
{
    if (entry.state != State::Converting)
        return 0;
    // Example: started 86390 (23:59:50) and now 5 gives −86385, plus 86400 is 15 seconds; int()
    // then drops the fraction, 4.9 becoming 4.
    double seconds = m_now() - entry.started;
    // The clock gives the time of day: a run goes on past midnight.
    if (seconds < 0)
        seconds += SecondsADay;
    return int(seconds);
}

void EntryStateModel::runFinished()
{
    m_running = false;
    m_converting = 0;
    // erase returns the next entry, so the iterator advances only when nothing was erased;
    // Converted and Failed marks stay.
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (entry->state == State::Waiting || entry->state == State::Converting)
            entry = m_entries.erase(entry);
        else
            ++entry;
    }
    changedAll();
}

EntryStateModel::State EntryStateModel::state(int row) const
{
    // An id with no mark yields a default Entry, so the state is None and the reason empty.
    return m_entries.value(idAt(row)).state;
}

QString EntryStateModel::reason(int row) const
{
    return m_entries.value(idAt(row)).reason;
}

QList<int> EntryStateModel::rows(State state) const
{
    QList<int> found;
    // With no marks at all no row can match, so the rows are not walked.
    if (m_entries.isEmpty())
        return found;
    for (int row = 0; row < rowCount(); ++row)
        if (m_entries.value(idAt(row)).state == state)
            found.append(row);
    return found;
}

QVariant EntryStateModel::data(const QModelIndex &index, int role) const
{
    const Entry &entry = m_entries.value(idAt(index.row()));
    const State shown = entry.state;
    // Elapsed text appears from ShownAfterSeconds on: at 7 seconds it is "converting… 7 s", below
    // 3 it is empty.
    const int seconds = secondsConverting(entry);
    const QString elapsed =
        seconds >= ShownAfterSeconds ? u"converting\u2026 %1 s"_s.arg(seconds) : QString();
    switch (role) {
    case Qt::DisplayRole:
        // The path then reads, for example, "a.eps  (converting… 7 s)".
        if (!elapsed.isEmpty())
            return QString(QIdentityProxyModel::data(index, role).toString() + u"  ("_s + elapsed +
                           u')');
        return QIdentityProxyModel::data(index, role);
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
            // The tooltip capitalises the first letter: "converting… 7 s" becomes "Converting… 7
            // s".
            return elapsed.isEmpty() ? u"Converting"_s : QString(u"C"_s + elapsed.mid(1));
        case State::Converted:
            return u"Converted"_s;
        case State::Failed:
            // A failed row's tooltip is its reason, as kept by entryFinished.
            return reason(index.row());
        }
        return {};
    case StateRole:
        // The enum's index: Waiting is 1, Failed is 4.
        return int(shown);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
